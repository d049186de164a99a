// Failures as a new user meets them through the real stack (a folder laid out
// by scripts/run.sh, the local agent, the director, the session manager and
// its instance managers on free loopback ports), seen by a client linked as a
// user's client is:
// - a service that refuses a task with its own FailureException: the client's
//   task output carries the service's code and text;
// - an application whose service's start command does not exist: the
//   client's session ends with an error that names the start failure,
//   instead of waiting for a service that never comes;
// - a service that writes to standard error and exits at start: what it
//   wrote is in its own log under logs/ and in the client's error, and the
//   instance manager's event names that log.
#include "SDK/cpp/tests/FailingServiceText.h"

#include "testing/ChildProcess.h"
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/StackProfile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const SESSION_TYPE = "failureTest";

// The files of the folder whose names begin with the prefix and contain the part.
std::vector<std::string> filesLike(const std::string& folder, const std::string& prefix, const std::string& part) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && name.find(part) != std::string::npos) found.push_back(folder + "/" + name);
    }
    if (dir) ::closedir(dir);
    return found;
}

class FailureThroughStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        // The agent's orderly stop ends every process it started.
        EXPECT_EQ(0, stack.stopAgent()) << testing_util::readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    // Lays the folder out with the application's profile and a user of its
    // consumer, and starts the stack.
    void startStackWith(const std::string& application, const std::string& startCommand) {
        ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << testing_util::readFile(stack.file("layout.out"));
        const std::string sample = stack.file(application + ".xml");
        testing_util::writeFile(sample, testing_util::oneServiceProfile(application, SESSION_TYPE, startCommand));
        ASSERT_EQ(0, stack.addProfile(sample, stack.file("profile.out")))
            << testing_util::readFile(stack.file("profile.out"));
        ASSERT_TRUE(
            testing_util::addGuardUser(KELOGUARD, stack.path(), "ftest", "ftest-pw", {"1=/" + application}));
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    // The C++ client's one line and its exit status.
    std::string runClient(const std::string& application, int fetchSeconds, int& status) {
        ::mkdir(stack.file("client").c_str(), 0755);
        testing_util::ChildProcess client(
            {FAILURE_CLIENT, application, "ftest", "ftest-pw", SESSION_TYPE, std::to_string(fetchSeconds)},
            {{"KELO_HOME", stack.path()}, {"KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING}}, stack.file("client"),
            stack.file("client.out"));
        status = client.wait(fetchSeconds * 1000 + 60000);
        return testing_util::readFile(stack.file("client.out"));
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(FailureThroughStackTest, AServicesOwnFailureReachesTheClientWithItsCodeAndText) {
    startStackWith("refusing", FAILING_SERVICE);
    int status = -1;
    const std::string output = runClient("refusing", 120, status);
    EXPECT_EQ(0, status) << output << stack.agentOutput();
    // The service's code, type and text as it raised them, and its text in the
    // task's error text, where the generic failure message names it.
    EXPECT_NE(std::string::npos, output.find("task failed code=34021 app=" + std::to_string(FAILING_SERVICE_CODE) +
                                             "|FailureException|" FAILING_SERVICE_TEXT " text="))
        << output;
    const std::string text = output.substr(output.find(" text=") + 6);
    EXPECT_NE(std::string::npos, text.find(FAILING_SERVICE_TEXT)) << output;
    EXPECT_EQ(std::string::npos, text.find("ERROR")) << output;
}

TEST_F(FailureThroughStackTest, AServiceThatCannotStartEndsTheWaitingSessionWithTheReason) {
    const std::string missing = stack.file("bin/no-such-service");
    startStackWith("unstartable", missing);
    int status = -1;
    // Well within the fetch's bound: the session ends first.
    const std::string output = runClient("unstartable", 200, status);
    EXPECT_EQ(1, status) << output << stack.agentOutput();
    // The session's end, with the start failure: the program that is missing.
    const size_t told = output.find("error code=20083 text=session invalid: ServiceStartFailed: ");
    ASSERT_NE(std::string::npos, told) << output;
    EXPECT_NE(std::string::npos, output.find(missing + " could not be started", told)) << output;

    // The administrator sees the failure in the application's figures.
    testing_util::RegexMatch found;
    const std::string layout = testing_util::readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::regexSearch(layout, found, testing_util::Regex("password: (\\S+)"))) << layout;
    testing_util::ChildProcess view(
        {stack.file("bin/keloview"), "app", "unstartable", "-l", "-u", "Admin", "-x", found[1].str()},
        {{"KELO_HOME", stack.path()}, {"HOME", stack.path()}}, stack.path(), stack.file("view.out"));
    EXPECT_EQ(0, view.wait(120000));
    const std::string shown = testing_util::readFile(stack.file("view.out"));
    EXPECT_TRUE(testing_util::regexSearch(shown, testing_util::Regex("Aborted sessions: +1\n"))) << shown;
    // Its time and what it said.
    const size_t line = shown.find("Last task error:");
    ASSERT_NE(std::string::npos, line) << shown;
    const std::string lastError = shown.substr(line, shown.find('\n', line) - line);
    EXPECT_TRUE(testing_util::regexSearch(lastError, testing_util::Regex("Last task error: +[A-Z][a-z]{2} .* ServiceStartFailed: "))) << shown;
    EXPECT_NE(std::string::npos, lastError.find(missing + " could not be started")) << shown;
}

TEST_F(FailureThroughStackTest, AServiceThatCrashesAtStartLeavesItsErrorInItsLogAndInTheClientsError) {
    const std::string service = stack.file("crashing-service.sh");
    testing_util::writeFile(service, "#!/bin/sh\necho 'wordservice: crashing at start on purpose' >&2\nexit 3\n");
    ASSERT_EQ(0, ::chmod(service.c_str(), 0755));
    startStackWith("crashing", service);
    int status = -1;
    const std::string output = runClient("crashing", 200, status);
    EXPECT_EQ(1, status) << output << stack.agentOutput();

    // The service's own log: what it wrote, for the owner only.
    const std::vector<std::string> logs = filesLike(stack.file("logs"), "service.", ".crashing.");
    ASSERT_EQ(1u, logs.size()) << output;
    EXPECT_NE(std::string::npos, testing_util::readFile(logs[0]).find("wordservice: crashing at start on purpose\n"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(logs[0].c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777);

    // The client's error: the exit, the log and its last line.
    const size_t told = output.find("error code=20083 text=session invalid: ServiceStartFailed: ");
    ASSERT_NE(std::string::npos, told) << output;
    EXPECT_NE(std::string::npos,
              output.find(service + " ended with status 3 before it registered. Its log " + logs[0] +
                              " ends with: wordservice: crashing at start on purpose",
                          told))
        << output;

    // The instance manager's event names the log.
    std::string events;
    for (const std::string& log : filesLike(stack.file("logs"), "tep.", ".crashing")) events += testing_util::readFile(log);
    EXPECT_NE(std::string::npos, events.find("Code[S75008]: The service ")) << events;
    EXPECT_NE(std::string::npos, events.find(" Its standard output and error are in " + logs[0] + ".")) << events;
}

}  // namespace
