#include "testing/ChildProcess.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"

#include "base/VorUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <cctype>
#include <csignal>
#include <cstdlib>

namespace {

using testing_util::ChildProcess;
using testing_util::TempDir;

struct DaemonRun {
    int status;
    std::string output;
    std::string log;
};

// Runs the test daemon in a fresh stack folder and collects what it wrote.
DaemonRun runDaemon(const std::vector<std::string>& args, const std::string& mode = "", const std::string& driver = "") {
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    std::vector<std::string> argv{TEST_DAEMON};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess daemon(argv, {{"KELO_HOME", dir.path()}, {"TEST_DAEMON_MODE", mode}, {"TEST_DAEMON_DRIVER", driver}},
                        dir.path(), dir.file("out"));
    daemon.closeInput();
    DaemonRun run;
    run.status = daemon.wait(20000);
    run.output = testing_util::readFile(dir.file("out"));
    run.log = testing_util::readFile(dir.file(std::string("logs/testd.") + vor::getHostName().c_str() + ".log"));
    return run;
}

TEST(DaemonTest, VersionPrintsOneBannerLineAndExitsZero) {
    DaemonRun run = runDaemon({"-V"});
    EXPECT_EQ(0, run.status);
    EXPECT_TRUE(testing_util::regexMatch(run.output, testing_util::Regex(R"(Voralis 4\.0\.0\.\d+, [A-Z][a-z]{2} [ 1-3]\d \d{4}\n)")))
        << run.output;
}

TEST(DaemonTest, HelpPrintsUsageAndExitsZeroWhileAnUnknownOptionFails) {
    for (const char* word : {"-h", "--help"}) {
        DaemonRun help = runDaemon({word});
        EXPECT_EQ(0, help.status) << word;
        EXPECT_EQ(0u, help.output.find("usage: ")) << word;
    }
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } refused[] = {
        {{"-q"}, "test_daemon: unknown option -q.\n"},
        {{"-l"}, "test_daemon: the option -l needs a value.\n"},
        {{"--bogus"}, "test_daemon: unknown option --bogus.\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args[0]);
        DaemonRun unknown = runDaemon(c.args);
        EXPECT_EQ(1, unknown.status);
        // The reason first (standard error), then the usage.
        EXPECT_EQ(0u, unknown.output.find(c.reason + "usage: ")) << unknown.output;
    }
}

TEST(DaemonTest, OptionsAfterOtherWordsAreRecognised) {
    DaemonRun run = runDaemon({"word", "-V"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.output.find("Voralis "));
}

TEST(DaemonTest, OrderlyRunStartsMessagingLogsTheBannerAndCleansUp) {
    DaemonRun run = runDaemon({});
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ("started\ncleanup\n", run.output);
    EXPECT_NE(std::string::npos, run.log.find("INFO [")) << run.log;
    EXPECT_NE(std::string::npos, run.log.find("Voralis 4.0.0.")) << run.log;
}

TEST(DaemonTest, UnknownDriverFailsTheStartWithoutCleanUp) {
    DaemonRun run = runDaemon({}, "", "BOGUS");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.output);
    EXPECT_NE(std::string::npos,
              run.log.find("VorGenericDaemon::initCommunicationLibrary() failed in tranzo::init(0, BOGUS, NULL, NULL)"))
        << run.log;
}

TEST(DaemonTest, FailedInitEndsWithoutCleanUp) {
    DaemonRun run = runDaemon({}, "fail-init");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("", run.output);
}

TEST(DaemonTest, ThrowingStartupCleansUpAndExitsOne) {
    DaemonRun run = runDaemon({}, "throw-startup");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("started\ncleanup\n", run.output);
}

TEST(DaemonTest, StartReportedFailedCleansUpAndExitsOne) {
    DaemonRun run = runDaemon({}, "fail-start");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("started\ncleanup\n", run.output);
}

TEST(DaemonTest, ThrowingCleanupIsReportedOnStandardError) {
    DaemonRun run = runDaemon({}, "throw-cleanup");
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("testd threw exception in cleanup.\n")) << run.output;
}

TEST(DaemonTest, ThrowingDestructorAfterThrowingCleanupExitsTwo) {
    DaemonRun run = runDaemon({}, "throw-delete");
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.output.find("testd threw exception in cleanup.\n"));
}

TEST(DaemonTest, HangUpIsLoggedAndTheDaemonGoesOn) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("logs"));
    ChildProcess daemon({TEST_DAEMON}, {{"KELO_HOME", dir.path()}, {"TEST_DAEMON_MODE", "wait"}}, dir.path(),
                        dir.file("out"));
    for (int i = 0; i < 500 && testing_util::readFile(dir.file("out")).find("started") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(0, kill(daemon.pid(), SIGHUP));
    std::string log;
    const std::string logFile = dir.file(std::string("logs/testd.") + vor::getHostName().c_str() + ".log");
    const std::string objects = "Counted objects alive in process " + std::to_string(daemon.pid()) + ": ";
    for (int i = 0; i < 500 && log.find(objects) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = testing_util::readFile(logFile);
    }
    EXPECT_NE(std::string::npos, log.find("VorGenericDaemon::handle_signal() Caught signal <1>")) << log;
    // The soak reads the process's live counted objects from this line.
    const size_t at = log.find(objects);
    ASSERT_NE(std::string::npos, at) << log;
    EXPECT_GE(std::atoll(log.c_str() + at + objects.size()), 0) << log;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(log[at + objects.size()]))) << log;
    EXPECT_EQ(-1, daemon.wait(100));  // still running
}

}  // namespace
