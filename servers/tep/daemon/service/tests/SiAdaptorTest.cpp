#include "servers/tep/daemon/service/BasicSiAdaptor.h"
#include "testing/ChildProcess.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"
#include "testing/SampleServiceInput.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/service/SiAdaptorFactory.h"
#include "servers/tep/daemon/service/tests/SiTestSupport.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "testing/TempDir.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tep;
using testing_util::processRuns;

namespace {

const std::string SAMPLE = SAMPLE_SERVICE;
const std::string REGISTRAR = SI_REGISTRAR;

std::unique_ptr<ServiceProperty> serviceProperty(const std::string& startCmd) {
    auto property = std::make_unique<ServiceProperty>("key", 1);
    property->init("app", "1.0", "", "LINUX");
    property->setServiceName("svc");
    property->setStartCmd(startCmd.c_str());
    return property;
}

ACE_Message_Block* siAdaptorTestBlockOf(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size() + 1);
    block->copy(octets.data(), octets.size());
    return block;
}

std::vector<std::string> siAdaptorTestLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

std::string linkOf(const std::string& path) {
    char buffer[4096];
    const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::vector<std::string> descriptorsOf(pid_t pid) {
    std::vector<std::string> links;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return links;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') links.push_back(linkOf(folder + "/" + entry->d_name));
    closedir(dir);
    return links;
}

TEST(SiAdaptorTest, TheSampleServiceRunsATaskAndLeavesNothingBehind) {
    testing_util::TempDir dir;
    const std::string trace = dir.file("trace");
    // Opened without close-on-exec: the service must not get it all the same.
    const int marker = open(dir.file("marker").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(marker, 0);
    auto property = serviceProperty("\"" + SAMPLE + "\" --trace " + trace);
    property->setWorkDir(dir.file("work/deeper").c_str());
    std::unique_ptr<BasicSiAdaptor> adaptor(SiAdaptorFactory::instance()->getSiAdaptor(*property, nullptr));
    ASSERT_TRUE(adaptor);

    ASSERT_EQ(0, adaptor->initSi(*property, 10));
    const pid_t pid = adaptor->getProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(std::to_string(pid), property->getSiProcessId().c_str());
    EXPECT_EQ(dir.file("work/deeper"), linkOf("/proc/" + std::to_string(pid) + "/cwd"));
    // Registered: the listener was closed, so the service holds none of this
    // process's descriptors and this process keeps only its connection.
    EXPECT_EQ(-1, adaptor->getHandler()->getListenHandle());
    const std::vector<std::string> held = descriptorsOf(pid);
    EXPECT_FALSE(held.empty());
    for (const std::string& link : held) EXPECT_NE(dir.file("marker"), link);
    close(marker);

    EXPECT_EQ(0, adaptor->createService(*property, 10));
    SessionProperty session(5);
    session.setCommonData(siAdaptorTestBlockOf("common"));
    EXPECT_EQ(0, adaptor->bind(*property, session, 10));
    const std::string input = testing_util::sampleServiceInput("spawn");
    TaskInput* request = new TaskInput;
    request->taskId = 9;
    request->data = siAdaptorTestBlockOf(input);
    TaskProperty task(5, request);
    EXPECT_EQ(0, adaptor->invoke(*property, &session, task, 30));
    ASSERT_NE(nullptr, task.getResult().data);
    EXPECT_EQ(input, std::string(task.getResult().data->rd_ptr(), task.getResult().data->length()));
    EXPECT_TRUE(testing_util::regexMatch(task.getTiming().c_str(), testing_util::Regex("^-?[0-9]+ -?[0-9]+ [0-9]+$")))
        << task.getTiming().c_str();
    EXPECT_EQ(0, adaptor->unbind(*property, session, 10));
    EXPECT_EQ(0, adaptor->destroyService(*property, 10));

    std::vector<pid_t> descendants;
    ASSERT_TRUE(testing_util::eventually([&] {
        descendants.clear();
        for (const std::string& line : siAdaptorTestLines(trace))
            if (line.rfind("held ", 0) == 0) descendants.push_back(std::stoi(line.substr(5)));
        return descendants.size() == 2;
    }, 30000));
    std::vector<std::string> calls;
    for (const std::string& line : siAdaptorTestLines(trace)) calls.push_back(line.substr(0, line.find(' ')));
    const std::vector<std::string> expected = {"createService", "sessionEnter", "invoke", "invoke-end",
                                               "sessionLeave", "destroyService"};
    size_t next = 0;
    for (const std::string& call : calls)
        if (next < expected.size() && call == expected[next]) ++next;
    EXPECT_EQ(expected.size(), next) << "trace calls out of order";

    EXPECT_EQ(0, adaptor->finiSi(*property, 0));
    EXPECT_TRUE(testing_util::eventually(
        [&] { return !processRuns(pid) && !processRuns(descendants[0]) && !processRuns(descendants[1]); }, 30000));
    // Asked without waiting, the adaptor answers from its watch of the
    // process, which may see the end a moment after the kernel has.
    EXPECT_TRUE(testing_util::eventually([&] { return !adaptor->isProcessAlive(0); }, 30000));
}

TEST(SiAdaptorTest, StartFailures) {
    const struct Case {
        const char* what;
        std::string startCmd;
        int32_t registerTimeout;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"exits before registering", "\"" + SAMPLE + "\" --no-such-option", 10, SI_PROCESS_ENDED, {SAMPLE, "3", ""}},
        {"never connects", "\"" + REGISTRAR + "\" --never", 3, SI_REGISTER_TIMED_OUT, {REGISTRAR, "3", "svc"}},
        {"program missing", "/no/such/folder/program -x", 10, SI_PROGRAM_NOT_STARTED,
         {"/no/such/folder/program", "File not found"}},
        {"program not on the path", "no-such-program-anywhere -x", 10, SI_PROGRAM_NOT_STARTED,
         {"\"no-such-program-anywhere\" -x", "No such file or directory"}},
        {"version 4.1", "\"" + REGISTRAR + "\" 4.1.0", 10, SI_VERSION_MISMATCH, {"svc", "4.1", "4.0"}},
        {"version 4.0.7", "\"" + REGISTRAR + "\" 4.0.7", 10, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto property = serviceProperty(c.startCmd);
        BasicSiAdaptor adaptor(nullptr);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(c.code, adaptor.initSi(*property, c.registerTimeout));
        const auto waited = std::chrono::steady_clock::now() - started;
        const RaisedError raised = lastError();
        EXPECT_EQ(c.code, raised.code);
        EXPECT_EQ(c.arguments, raised.arguments);
        // One one-second wait per attempt.
        if (c.code == SI_REGISTER_TIMED_OUT) {
            EXPECT_GE(waited, std::chrono::milliseconds(2900));
        }
        const pid_t pid = adaptor.getProcessId();
        adaptor.finiSi(*property, 0);
        if (pid > 0) {
            EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid); }, 30000));
        }
    }
}

TEST(SiAdaptorTest, CommandLineSplit) {
    const struct {
        const char* line;
        const char* program;
        const char* arguments;
    } cases[] = {
        {"\"/opt/my svc/run\" -x", "/opt/my svc/run", " -x"},
        {"run", "run", ""},
        {"/bin/run a \"b c\"", "/bin/run", " a \"b c\""},
        {"my\" \"prog -y", "my prog", " -y"},
    };
    for (const auto& c : cases) {
        ACE_CString arguments;
        EXPECT_STREQ(c.program, BasicSiAdaptor::getCmdFile(c.line, arguments).c_str()) << c.line;
        EXPECT_STREQ(c.arguments, arguments.c_str()) << c.line;
    }
}

TEST(SiAdaptorTest, AProgramWithoutADirectoryIsFoundAlongTheServicesPath) {
    testing_util::TempDir dir;
    const std::string folder = SAMPLE.substr(0, SAMPLE.rfind('/'));
    const std::string name = SAMPLE.substr(SAMPLE.rfind('/') + 1);
    auto property = serviceProperty(name + " --trace " + dir.file("trace"));
    property->addEnv("PATH", folder.c_str(), true);
    testing_util::LogCollector log("tep.backend.BasicSiAdaptor");
    BasicSiAdaptor adaptor(nullptr);
    EXPECT_EQ(0, adaptor.initSi(*property, 10));
    // Not looked for in the current folder, so no pre-execution step.
    EXPECT_FALSE(log.contains("DEBUG", "trying preexec"));
    const pid_t pid = adaptor.getProcessId();
    EXPECT_EQ(0, adaptor.finiSi(*property, 0));
    EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid); }, 30000));
}

TEST(SiAdaptorTest, AnEndedProcessIsDroppedOnce) {
    auto property = serviceProperty("\"" + REGISTRAR + "\" 4.0.0");
    BasicSiAdaptor adaptor(nullptr);
    ASSERT_EQ(0, adaptor.initSi(*property, 10));
    EXPECT_TRUE(adaptor.isProcessAlive(0));
    ASSERT_EQ(0, kill(adaptor.getProcessId(), SIGKILL));
    EXPECT_TRUE(testing_util::eventually([&] { return !adaptor.isProcessAlive(0); }, 30000));
    EXPECT_EQ(128u + SIGKILL, adaptor.getExitStatus());
    // Nothing is left to wait for: the answer comes at once.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(adaptor.isProcessAlive(30));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    adaptor.finiSi(*property, 0);
}

TEST(SiAdaptorTest, StopEndsTheProcessEvenWhenTheDeregisterCannotBeSent) {
    auto property = serviceProperty("\"" + REGISTRAR + "\" 4.0.0");
    BasicSiAdaptor adaptor(nullptr);
    ASSERT_EQ(0, adaptor.initSi(*property, 10));
    const pid_t pid = adaptor.getProcessId();
    adaptor.getHandler()->close();
    EXPECT_EQ(SI_DEREGISTER_FAILED, adaptor.finiSi(*property, 0));
    EXPECT_EQ(SI_DEREGISTER_FAILED, lastError().code);
    EXPECT_TRUE(adaptor.getTerminated());
    EXPECT_TRUE(testing_util::eventually([&] { return !processRuns(pid); }, 30000));
}

// An adaptor whose start lock is never free.
class LockedOutAdaptor : public BasicSiAdaptor {
public:
    LockedOutAdaptor() : BasicSiAdaptor(nullptr) {}

protected:
    bool acquireStartLock() override { return false; }
    void releaseStartLock() override { ADD_FAILURE() << "released a lock never taken"; }
};

TEST(SiAdaptorTest, AStartLockThatCannotBeTakenFailsTheStart) {
    auto property = serviceProperty("\"" + REGISTRAR + "\" 4.0.0");
    LockedOutAdaptor adaptor;
    EXPECT_EQ(vor::STD_EXCEPTION, adaptor.initSi(*property, 10));
    EXPECT_EQ(vor::STD_EXCEPTION, lastError().code);
    EXPECT_EQ(0, adaptor.getProcessId());
}

}  // namespace
