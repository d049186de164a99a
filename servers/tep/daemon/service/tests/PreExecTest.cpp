#include "servers/tep/daemon/service/BasicSiAdaptor.h"
#include "servers/tep/daemon/service/DeployMutex.h"
#include "testing/ErrorExpectations.h"
#include "testing/GuardUsers.h"
#include "testing/ScopedEnv.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/service/tests/SiTestSupport.h"
#include "testing/TempDir.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tep;
using testing_util::ScopedEnv;

namespace {

std::vector<std::string> preExecTestLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) found.push_back(line);
    return found;
}

// A service with the package "pkg" of application "app"; with a consumer
// id the group allocation's form.
std::unique_ptr<ServiceProperty> packagedService(const std::string& version, const std::string& consumer = "") {
    auto property = std::make_unique<ServiceProperty>("key", 1);
    if (consumer.empty())
        property->init("app", version.c_str(), "", "LINUX");
    else
        property->initGroup("app", "", "LINUX", consumer.c_str(), nullptr);
    property->setPackageName("pkg");
    if (!consumer.empty()) property->init("app", version.c_str(), "", "LINUX");
    property->setServiceName("svc");
    return property;
}

// The fake deployment command's settings for one step, and where it records.
struct FakeDeploy {
    FakeDeploy(const std::string& exitStatus, const std::string& lockFile, bool leaveLock)
        : record(dir.file("record")),
          recordEnv("FAKE_DEPLOY_RECORD", record.c_str()),
          exitEnv("FAKE_DEPLOY_EXIT", exitStatus.c_str()),
          lockEnv("FAKE_DEPLOY_LOCK_FILE", lockFile.c_str()),
          leaveEnv("FAKE_DEPLOY_LEAVE_LOCK", leaveLock ? "1" : nullptr) {}
    std::vector<std::string> arguments() const { return preExecTestLines(record); }

    testing_util::TempDir dir;
    std::string record;
    ScopedEnv recordEnv;
    ScopedEnv exitEnv;
    ScopedEnv lockEnv;
    ScopedEnv leaveEnv;
};

TEST(PreExecTest, TheDeploymentLockFileIsInThePackagesDeploymentFolder) {
    for (const char* consumer : {"", "c7", "/c7"}) {
        auto property = packagedService("1.0", consumer);
        const std::string folder = std::string("/deploy/") + (*consumer ? "c7/" : "");
        EXPECT_EQ(si_test::keloHome() + folder + property->getPackageDirName().c_str() + "/.lock",
                  BasicSiAdaptor::getLockFileName(*property).c_str());
        // The deployment tool works in the same folder.
        EXPECT_EQ(std::string(property->getDeployDir().c_str()) + "/.lock",
                  BasicSiAdaptor::getLockFileName(*property).c_str());
    }
}

TEST(PreExecTest, ExitStatusesBecomeCodes) {
    const struct Case {
        const char* what;
        std::string exitStatus;
        bool leaveLock;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"deployed", "0", false, 0, {}},
        {"tool error -1", "255", false, DEPLOY_TOOL_ERROR_BASE, {"app"}},
        {"tool error -15", "241", false, DEPLOY_TOOL_ERROR_LAST, {"app"}},
        {"command missing", "2", false, PREEXEC_MISSING, {"kelodeploy download \"app\" -v \"1.0\" -r \"LINUX\""}},
        {"failed", "3", false, PREEXEC_FAILED, {"kelodeploy download \"app\" -v \"1.0\" -r \"LINUX\"", "3"}},
        {"lock file left", "0", true, PREEXEC_FAILED, {"kelodeploy download \"app\" -v \"1.0\" -r \"LINUX\"", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto property = packagedService("1.0");
        const std::string lockFile = BasicSiAdaptor::getLockFileName(*property).c_str();
        FakeDeploy fake(c.exitStatus, lockFile, c.leaveLock);
        BasicSiAdaptor adaptor(nullptr);
        const RaisedError raised = raisedBy([&] { EXPECT_EQ(0, adaptor.runPreExec(*property)); });
        EXPECT_EQ(c.code, raised.code);
        EXPECT_EQ(c.arguments, raised.arguments);
        EXPECT_EQ(c.code == 0, adaptor.getPreExecFlag());
        // Without a consumer id the application's name stands for the package.
        const std::vector<std::string> sent = {"download", "app", "-v", "1.0", "-r", "LINUX", "--end--"};
        EXPECT_EQ(sent, fake.arguments());
        unlink(lockFile.c_str());
    }
}

TEST(PreExecTest, TheReasonTheCommandGivesBecomesTheFailure) {
    const std::string command = "kelodeploy download \"app\" -v \"1.0\" -r \"LINUX\"";
    const std::string reason = "package app version 1.0 cannot be had: 0x90014c20 not found";
    const struct Case {
        const char* what;
        std::string exitStatus;
        const char* said;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"a failure with its reason", "1", reason.c_str(), DEPLOY_COMMAND_FAILED, {command, "1", reason}},
        {"a tool error with its reason", "254", reason.c_str(), DEPLOY_COMMAND_FAILED, {command, "254", reason}},
        {"a failure without one", "1", nullptr, PREEXEC_FAILED, {command, "1"}},
        {"a success that said something", "0", reason.c_str(), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto property = packagedService("1.0");
        FakeDeploy fake(c.exitStatus, "", false);
        ScopedEnv said("FAKE_DEPLOY_SAY", c.said);
        BasicSiAdaptor adaptor(nullptr);
        const RaisedError raised = raisedBy([&] { EXPECT_EQ(0, adaptor.runPreExec(*property)); });
        EXPECT_EQ(c.code, raised.code);
        EXPECT_EQ(c.arguments, raised.arguments);
    }
}

TEST(PreExecTest, TheCommandLogsOnWithAFreshServiceCredential) {
    auto property = packagedService("1.0");
    ScopedEnv none("ANK_SERVICE_CREDENTIAL", nullptr);
    BasicSiAdaptor adaptor(nullptr);
    // A stack without a service credential: the command runs without one.
    {
        FakeDeploy fake("0", "", false);
        const std::string seen = fake.dir.file("credential");
        ScopedEnv record("FAKE_DEPLOY_CREDENTIAL_FILE", seen.c_str());
        EXPECT_EQ(0, adaptor.runPreExec(*property));
        EXPECT_EQ("(unset)", testing_util::readFile(seen));
    }
    const std::string conf = si_test::keloHome() + "/conf";
    mkdir(conf.c_str(), 0700);
    testing_util::writeClientCredential(conf + "/service.credential", "kelo_service", "service-pw-1");
    std::string first;
    for (int run = 0; run < 2; ++run) {
        FakeDeploy fake("0", "", false);
        const std::string seen = fake.dir.file("credential");
        ScopedEnv record("FAKE_DEPLOY_CREDENTIAL_FILE", seen.c_str());
        EXPECT_EQ(0, adaptor.runPreExec(*property));
        const std::string token = testing_util::readFile(seen);
        EXPECT_NE(std::string::npos, token.find("<Username>kelo_service</Username>")) << token;
        EXPECT_EQ(std::string::npos, token.find("service-pw-1"));
        // Each run gets a token of its own (a new nonce).
        if (run == 0) first = token;
        else EXPECT_NE(first, token);
    }
    unlink((conf + "/service.credential").c_str());
}

TEST(PreExecTest, OutsideValuesReachTheCommandAsTheyAre) {
    auto quoted = packagedService("1\"2 -x");
    FakeDeploy fake("0", "", false);
    BasicSiAdaptor adaptor(nullptr);
    EXPECT_EQ(0, adaptor.runPreExec(*quoted));
    const std::vector<std::string> sent = {"download", "app", "-v", "1\"2 -x", "-r", "LINUX", "--end--"};
    EXPECT_EQ(sent, fake.arguments());

    auto grouped = packagedService("2.0", "c7");
    FakeDeploy second("0", "", false);
    EXPECT_EQ(0, adaptor.runPreExec(*grouped));
    const std::vector<std::string> withConsumer = {"download", "pkg", "-v", "2.0", "-r", "LINUX", "-c", "c7",
                                                   "--end--"};
    EXPECT_EQ(withConsumer, second.arguments());
}

TEST(PreExecTest, AConfiguredCommandRunsWithTheServicesEnvironment) {
    testing_util::TempDir dir;
    const struct Case {
        const char* what;
        std::string command;
        int32_t code;
        std::vector<std::string> arguments;
    } cases[] = {
        {"succeeds", "/bin/sh -c \"echo $MARK > " + dir.file("out") + "\"", 0, {}},
        {"exits 255", "/bin/sh -c \"exit 255\"", PREEXEC_FAILED, {"/bin/sh -c \"exit 255\"", "255"}},
        {"missing", "/no/such/pre -x", PREEXEC_MISSING, {"/no/such/pre -x"}},
        {"not on the path", "no-such-pre-command", PREEXEC_NOT_STARTED, {"no-such-pre-command"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto property = packagedService("1.0");
        property->addEnv("MARK", "marked", true);
        property->setPreExecCmd(c.command.c_str());
        FakeDeploy fake("0", "", false);
        BasicSiAdaptor adaptor(nullptr);
        const RaisedError raised = raisedBy([&] { adaptor.runPreExec(*property); });
        EXPECT_EQ(c.code, raised.code);
        EXPECT_EQ(c.arguments, raised.arguments);
        // The configured command replaces the deployment command.
        EXPECT_TRUE(fake.arguments().empty());
    }
    EXPECT_EQ(std::vector<std::string>{"marked"}, preExecTestLines(dir.file("out")));
}

TEST(PreExecTest, TheLockFileAndTheDeployMutexCoordinateTheHost) {
    auto property = packagedService("1.0");
    const std::string lockFile = BasicSiAdaptor::getLockFileName(*property).c_str();
    mkdir((si_test::keloHome() + "/deploy").c_str(), 0775);
    mkdir(lockFile.substr(0, lockFile.rfind('/')).c_str(), 0775);
    BasicSiAdaptor adaptor(nullptr);

    // Nobody holds "deploy": the lock file was left behind, and the command runs.
    testing_util::writeFile(lockFile, "");
    {
        FakeDeploy fake("0", lockFile, false);
        EXPECT_EQ(0, adaptor.runPreExec(*property));
        EXPECT_FALSE(fake.arguments().empty());
    }

    // Another party deploys: when its lock file goes away, nothing runs.
    testing_util::writeFile(lockFile, "");
    DeployMutex other(si_test::keloHome());
    ASSERT_TRUE(other.tryAcquire());
    FakeDeploy fake("3", lockFile, false);
    std::thread finisher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        unlink(lockFile.c_str());
    });
    EXPECT_EQ(0, adaptor.runPreExec(*property));
    finisher.join();
    EXPECT_TRUE(fake.arguments().empty());
    EXPECT_TRUE(adaptor.getPreExecFlag());
}

}  // namespace
