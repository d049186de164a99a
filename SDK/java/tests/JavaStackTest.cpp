// Java at both ends of the real stack, as a new user would set it up: a stack
// folder laid out by scripts/run.sh, a profile whose service's start command
// runs java with kelo.jar and the library path (placed with
// scripts/add-profile.sh), the local agent starting the director, which
// starts the session manager, which has an instance manager start the Java
// service; a Java client (kelotest.ClientScenario) sends five byte tasks and
// fetches the Java service's answers. A second profile runs a C++ service that
// refuses its task, and the Java client is told the service's own failure;
// another the Java service refusing its task, and Java and C++ clients are told
// its failure as they are a C++ service's.
#include "SDK/cpp/tests/FailingServiceText.h"
#include "SDK/java/tests/JvmWarnings.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/StackProfile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const APPLICATION = "javaexchange";
const char* const SERVICE_CLASS = "kelotest.ByteCommandService";

// The service runs under the JNI checker too; its output goes wherever the
// instance manager's goes.
std::string javaServiceCommand(const std::string& arguments = "") {
    return std::string(JAVA_PROGRAM) + " -Xcheck:jni -Djava.library.path=" + JNI_LIBRARY_DIR + " -cp " + JAVA_CLASSPATH + " " +
           SERVICE_CLASS + arguments;
}

std::vector<std::string> argumentsOf(const std::string& pid) {
    std::vector<std::string> words;
    std::istringstream line(testing_util::readFile("/proc/" + pid + "/cmdline"));
    for (std::string word; std::getline(line, word, '\0');) words.push_back(word);
    return words;
}

std::string realFolder(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    const std::string folder = resolved ? resolved : "";
    std::free(resolved);
    return folder;
}

// The processes running the Java service class in the given work folder: the
// ones this stack's instance managers started.
std::vector<std::vector<std::string>> javaServicesIn(const std::string& workFolder) {
    std::vector<std::vector<std::string>> found;
    DIR* processes = ::opendir("/proc");
    if (!processes) return found;
    while (dirent* entry = ::readdir(processes)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::vector<std::string> arguments = argumentsOf(pid);
        const auto named = std::find(arguments.begin(), arguments.end(), SERVICE_CLASS);
        if (named == arguments.end()) continue;
        if (realFolder("/proc/" + pid + "/cwd") == workFolder) found.push_back(arguments);
    }
    ::closedir(processes);
    return found;
}

class JavaStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        // The agent's orderly stop ends every process it started, the Java service too.
        EXPECT_EQ(0, stack.stopAgent()) << testing_util::readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
        const std::string work = realFolder(stack.file("work"));
        EXPECT_TRUE(testing_util::eventually([&] { return javaServicesIn(work).empty(); }, 60000));
    }

    // Lays the folder out with the application's profile and a user of its
    // consumer, and starts the stack.
    void startStackWith(const std::string& application, const std::string& sessionType,
                        const std::string& startCommand) {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << testing_util::readFile(stack.file("layout.out"));
        const std::string sample = stack.file(application + ".xml");
        testing_util::writeFile(sample, testing_util::oneServiceProfile(application, sessionType, startCommand));
        ASSERT_EQ(0, stack.addProfile(sample, stack.file("profile.out")))
            << testing_util::readFile(stack.file("profile.out"));
        ASSERT_TRUE(testing_util::fileExists(stack.file("profiles/enabled/" + application + ".xml")));
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "jtest", "jtest-pw", {"1=/" + application}));
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    // Runs kelotest.ClientScenario in the mode; its exit status (output in client.out).
    int runClient(const std::string& mode, const std::string& application) {
        ::mkdir(stack.file("client").c_str(), 0755);
        testing_util::ChildProcess client({JAVA_PROGRAM, "-Xcheck:jni", std::string("-Djava.library.path=") + JNI_LIBRARY_DIR,
                                           "-cp", JAVA_CLASSPATH, "kelotest.ClientScenario", mode, application,
                                           "jtest", "jtest-pw"},
                                          {{"KELO_HOME", stack.path()}, {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}},
                                          stack.file("client"), stack.file("client.out"));
        return client.wait(150000);
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(JavaStackTest, AJavaClientAndAJavaServiceExchangeFiveTasksThroughTheStack) {
    startStackWith(APPLICATION, "javaService", javaServiceCommand());
    const int status = runClient("exchange-service", APPLICATION);
    const std::string output = testing_util::readFile(stack.file("client.out"));
    // The five answers, fetched and compared by the client itself.
    EXPECT_EQ(0, status) << output << stack.agentOutput();
    EXPECT_NE(std::string::npos, output.find("exchange-service ok")) << output;
    EXPECT_FALSE(hasJvmWarning(output)) << output;

    // What answered them is the profile's start command: java on kelo.jar and
    // the library path, started by the stack in its work folder.
    const std::vector<std::vector<std::string>> services = javaServicesIn(realFolder(stack.file("work")));
    ASSERT_EQ(1u, services.size());
    std::ostringstream words;
    for (const std::string& word : services[0]) words << (words.tellp() > 0 ? " " : "") << word;
    // The program is the Java runtime itself, also where the build starts it through a script.
    EXPECT_EQ(JAVA_RUNTIME + javaServiceCommand().substr(std::strlen(JAVA_PROGRAM)), words.str());
}

// What a client prints of a task the refusing service failed (SDK/cpp/tests/FailingServiceText.h):
// the service's code, type and text as the task's cause, and its text in the task's text.
void expectTheServicesFailure(const std::string& output) {
    EXPECT_NE(std::string::npos, output.find("task failed code=34021 app=" + std::to_string(FAILING_SERVICE_CODE) +
                                             "|FailureException|" FAILING_SERVICE_TEXT " text="))
        << output;
    const size_t text = output.find(" text=");
    ASSERT_NE(std::string::npos, text) << output;
    EXPECT_NE(std::string::npos, output.find(FAILING_SERVICE_TEXT, text)) << output;
    EXPECT_EQ(std::string::npos, output.find("ERROR", text)) << output;
}

// A Java client of a C++ service that refuses the task with its own
// FailureException.
TEST_F(JavaStackTest, AJavaClientSeesTheFailureACppServiceRaised) {
    startStackWith("refusing", "failureTest", FAILING_SERVICE);
    const int status = runClient("service-failure", "refusing");
    const std::string output = testing_util::readFile(stack.file("client.out"));
    EXPECT_EQ(0, status) << output << stack.agentOutput();
    expectTheServicesFailure(output);
}

// A Java client of a Java service that refuses the task with its own
// FailureException: the same failure as a C++ service's.
TEST_F(JavaStackTest, AJavaClientSeesTheFailureAJavaServiceRaised) {
    startStackWith("jrefusing", "failureTest", javaServiceCommand(" --refuse"));
    const int status = runClient("service-failure", "jrefusing");
    const std::string output = testing_util::readFile(stack.file("client.out"));
    EXPECT_EQ(0, status) << output << stack.agentOutput();
    expectTheServicesFailure(output);
    EXPECT_FALSE(hasJvmWarning(output)) << output;
}

// A C++ client of a Java service that refuses the task with its own
// FailureException: the same failure as a C++ service's.
TEST_F(JavaStackTest, ACppClientSeesTheFailureAJavaServiceRaised) {
    startStackWith("jrefusing", "failureTest", javaServiceCommand(" --refuse"));
    ::mkdir(stack.file("client").c_str(), 0755);
    testing_util::ChildProcess client({FAILURE_CLIENT, "jrefusing", "jtest", "jtest-pw", "failureTest", "120"},
                                      {{"KELO_HOME", stack.path()}, {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}},
                                      stack.file("client"), stack.file("client.out"));
    const int status = client.wait(180000);
    const std::string output = testing_util::readFile(stack.file("client.out"));
    EXPECT_EQ(0, status) << output << stack.agentOutput();
    expectTheServicesFailure(output);
}

}  // namespace
