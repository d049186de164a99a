// One stack per stack folder: the folder lock itself, and two agents started
// on one folder, the second refused without touching the first's stack.
#include "solo/agent/tests/AgentStack.h"
#include "solo/agent/processes/LeftoverDaemons.h"
#include "solo/agent/support/StackFolderLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace agent_test;

TEST(StackFolderLockTest, OneHolderAtATimeNamedInTheFile) {
    TempDir folder;
    StackFolderLock first;
    ASSERT_EQ(StackFolderLock::Result::ACQUIRED, first.acquire(folder.path().c_str()));
    EXPECT_EQ(0, first.previousHolder()) << "a new file names nobody";
    EXPECT_EQ(std::to_string(getpid()) + "\n", readFile(folder.file("work/stack.lock")));

    // Two open files of one lock conflict even within one process.
    StackFolderLock second;
    EXPECT_EQ(StackFolderLock::Result::HELD, second.acquire(folder.path().c_str()));
    EXPECT_EQ(getpid(), second.holder());
    EXPECT_FALSE(second.held());

    first.release();
    EXPECT_EQ(StackFolderLock::Result::ACQUIRED, second.acquire(folder.path().c_str()));
    EXPECT_EQ(getpid(), second.previousHolder()) << "the holder that let go";
}

TEST(StackFolderLockTest, FolderThatCannotHoldTheLockFails) {
    TempDir folder;
    // "work" is a file here, so no lock file can be made under it.
    writeFile(folder.file("work"), "");
    StackFolderLock lock;
    EXPECT_EQ(StackFolderLock::Result::FAILED, lock.acquire(folder.path().c_str()));
    EXPECT_NE(0, lock.error());
    EXPECT_FALSE(lock.held());
}

class TwoAgentsTest : public AgentStackTest {};

TEST_F(TwoAgentsTest, SecondAgentOnTheFolderIsRefusedAndTouchesNothing) {
    std::string lum = standIn("lum");
    writeConf("LUM_ADMIN:7101:localhost:" + lum + "\nLUM_SDK:7102:localhost\n");
    startServingAgent({"-q", "-e"});
    const pid_t firstDirector = recordedPid(lum);
    const std::string lockBefore = readFile(home.file("work/stack.lock"));
    EXPECT_EQ(std::to_string(agent->pid()) + "\n", lockBefore);
    // The port takes connections before the agent's start-up lines are all written.
    ASSERT_TRUE(testing_util::eventually(
        [&] { return log().find("listens on port " + std::to_string(port) + ".\n") != std::string::npos; }))
        << log();
    const std::string logBefore = log();

    // The second agent, on another port so that only the folder stands in its way.
    const int otherPort = testing_util::freeLoopbackPort();
    const std::string otherConf = home.file("conf/other.conf");
    writeFile(otherConf, "AGENT:" + std::to_string(otherPort) + ":localhost:1:4:Linux64:1.0\nLUM_ADMIN:7101:localhost:" +
                             lum + "\nLUM_SDK:7102:localhost\n");
    const std::string secondOutput = home.file("second.out");
    ChildProcess second({LOCALAGENT, "-q", "-e", "-c", otherConf}, {{"KELO_HOME", home.path()}}, "", secondOutput);
    EXPECT_EQ(249, second.wait());
    const std::string said = readFile(secondOutput);
    EXPECT_NE(std::string::npos, said.find("The stack folder " + home.path() + " serves another stack: process " +
                                           std::to_string(agent->pid()) + " holds " + home.file("work/stack.lock")))
        << said;
    EXPECT_NE(std::string::npos, said.find(text(70069))) << said;

    // The first stack is as it was: the same director, the same lock and
    // log, and its agent serves.
    EXPECT_EQ(firstDirector, recordedPid(lum));
    EXPECT_TRUE(processRuns(firstDirector));
    EXPECT_EQ(lockBefore, readFile(home.file("work/stack.lock")));
    EXPECT_EQ(logBefore, log());
    EXPECT_EQ("Y", request(port, "start:C1:/bin/sleep 315"));
    EXPECT_EQ("Y", request(port, "kill:C1:"));
}

TEST_F(TwoAgentsTest, AgentThatDiedLeavesNoLockBehind) {
    writeConf("");
    startServingAgent({"-x", "-q", "-e"});
    const pid_t first = agent->pid();
    kill(first, SIGKILL);
    agent->wait();
    startServingAgent({"-x", "-q", "-e"});
    EXPECT_EQ(std::to_string(agent->pid()) + "\n", readFile(home.file("work/stack.lock")));
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait());
}

// A daemon of the folder that outlived its agent (the agent died and left
// the lock file naming it) is ended by the next agent on the folder before
// it starts its stack; a tool run from the folder's bin/ is left alone.
TEST_F(TwoAgentsTest, ANewAgentEndsTheDaemonsADeadAgentLeft) {
    writeConf("");
    const std::string daemon = home.file("bin/ork");
    const std::string tool = home.file("bin/vorping");
    ASSERT_EQ(0, ::symlink("/bin/sleep", daemon.c_str()));
    ASSERT_EQ(0, ::symlink("/bin/sleep", tool.c_str()));
    ChildProcess leftover({daemon, "300"}, {}, home.path(), home.file("leftover.out"));
    ChildProcess client({tool, "300"}, {}, home.path(), home.file("client.out"));
    // The agent that held the folder: a process that has ended.
    ChildProcess deadAgent({"/bin/true"}, {}, home.path(), home.file("dead.out"));
    ASSERT_EQ(0, deadAgent.wait());
    ::mkdir(home.file("work").c_str(), 0755);
    writeFile(home.file("work/stack.lock"), std::to_string(deadAgent.pid()) + "\n");
    ASSERT_EQ(std::to_string(deadAgent.pid()) + "\n", readFile(home.file("work/stack.lock")));
    ASSERT_TRUE(eventually([&] { return leftover_daemons::find(home.path().c_str()).size() == 1; }));

    startServingAgent({"-x", "-q", "-e"});
    EXPECT_TRUE(eventually([&] { return !processRuns(leftover.pid()); }));
    EXPECT_TRUE(processRuns(client.pid()));
    EXPECT_NE(std::string::npos, log().find("The agent " + std::to_string(deadAgent.pid()) +
                                            " that served the stack folder " + home.path() +
                                            " has ended; its daemon " + daemon + " (process " +
                                            std::to_string(leftover.pid()) + ") still ran and is ended."))
        << log();
    EXPECT_EQ("", request(port, "Internal_ShutDown"));
    EXPECT_EQ(0, agent->wait());
}

}  // namespace
