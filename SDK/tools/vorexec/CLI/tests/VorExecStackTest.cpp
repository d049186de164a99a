// vorexec end to end on a stack on loopback: the folder laid out by
// scripts/run.sh, the local agent starting the director, which starts the
// session manager, which has an instance manager start vorexecservice for
// the sample application "vorexec4.0" that the layout placed.
#include "testing/GuardUsers.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/TempDir.h"
#include "CLI_R/common/tests/ToolRun.h"

#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace {

using cli_test::ToolResult;

const std::string SEPARATOR = "-----------------------------------------------------------\n";
const char USER[] = "vtest";
const char PASSWORD[] = "vtest-pw";


class VorExecStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << testing_util::readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    ToolResult vorexec(std::vector<std::string> args, bool logon = true, const std::string& input = "",
                       std::map<std::string, std::string> env = {}) {
        if (logon) args.insert(args.end(), {"-u", USER, "-x", PASSWORD});
        env["KELO_HOME"] = stack.path();
        return cli_test::runTool(stack.file("bin/vorexec"), args, env, input, stack.path(), 120000);
    }

    // The session id of the "Session ID: <id>" line at the start of the output.
    static std::string sessionIdOf(const std::string& out) {
        testing_util::RegexMatch found;
        const testing_util::Regex line("^Session ID: (\\S+)\n");
        return testing_util::regexSearch(out, found, line) ? found[1].str() : "";
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(VorExecStackTest, CommandLinesRunThroughTheExecutionApplication) {
    // The layout places the sample profile "vorexec4.0" with vorexecservice.
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << testing_util::readFile(stack.file("layout.out"));
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), USER, PASSWORD, {"1=/vorexec4.0"}));
    ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();

    // run: one session, one task; what the command wrote (its output to
    // standard output, its errors to standard error), and its exit code as
    // the run's own status.
    ToolResult r = vorexec({"run", "sh -c 'echo out1; echo err1 >&2; echo out2; exit 3'"});
    EXPECT_EQ(3, r.status) << r.err;
    std::string id = sessionIdOf(r.out);
    EXPECT_NE("", id) << r.out;
    EXPECT_TRUE(testing_util::regexMatch(r.out, testing_util::Regex("Session ID: \\S+\n" + SEPARATOR +
                                                   "Task ID: \\S+\nout1\nout2\nExit code: 3\nTask completed.\n")))
        << r.out;
    EXPECT_EQ("err1\n", r.err);
    // The session's log lies in the stack folder, one folder per service process.
    const std::string logs = stack.file("logs/vorexec/vorexecservice");
    std::string sessionLog;
    EXPECT_TRUE(testing_util::eventually([&] {
        glob_t found;
        if (glob((logs + "/*/*/" + id + ".log").c_str(), 0, nullptr, &found) != 0) return false;
        sessionLog = found.gl_pathv[0];
        globfree(&found);
        return true;
    })) << logs;
    EXPECT_NE(std::string::npos, testing_util::readFile(sessionLog).find("execution finished with exit code <3>."))
        << testing_util::readFile(sessionLog);

    // The task's own environment, UTF-8 values unchanged.
    r = vorexec({"run", "-e", "A=1,V=\xc3\xa9", "sh -c 'test \"$V\" = \"\xc3\xa9\" && exit $((A + 4))'"});
    EXPECT_NE(std::string::npos, r.out.find("Exit code: 5\n")) << r.out << r.err;
    EXPECT_EQ(5, r.status);
    // A command that succeeds, writing nothing: status 0, nothing on standard error.
    r = vorexec({"run", "true"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);

    // One session walked by create, send, fetch and close.
    r = vorexec({"create"});
    EXPECT_EQ(0, r.status) << r.err;
    id = sessionIdOf(r.out);
    ASSERT_NE("", id) << r.out;
    r = vorexec({"send", "-s", id, "sh -c 'echo fetched; echo warned >&2; exit 2'"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(testing_util::regexMatch(r.out, testing_util::Regex("Task ID: \\S+\n"))) << r.out;
    // fetch shows each command's output; the fetch itself succeeded.
    r = vorexec({"fetch", "-s", id, "-n", "1"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(testing_util::regexMatch(r.out, testing_util::Regex(SEPARATOR + "Task ID: \\S+\nfetched\nExit code: 2\nTask completed.\n")))
        << r.out;
    EXPECT_EQ("warned\n", r.err);
    // Nothing more has finished: fetch without waiting.
    r = vorexec({"fetch", "-s", id, "-n", "1", "-t", "0"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("No result was received. Session will remain open and task(s) will continue to run.\n", r.out);
    r = vorexec({"close", "-s", id});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("Session " + id + " closed.\n", r.out);
    // A closed session cannot be opened again: a visible failure.
    r = vorexec({"send", "-s", id, "true"});
    EXPECT_NE(0, r.status);
    EXPECT_NE("", r.err);
    EXPECT_EQ("", r.out);

    // A task that outlives the fetch timeout: no result, a failed run.
    r = vorexec({"run", "-t", "1", "sleep 3"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE("", sessionIdOf(r.out)) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("No result was received. Session will be closed and running task will be terminated.\n"))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find(SEPARATOR)) << r.out;

    // A failed task (no such program): its failure's type, code and message
    // instead of an exit code.
    r = vorexec({"run", "/nonexistent/program"});
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_TRUE(testing_util::regexSearch(
        r.out, testing_util::Regex(SEPARATOR + "Task ID: \\S+\nError type: \\S+\nError code: \\d+\nError message: .+\n$")))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Exit code")) << r.out;

    // An unknown application: the client API's message, once, and a failed run.
    r = vorexec({"run", "-a", "nosuchapp", "true"});
    EXPECT_NE(0, r.status);
    EXPECT_NE("", r.err);
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;
    EXPECT_EQ("", r.out);

    // A site's own default credential in the settings is used without -u
    // and -x, by the session's own connection or with -a.
    const std::map<std::string, std::string> siteDefault = {{"VOREXEC_DEFAULT_USER", USER},
                                                             {"VOREXEC_DEFAULT_PASSWORD", PASSWORD}};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"run", "sh -c 'exit 6'"},
          std::vector<std::string>{"run", "-a", "vorexec4.0", "sh -c 'exit 6'"}}) {
        r = vorexec(args, false, "", siteDefault);
        EXPECT_EQ(6, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.out.find("Exit code: 6\n")) << r.out << r.err;
    }

    // No credential is built in: without -u and -x and without a terminal
    // to ask on, the run fails instead of connecting.
    r = vorexec({"run", "true"}, false, "");
    EXPECT_NE(0, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Exit code")) << r.out;

    // On a terminal both are asked for, the password without echo.
    const std::string outFile = stack.file("prompted.out");
    const std::string program = stack.file("bin/vorexec");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        close(out);
        setenv("KELO_HOME", stack.path().c_str(), 1);
        execl(program.c_str(), program.c_str(), "run", "sh -c 'exit 4'", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string terminal;
    ASSERT_TRUE(cli_test::waitForTerminalText(master, terminal, "login: ", 60000)) << terminal;
    ASSERT_TRUE(testing_util::eventually([&] { return cli_test::readsStandardInput(pid); }, 60000));
    const std::string userLine = std::string(USER) + "\n";
    ASSERT_EQ(static_cast<ssize_t>(userLine.size()), write(master, userLine.data(), userLine.size()));
    ASSERT_TRUE(cli_test::waitForTerminalText(master, terminal, "password: ", 60000)) << terminal;
    ASSERT_TRUE(testing_util::eventually([&] { return cli_test::readsStandardInput(pid); }, 60000));
    const std::string passwordLine = std::string(PASSWORD) + "\n";
    ASSERT_EQ(static_cast<ssize_t>(passwordLine.size()), write(master, passwordLine.data(), passwordLine.size()));
    int status = -1;
    ASSERT_TRUE(testing_util::eventually(
        [&] {
            char chunk[1024];
            pollfd ready{master, POLLIN, 0};
            if (poll(&ready, 1, 50) == 1) {
                const ssize_t got = read(master, chunk, sizeof chunk);
                if (got > 0) terminal.append(chunk, static_cast<size_t>(got));
            }
            return waitpid(pid, &status, WNOHANG) == pid;
        },
        120000));
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status << terminal;
    EXPECT_NE(std::string::npos, terminal.find(std::string("login: ") + USER)) << terminal;
    EXPECT_EQ(std::string::npos, terminal.find(PASSWORD)) << terminal;
    EXPECT_NE(std::string::npos, testing_util::readFile(outFile).find("Exit code: 4\n"))
        << testing_util::readFile(outFile);
}

}  // namespace
