// vorexec end to end on a stack on loopback: the folder laid out by
// scripts/run.sh, the local agent starting the director, which starts the
// session manager, which has an instance manager start the test execution
// service of the application "vorexec4.0".
#include "GuardUsers.h"
#include "LocalStack.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

using cli_test::ToolResult;

const std::string SEPARATOR = "-----------------------------------------------------------\n";
const char USER[] = "vtest";
const char PASSWORD[] = "vtest-pw";

std::string profileText() {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Profile version="4.0">
  <Consumer applicationName="vorexec4.0" consumerId="/vorexec4.0" policy="R_Proportion"
            taskHighWaterMark="1.0" taskLowWaterMark="0.0" numOfPreloadedServices="1"
            applicationLingerTime="5" resourceBalanceInterval="5" sessionSchedulingInterval="500"/>
  <KELO version="4.0">
    <TEP startUpTimeout="120" blockHostOnTimeout="true" blockHostOnVersionMismatch="true">
      <osTypes>
        <osType name="Linux64"/>
      </osTypes>
    </TEP>
    <ORK resourceGroupName="ManagementHosts"/>
  </KELO>
  <SessionTypes>
    <Type name="DetachableSession" priority="1" recoverable="false"
          persistSessionHistory="none" persistTaskHistory="none"/>
    <Type name="UndetachableSession" priority="1" recoverable="false"
          persistSessionHistory="none" persistTaskHistory="none"/>
  </SessionTypes>
  <Service name="vorexecservice" default="true">
    <osTypes>
      <osType name="Linux64" startCmd=")") +
           TEST_SERVICE + R"(" workDir="${KELO_HOME}/work"/>
    </osTypes>
  </Service>
</Profile>
)";
}

class VorExecStackTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!stack.agentStarted()) return;
        EXPECT_EQ(0, stack.stopAgent()) << testing_util::readFile(stack.file("stop.out"));
        EXPECT_EQ(0, stack.waitAgent(60000)) << stack.agentOutput();
    }

    ToolResult vorexec(std::vector<std::string> args, bool logon = true, const std::string& input = "") {
        if (logon) args.insert(args.end(), {"-u", USER, "-x", PASSWORD});
        return cli_test::runTool(stack.file("bin/vorexec"), args, {{"KELO_HOME", stack.path()}}, input,
                                 stack.path(), 120000);
    }

    // The session id of the "Session ID: <id>" line at the start of the output.
    static std::string sessionIdOf(const std::string& out) {
        std::smatch found;
        const std::regex line("^Session ID: (\\S+)\n");
        return std::regex_search(out, found, line) ? found[1].str() : "";
    }

    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
};

TEST_F(VorExecStackTest, CommandLinesRunThroughTheExecutionApplication) {
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << testing_util::readFile(stack.file("layout.out"));
    testing_util::TempDir samples;
    std::ofstream(samples.file("vorexec4.0.xml")) << profileText();
    ASSERT_EQ(0, stack.addProfile(samples.file("vorexec4.0.xml"), stack.file("add.out")))
        << testing_util::readFile(stack.file("add.out"));
    ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), USER, PASSWORD, {"1=/vorexec4.0"}));
    ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();

    // run: one session, one task, its exit code.
    ToolResult r = vorexec({"run", "exit 3"});
    EXPECT_EQ(0, r.status) << r.err;
    std::string id = sessionIdOf(r.out);
    EXPECT_NE("", id) << r.out;
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Session ID: \\S+\n" + SEPARATOR +
                                                   "Task ID: \\S+\nExit code: 3\nTask completed.\n")))
        << r.out;
    EXPECT_EQ("", r.err);

    // The task's own environment, UTF-8 values unchanged.
    r = vorexec({"run", "-e", "A=1,V=\xc3\xa9", "test \"$V\" = \"\xc3\xa9\" && exit $((A + 4))"});
    EXPECT_NE(std::string::npos, r.out.find("Exit code: 5\n")) << r.out << r.err;

    // One session walked by create, send, fetch and close.
    r = vorexec({"create"});
    EXPECT_EQ(0, r.status) << r.err;
    id = sessionIdOf(r.out);
    ASSERT_NE("", id) << r.out;
    r = vorexec({"send", "-s", id, "exit 0"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Task ID: \\S+\n"))) << r.out;
    r = vorexec({"fetch", "-s", id, "-n", "1"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(SEPARATOR + "Task ID: \\S+\nExit code: 0\nTask completed.\n")))
        << r.out;
    // Nothing more has finished: fetch without waiting.
    r = vorexec({"fetch", "-s", id, "-n", "1", "-t", "0"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("No result was received. Session will remain open and task(s) will continue to run.\n", r.out);
    r = vorexec({"close", "-s", id});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("Session " + id + " closed.\n", r.out);
    // A closed session cannot be opened again: a visible failure.
    r = vorexec({"send", "-s", id, "exit 0"});
    EXPECT_NE(0, r.status);
    EXPECT_NE("", r.err);
    EXPECT_EQ("", r.out);

    // A task that outlives the fetch timeout.
    r = vorexec({"run", "-t", "1", "sleep 3"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE("", sessionIdOf(r.out)) << r.out;
    EXPECT_NE(std::string::npos,
              r.out.find("No result was received. Session will be closed and running task will be terminated.\n"))
        << r.out;
    EXPECT_EQ(std::string::npos, r.out.find(SEPARATOR)) << r.out;

    // A failed task: its type, code and message.
    r = vorexec({"run", "fail"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("Error type: FailureException\nError code: 7\nError message: asked to fail\n"))
        << r.out;

    // An unknown application: the client API's message and a failed run.
    r = vorexec({"run", "-a", "nosuchapp", "exit 0"});
    EXPECT_NE(0, r.status);
    EXPECT_NE("", r.err);
    EXPECT_EQ("", r.out);

    // No credential is built in: without -u and -x both are asked for.
    r = vorexec({"run", "exit 0"}, false, std::string(USER) + "\n" + PASSWORD + "\n");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Exit code: 0\n")) << r.out << r.err;
    // Without an answer the run fails.
    r = vorexec({"run", "exit 0"}, false, "");
    EXPECT_NE(0, r.status) << r.out;
}

}  // namespace
