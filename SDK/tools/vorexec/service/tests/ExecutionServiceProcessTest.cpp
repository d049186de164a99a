// The execution service program in a process of its own, driven by the
// instance manager's end of the instance protocol on loopback, in a
// temporary folder that is also the commands' working folder.
#include "SDK/tools/vorexec/messages/ExecutionMessages.h"
#include "testing/ByteText.h"
#include "SDK/cpp/tests/KelobaseObjects.h"

#include "SDK/cpp/Allocation.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"
#include "testing/TestInstanceManager.h"
#include "interfaces/instance/VorApplicationAttributes.h"
#include "base/VorErrorInfo.h"

#include <ace/Message_Block.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_util::TestInstanceManager;

const uint32_t FAILED_AT_INVOKE = 0x86004E55;
const uint32_t FATAL_AT_INVOKE = 0xC6004E5C;

std::string bodyOf(kelo::Message& message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("ExecutionServiceProcessTest");
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    return cpptest::bodyOf(stream.get());
}

// The task's output: its exit code (-998 when it does not read), and what
// the command wrote to its standard output and error.
int32_t exitCodeIn(const si::BasicServiceResponse& answer, std::string* out = nullptr, std::string* err = nullptr) {
    vorexec::ExecutionOutput output(-999);
    kelo::IInputStream* stream =
        cpptest::inputStreamOver(testing_util::bytesOf(static_cast<const si::InvokeServiceResponse&>(answer).getOutput()));
    const int32_t result = static_cast<kelo::ISerializeable&>(output).deserialize(stream);
    stream->Release();
    if (out) *out = output.getOutput();
    if (err) *err = output.getError();
    return result == 0 ? output.getExitCode() : -998;
}

uint32_t errorCodeOf(const si::BasicServiceResponse& answer) {
    return answer.getError() ? static_cast<uint32_t>(answer.getError()->getCode()) : 0;
}

std::string errorTextOf(const si::BasicServiceResponse& answer) {
    if (!answer.getError()) return "";
    const IVorErrorInfo& error = *answer.getError();
    std::string text = std::string(error.getMessage().c_str()) + "|" + error.getDetail().c_str();
    for (const auto& argument : error.getArguments()) text += std::string("|") + argument.c_str();
    return text + "|" + testing_util::bytesOf(error.getData());
}

// The one host folder under a service's log folder; it must be in lower case.
std::string hostFolderIn(const std::string& serviceFolder) {
    std::vector<std::string> names;
    DIR* dir = opendir(serviceFolder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    if (dir) closedir(dir);
    EXPECT_EQ(1u, names.size()) << serviceFolder;
    if (names.size() != 1) return "?";
    std::string lower = names[0];
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower, names[0]);
    return names[0];
}

std::string repeated(const std::string& text, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += text;
    return all;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Live processes started by the service: their environment names it.
std::vector<pid_t> commandsOf(pid_t service) {
    std::vector<pid_t> found;
    const std::string mark = "VOR_SERVICE_PID=" + std::to_string(service);
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0 || !testing_util::processRuns(pid)) continue;
        std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
        std::string variable;
        while (std::getline(in, variable, '\0'))
            if (variable == mark) found.push_back(pid);
    }
    if (proc) closedir(proc);
    return found;
}

// A session's common data.
struct Session {
    const char* pre;
    const char* post;
    std::vector<std::string> environment;
};

// A task's input.
struct Task {
    const char* pre;
    const char* command;
    const char* post;
    std::vector<std::string> environment;
};

std::string contextBody(const Session& session) {
    vorexec::ExecutionContext context(session.pre, session.post);
    for (const std::string& entry : session.environment) context.addEnvironment(entry);
    return bodyOf(context);
}

std::string inputBody(const Task& task) {
    vorexec::ExecutionInput input(task.pre, task.post, task.command);
    for (const std::string& entry : task.environment) input.addEnvironment(entry);
    return bodyOf(input);
}

// The service program against the test's instance-manager end.
class ServiceProcess {
public:
    explicit ServiceProcess(const std::string& logDirectory) {
        const std::string home = dir_.file("home");
        mkdir(home.c_str(), 0755);
        process_.reset(new testing_util::ChildProcess(
            {VOREXEC_SERVICE},
            {{"__TEP_LISTENPORT_", std::to_string(manager_.port())},
             {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING},
             {"KELO_HOME", home}},
            dir_.path(), dir_.file("output")));
        EXPECT_TRUE(manager_.accept());
        si::RegisterSi registration;
        EXPECT_TRUE(manager_.readRegistration(registration));
        VorApplicationAttributes attributes("vorexec4.0", "/vorexec4.0", dir_.path(), logDirectory);
        si::CreateServiceRequest create("vorexecservice", 30, &attributes);
        std::unique_ptr<si::BasicServiceResponse> created = manager_.call(create, si::OP_CREATE);
        EXPECT_TRUE(created);
        if (created) {
            EXPECT_EQ(0u, errorCodeOf(*created)) << errorTextOf(*created);
        }
    }

    std::unique_ptr<si::BasicServiceResponse> bind(uint32_t session, const std::string& common) {
        ACE_Message_Block* block = new ACE_Message_Block(common.size() + 1);
        block->copy(common.data(), common.size());
        si::BindServiceRequest request(session, block, 30);
        std::unique_ptr<si::BasicServiceResponse> answer = manager_.call(request, si::OP_BIND);
        block->release();
        return answer;
    }

    std::unique_ptr<si::BasicServiceResponse> unbind(uint32_t session) {
        si::UnbindServiceRequest request(session, 30);
        return manager_.call(request, si::OP_UNBIND);
    }

    bool sendInvoke(uint32_t session, uint32_t task, const std::string& input) {
        ACE_Message_Block* block = new ACE_Message_Block(input.size() + 1);
        block->copy(input.data(), input.size());
        si::InvokeServiceRequest request(session, task, block, 30);
        const bool sent = manager_.send(request, si::OP_INVOKE);
        block->release();
        return sent;
    }

    std::unique_ptr<si::BasicServiceResponse> readAnswer() {
        TestInstanceManager::Message raw;
        if (!manager_.read(raw, 60000)) return nullptr;
        std::unique_ptr<si::BasicServiceResponse> answer = si::newResponse(raw.header.getOpCode());
        if (!answer || !answer->unmarshal(raw.body.data(), raw.body.size())) return nullptr;
        return answer;
    }

    std::unique_ptr<si::BasicServiceResponse> invoke(uint32_t session, uint32_t task, const std::string& input) {
        if (!sendInvoke(session, task, input)) return nullptr;
        return readAnswer();
    }

    void interrupt(int32_t kind) {
        si::InterruptServiceRequest request(kind, 30);
        ASSERT_TRUE(manager_.send(request, si::OP_INTERRUPT));
    }

    void stop() {
        si::BasicServiceRequest deregister(30);
        ASSERT_TRUE(manager_.send(deregister, si::OP_DEREGISTER));
        EXPECT_EQ(0, process_->wait()) << testing_util::readFile(dir_.file("output"));
    }

    pid_t pid() const { return process_->pid(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string read(const std::string& name) const { return testing_util::readFile(dir_.file(name)); }

private:
    testing_util::TempDir dir_;
    TestInstanceManager manager_;
    std::unique_ptr<testing_util::ChildProcess> process_;
};

TEST(ExecutionServiceProcessTest, SessionsAndTasksRunTheirCommands) {
    ServiceProcess service("logs");
    const std::string pid = std::to_string(service.pid());
    struct Case {
        const char* name;
        Session session;
        Task task;
        int32_t bindControl;
        uint32_t error;       // 0: the task succeeds
        int32_t exitCode;     // when it succeeds
        const char* message;  // in the error's texts
        const char* file;     // a file the commands write
        std::string content;  // that file's content
        // What the execution command wrote (its PRE and POST commands' output is not kept).
        std::string out = "";
        std::string err = "";
    } cases[] = {
        {"exit status", {nullptr, nullptr, {}}, {nullptr, "sh -c 'exit 3'", nullptr, {}}, 1, 0, 3, "", nullptr, ""},
        {"variables, the task's last",
         {nullptr, nullptr, {"A=1"}},
         {nullptr, "sh -c 'echo \"$A $B $VOR_SESSION_ID $VOR_TASK_ID $VOR_SERVICE_NAME $VOR_SERVICE_PID\" > out'", nullptr,
          {"A=2", "B=3"}},
         1, 0, 0, "", "out", "2 3 7 12 vorexecservice " + pid + "\n"},
        {"names differ in case only",
         {nullptr, nullptr, {}},
         {nullptr, "sh -c 'env | grep -ic \"^path=\" > out'", nullptr, {"Path=/x"}},
         1, 0, 0, "", "out", "2\n"},
        {"program not on the PATH",
         {nullptr, nullptr, {}},
         {nullptr, "true", nullptr, {"PATH=/nonexistent"}},
         1, FATAL_AT_INVOKE, 0,
         "Session #7, Task #12 execution command: Service System error (2): No such file or directory", nullptr, ""},
        {"task PRE, command, POST in order",
         {nullptr, nullptr, {}},
         {"sh -c 'echo PRE >> order'", "sh -c 'echo CMD >> order'", "sh -c 'echo POST >> order'", {}},
         1, 0, 0, "", "order", "PRE\nCMD\nPOST\n"},
        {"POST after a command that cannot start",
         {nullptr, nullptr, {}},
         {"sh -c 'echo PRE >> order'", "/nonexistent/program", "sh -c 'echo POST >> order'", {}},
         1, FATAL_AT_INVOKE, 0, "Service System error (2)", "order", "PRE\nPOST\n"},
        // vorexec sends empty texts for the commands it was not given.
        {"empty PRE and POST commands", {"", "", {}}, {"", "sh -c 'exit 2'", "", {}}, 1, 0, 2, "", nullptr, ""},
        {"session PRE exit status", {"sh -c 'exit 5'", nullptr, {}}, {nullptr, "true", nullptr, {}}, 6, 0, 0, "",
         nullptr, ""},
        {"percent signs unchanged", {nullptr, nullptr, {}}, {nullptr, "sh -c 'echo 100% > pct'", nullptr, {}}, 1, 0, 0,
         "", "pct", "100%\n"},
        {"the command's output and errors",
         {"sh -c 'echo session pre'", nullptr, {}},
         {"sh -c 'echo pre; echo pre >&2'", "sh -c 'echo a; echo b; echo oops >&2; exit 4'",
          "sh -c 'echo post; echo post >&2'", {}},
         1, 0, 4, "", nullptr, "", "a\nb\n", "oops\n"},
        {"output above the limit is cut and says so",
         {nullptr, nullptr, {}},
         {nullptr, "sh -c 'yes x | head -c 1048586'", nullptr, {}},
         1, 0, 0, "", nullptr, "", repeated("x\n", 524288) + "\n[vorexec: 10 more bytes not kept]\n", ""},
        {"entry without equals sign dropped",
         {nullptr, nullptr, {"NOEQUALS"}},
         {nullptr, "sh -c 'env | grep -c NOEQUALS > out; true'", nullptr, {}},
         1, 0, 0, "", "out", "0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) unlink(service.file(c.file).c_str());
        std::unique_ptr<si::BasicServiceResponse> bound = service.bind(7, contextBody(c.session));
        ASSERT_TRUE(bound);
        EXPECT_EQ(0u, errorCodeOf(*bound)) << errorTextOf(*bound);
        EXPECT_EQ(c.bindControl, bound->getControlCode());
        std::unique_ptr<si::BasicServiceResponse> answer = service.invoke(7, 12, inputBody(c.task));
        ASSERT_TRUE(answer);
        EXPECT_EQ(c.error, errorCodeOf(*answer)) << errorTextOf(*answer);
        if (c.error == 0) {
            std::string out, err;
            EXPECT_EQ(c.exitCode, exitCodeIn(*answer, &out, &err));
            EXPECT_TRUE(out == c.out) << out.substr(0, 200);
            EXPECT_EQ(c.err, err);
            EXPECT_EQ(c.exitCode + 1, answer->getControlCode());
        } else {
            EXPECT_NE(std::string::npos, errorTextOf(*answer).find(c.message)) << errorTextOf(*answer);
        }
        if (c.file) {
            EXPECT_EQ(c.content, service.read(c.file));
        }
        std::unique_ptr<si::BasicServiceResponse> unbound = service.unbind(7);
        ASSERT_TRUE(unbound);
        EXPECT_EQ(0u, errorCodeOf(*unbound)) << errorTextOf(*unbound);
    }
    service.stop();
}

TEST(ExecutionServiceProcessTest, EachSessionHasItsLogInAFolderPerServiceProcess) {
    testing_util::TempDir logs;
    ServiceProcess service(logs.file("logs"));
    ASSERT_TRUE(service.bind(7, contextBody({nullptr, nullptr, {}})));
    std::unique_ptr<si::BasicServiceResponse> answer = service.invoke(7, 12, inputBody({nullptr, "sh -c 'exit 3'", nullptr, {}}));
    ASSERT_TRUE(answer);
    const std::string pid = std::to_string(service.pid());
    const std::string serviceFolder = logs.file("logs") + "/vorexecservice/";
    const std::string path = serviceFolder + hostFolderIn(serviceFolder) + "/" + pid + "/7.log";
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(2u, lines.size()) << path;
    // Six-digit microseconds: ".5" would read as half a second.
    const testing_util::Regex stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6} \\S+ " + pid + " (.*)$");
    const char* texts[] = {"Session #7, Task #12 execution command: starting 'sh -c 'exit 3''",
                           "Session #7, Task #12 execution command: execution finished with exit code <3>."};
    for (size_t i = 0; i < 2; ++i) {
        testing_util::RegexMatch match;
        ASSERT_TRUE(testing_util::regexMatch(lines[i], match, stamp)) << lines[i];
        EXPECT_EQ(texts[i], match[1].str());
    }
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    service.stop();
}

TEST(ExecutionServiceProcessTest, AnUnresolvableLogFolderFallsBackUnderTheHomeWork) {
    unsetenv("NOSUCHVAR");
    ServiceProcess service("${NOSUCHVAR}/x");
    ASSERT_TRUE(service.bind(7, contextBody({nullptr, nullptr, {}})));
    ASSERT_TRUE(service.invoke(7, 12, inputBody({nullptr, "true", nullptr, {}})));
    const std::string pid = std::to_string(service.pid());
    const std::string serviceFolder = service.file("home/work/vorexecservice/");
    EXPECT_TRUE(exists(serviceFolder + hostFolderIn(serviceFolder) + "/" + pid + "/7.log"));
    service.stop();
}

TEST(ExecutionServiceProcessTest, CommandsGetNoneOfTheServicesDescriptors) {
    ServiceProcess service("logs");
    ASSERT_TRUE(service.bind(7, contextBody({nullptr, nullptr, {}})));
    std::unique_ptr<si::BasicServiceResponse> answer =
        service.invoke(7, 12, inputBody({nullptr, "sh -c 'ls -l /proc/$$/fd > fds'", nullptr, {}}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(0u, errorCodeOf(*answer)) << errorTextOf(*answer);
    const std::string fds = service.read("fds");
    EXPECT_EQ(std::string::npos, fds.find("socket:")) << fds;
    EXPECT_EQ(std::string::npos, fds.find(".log")) << fds;
    service.stop();
}

TEST(ExecutionServiceProcessTest, AnInterruptEndsTheCommandsTreeAndFailsTheTask) {
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE("interrupt kind " + std::to_string(kind));
        ServiceProcess service("logs");
        std::unique_ptr<si::BasicServiceResponse> bound =
            service.bind(7, contextBody({nullptr, "sh -c 'echo SPOST >> spost'", {}}));
        ASSERT_TRUE(bound);
        ASSERT_EQ(0u, errorCodeOf(*bound)) << errorTextOf(*bound);
        ASSERT_TRUE(service.sendInvoke(
            7, 12, inputBody({nullptr, "sh -c 'sleep 60 & sleep 60; wait'", "sh -c 'echo TPOST >> tpost'", {}})));
        // Both sleeps have started before the interrupt.
        ASSERT_TRUE(testing_util::eventually([&] { return commandsOf(service.pid()).size() >= 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto interruptedAt = std::chrono::steady_clock::now();
        service.interrupt(kind);
        std::unique_ptr<si::BasicServiceResponse> answer = service.readAnswer();
        ASSERT_TRUE(answer);
        EXPECT_LT(std::chrono::steady_clock::now() - interruptedAt, std::chrono::seconds(5));
        EXPECT_EQ(FAILED_AT_INVOKE, errorCodeOf(*answer)) << errorTextOf(*answer);
        EXPECT_NE(std::string::npos,
                  errorTextOf(*answer).find("Session #7, Task #12 execution command: The request was aborted."))
            << errorTextOf(*answer);
        EXPECT_TRUE(testing_util::eventually([&] { return commandsOf(service.pid()).empty(); }));
        EXPECT_EQ("TPOST\n", service.read("tpost"));
        EXPECT_EQ(kind == 2 ? "SPOST\n" : "", service.read("spost"));

        // Kind 1 leaves the session entered: the next task runs in it.
        if (kind == 1) {
            std::unique_ptr<si::BasicServiceResponse> next =
                service.invoke(7, 13, inputBody({nullptr, "sh -c 'exit 4'", nullptr, {}}));
            ASSERT_TRUE(next);
            EXPECT_EQ(0u, errorCodeOf(*next)) << errorTextOf(*next);
            EXPECT_EQ(4, exitCodeIn(*next));
        }
        // The session POST command runs once in all.
        ASSERT_TRUE(service.unbind(7));
        EXPECT_EQ("SPOST\n", service.read("spost"));
        service.stop();
    }
}

}  // namespace

namespace {

TEST(ExecutionServiceCommandLineTest, OptionsAnswerWithoutStartingTheService) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;  // "" : the version banner's two lines
    } cases[] = {
        {{"-h"}, 0, "Usage: vorexecservice -h|-V\n"},
        {{"--help"}, 0, "Usage: vorexecservice -h|-V\n"},
        {{"-V"}, 0, ""},
        // A wrong invocation is not a success.
        {{"-x"}, 1, "Unrecognized option: -x\nUsage: vorexecservice -h|-V\n"},
        {{"a", "b"}, 1, "Invalid options\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        testing_util::TempDir dir;
        std::vector<std::string> argv{VOREXEC_SERVICE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        testing_util::ChildProcess program(argv, {{"KELO_HOME", ""}, {"KELOAPI_LOG_CONFIG_FILENAME", ""}}, dir.path(),
                                           dir.file("output"));
        EXPECT_EQ(c.status, program.wait());
        const std::string output = testing_util::readFile(dir.file("output"));
        if (c.output.empty()) {
            EXPECT_TRUE(testing_util::regexMatch(output, testing_util::Regex("Voralis 4\\.0\\.0\\.\\d+, .+\\n[^\\n]+\\n"))) << output;
        } else {
            EXPECT_EQ(c.output, output);
        }
        // Nothing of the base library ran: no log file beside the output.
        std::vector<std::string> files;
        DIR* folder = opendir(dir.path().c_str());
        while (dirent* entry = folder ? readdir(folder) : nullptr)
            if (entry->d_name[0] != '.') files.push_back(entry->d_name);
        if (folder) closedir(folder);
        EXPECT_EQ(std::vector<std::string>{"output"}, files);
    }
}

}  // namespace
