// The install command runner: exit codes, start failures, time-outs that
// end a whole process tree, and "install.log" copied into the log.
#include "testing/Eventually.h"
#include "testing/Regex.h"
#include "servers/repositoryService/keloDeployLib/tests/InstallFixture.h"
#include "servers/repositoryService/keloDeployLib/RunTask.h"

#include <chrono>
#include <signal.h>

namespace {

using deployment::RunTask;
using namespace install_test;

class RunTaskTest : public InstallFixture {
protected:
    std::string logFolder() const { return temp.file("kelodeploy." + std::to_string(::geteuid())); }
    testing_util::LogCollector runnerLog{"CLI.dpl.download.RunTask"};
};

bool processGone(pid_t pid) {
    // A killed process may linger as a zombie of its new parent for a moment.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    return stat.empty() || stat.find(") Z ") != std::string::npos;
}

TEST_F(RunTaskTest, ResultsAndExitCodes) {
    const struct {
        std::string command;
        int result;
        int exitCode;
        const char* logged;  // an ERROR line holding this, or null for none
    } cases[] = {
        {"sh -c \"exit 3\"", 0, 3, nullptr},
        {"true", 0, 0, nullptr},
        {"sh -c \"kill -9 $$\"", 0, 128 + SIGKILL, nullptr},
        {"no-such-program-anywhere arg", 2, 0, "The command no-such-program-anywhere arg cannot be started"},
        {"sh -c \"" + std::string(1100, 'x') + "\"", 2, 0, "longer than 1023 characters"},
        {"", 2, 0, "names no program"},
    };
    for (const auto& c : cases) {
        testing_util::LogCollector errors{"CLI.dpl.download.RunTask"};
        RunTask task;
        EXPECT_EQ(c.result, task.execBlock(c.command.c_str(), 0, true)) << c.command.substr(0, 40);
        EXPECT_EQ(c.exitCode, task.getExitCode()) << c.command.substr(0, 40);
        const std::vector<std::string> lines = errors.messagesAt("ERROR");
        if (!c.logged) {
            EXPECT_TRUE(lines.empty()) << c.command.substr(0, 40);
        } else {
            ASSERT_EQ(1u, lines.size()) << c.command.substr(0, 40);
            EXPECT_NE(std::string::npos, lines[0].find(c.logged)) << lines[0];
        }
    }
}

TEST_F(RunTaskTest, WordsSplitAtBlanksOutsideQuotesAndRunWithoutAShell) {
    const std::string folder = sources.file("work");
    ::mkdir(folder.c_str(), 0755);
    RunTask task;
    task.setWorkingDirectory(folder.c_str());
    // A shell would expand the variable and the wildcard; the program sees them as written.
    ASSERT_EQ(0, task.execBlock("sh -c \"printf %s, $0 $1 > out\" \"a  b\" $HOME*", 0, false));
    EXPECT_EQ(0, task.getExitCode());
    EXPECT_EQ("a,b,$HOME*,", readFile(folder + "/out"));
}

TEST_F(RunTaskTest, ATimeOutEndsTheChildAndEveryProcessItStarted) {
    const std::string folder = sources.file("work");
    ::mkdir(folder.c_str(), 0755);
    RunTask task;
    task.setWorkingDirectory(folder.c_str());
    const auto started = std::chrono::steady_clock::now();
    // The shell becomes the child's last program: a shell still waiting on it would see it
    // killed before the whole group goes and write its own notice into the output.
    ASSERT_EQ(1, task.execBlock("sh -c \"sleep 30 & echo $! > grandchild; exec sleep 30\"", 2, true));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(25));
    EXPECT_EQ(0, task.getExitCode());
    const pid_t grandchild = std::atoi(readFile(folder + "/grandchild").c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(testing_util::eventually([&] { return processGone(grandchild); }, 10000));
    EXPECT_TRUE(processGone(task.getProcessId()));
    const std::string output = readFile(task.getOutputFilePath().c_str());
    EXPECT_TRUE(testing_util::regexSearch(output, testing_util::Regex(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: Command started: sh -c )")))
        << output;
    EXPECT_NE(std::string::npos, output.find(": Timed out")) << output;
    EXPECT_EQ(std::string::npos, output.find('\n')) << "the runner's lines end without a line break";
}

TEST_F(RunTaskTest, TheLogFileGoesIntoTheLogWhenTheRunnerEnds) {
    std::string path;
    {
        RunTask task;
        ASSERT_EQ(0, task.execBlock("sh -c \"echo; echo from the child\"", 0, true));
        path = task.getOutputFilePath().c_str();
        EXPECT_EQ(logFolder() + "/install.log", path);
        EXPECT_TRUE(fileExists(path));
        struct stat info;
        ASSERT_EQ(0, ::stat(logFolder().c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 0777);
    }
    EXPECT_FALSE(fileExists(path));
    const std::string copied = copiedOutput();
    EXPECT_NE(std::string::npos, copied.find("Command started: sh -c")) << copied;
    EXPECT_NE(std::string::npos, copied.find("from the child")) << copied;
}

// A link planted at the log file's name, or a folder others may write, is never written through.
TEST_F(RunTaskTest, APlantedLinkIsNotFollowed) {
    const std::string victim = sources.file("victim");
    writeFile(victim, "untouched");
    ::mkdir(logFolder().c_str(), 0700);
    ASSERT_EQ(0, ::symlink(victim.c_str(), (logFolder() + "/install.log").c_str()));
    {
        RunTask task;
        EXPECT_EQ(0, task.execBlock("true", 0, true));
    }
    EXPECT_EQ("untouched", readFile(victim));

    ::unlink((logFolder() + "/install.log").c_str());
    ::chmod(logFolder().c_str(), 0777);
    RunTask task;
    EXPECT_EQ("", std::string(task.getOutputFilePath().c_str()));
    EXPECT_EQ(0, task.execBlock("true", 0, true));
}

}  // namespace
