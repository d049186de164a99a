#include "solo/agent/listener/PeerFilter.h"
#include "solo/agent/processes/ProcessInfoContainer.h"
#include "testing/Eventually.h"
#include "solo/agent/processes/ProcessManager.h"
#include "testing/TempDir.h"

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <string>
#include <unistd.h>

namespace {

using testing_util::eventually;
using testing_util::fileExists;
using testing_util::TempDir;

ProcessOptions options(std::vector<ACE_CString> argv, SpawnMode mode = SpawnMode::Detached,
                       const std::string& dir = "") {
    ProcessOptions o;
    o.argv = std::move(argv);
    o.mode = mode;
    o.workDirectory = dir.c_str();
    return o;
}

std::string link(const std::string& path) {
    char buffer[4096];
    ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? "" : std::string(buffer, static_cast<size_t>(n));
}

// The process's state letter from /proc, or '-' when there is no such process.
char stateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return '-';
    const std::string::size_type close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '-' : line[close + 2];
}

bool ended(pid_t pid) { return stateOf(pid) == '-' || stateOf(pid) == 'Z'; }

// Whether pid is still this process's child to collect (alive or a zombie).
bool stillOurChild(pid_t pid) {
    siginfo_t info = {};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

pid_t readPid(const std::string& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

TEST(ProcessManagerTest, DetachedChildRunsInItsOwnSessionAndFolderWithOnlyStandardDescriptors) {
    TempDir dir;
    // A descriptor the test leaves inheritable must not reach the child.
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options({"/bin/sleep", "30"}, SpawnMode::Detached, dir.path()));
    close(leaked);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(manager->isRunning(pid));
    EXPECT_EQ(pid, getsid(pid));
    EXPECT_EQ(dir.path(), link("/proc/" + std::to_string(pid) + "/cwd"));
    EXPECT_EQ("/dev/null", link("/proc/" + std::to_string(pid) + "/fd/1"));
    EXPECT_EQ("", link("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(leaked)));
    EXPECT_EQ(0, manager->terminate(pid));
    EXPECT_FALSE(manager->isRunning(pid));
    EXPECT_EQ(-1, manager->terminate(pid)) << "an ended process is not signalled again";
    manager->remove(pid);
}

TEST(ProcessManagerTest, AttachedChildSharesTheAgentsSession) {
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options({"sleep", "30"}, SpawnMode::Attached));
    ASSERT_GT(pid, 0) << "a bare name is searched in PATH";
    EXPECT_EQ(getsid(0), getsid(pid));
    EXPECT_EQ(0, manager->terminate(pid));
    manager->remove(pid);
}

TEST(ProcessManagerTest, TerminateEscalatesToKillForAChildThatIgnoresTerm) {
    TempDir dir;
    const std::string trapped = dir.file("trapped");
    ProcessManager* manager = ProcessManager::instance();
    // The shell traps TERM, says so, and waits; only SIGKILL ends it.
    pid_t pid = manager->spawn(options(
        {"/bin/sh", "-c", "trap '' TERM; : > \"$0\"; while :; do sleep 0.1; done", trapped.c_str()}));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(eventually([&] { return fileExists(trapped); }));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(0, manager->terminate(pid));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_FALSE(manager->isRunning(pid));
    manager->remove(pid);
}

TEST(ProcessManagerTest, FinishedChildrenAreReapedWithTheirStatus) {
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = manager->spawn(options({"/bin/sh", "-c", "exit 3"}));
    ASSERT_GT(pid, 0);
    int status = -1;
    pid_t reaped = 0;
    ASSERT_TRUE(eventually([&] { return (reaped = manager->reapFinished(status)) == pid; }));
    EXPECT_EQ(3, status);
    EXPECT_FALSE(stillOurChild(pid)) << "a child whose group is empty is reaped at once";
    EXPECT_FALSE(manager->isRunning(pid));
    EXPECT_EQ(-1, manager->terminate(pid));
    manager->remove(pid);
}

// A container whose process ended leaving a member of its group running: the
// process stays a zombie, holding its id, until the group is done with, so
// that the group kill cannot reach an unrelated group that took the id.
class EndedLeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string memberFile = dir.file("member");
        pid = manager->spawn(options({"/bin/sh", "-c", "sleep 30 & echo $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"",
                                      memberFile.c_str()}));
        ASSERT_GT(pid, 0);
        int status = -1;
        ASSERT_TRUE(eventually([&] { return manager->reapFinished(status) == pid; }));
        EXPECT_EQ(0, status);
        ASSERT_TRUE(eventually([&] { return fileExists(memberFile); }));
        member = readPid(memberFile);
        ASSERT_GT(member, 0);
        ASSERT_EQ(pid, getpgid(member));
    }
    void TearDown() override {
        if (member > 0 && !ended(member)) kill(member, SIGKILL);
        manager->remove(pid);
    }
    TempDir dir;
    ProcessManager* manager = ProcessManager::instance();
    pid_t pid = -1;
    pid_t member = -1;
};

TEST_F(EndedLeaderTest, KeepsItsIdUntilTheGroupKillIsDone) {
    EXPECT_EQ('Z', stateOf(pid)) << "reported ended, but not reaped while its group has a live member";
    EXPECT_FALSE(manager->isRunning(pid));
    EXPECT_EQ(0, manager->exitStatusOf(pid));
    EXPECT_EQ(-1, manager->terminateTree(pid)) << "it was not running";
    EXPECT_TRUE(ended(member)) << "the group kill reached the member";
    EXPECT_FALSE(stillOurChild(pid)) << "reaped once the group kill was done";
}

TEST_F(EndedLeaderTest, IsReapedOnceItsGroupIsEmpty) {
    kill(member, SIGKILL);
    ASSERT_TRUE(eventually([&] { return ended(member); }));
    int status = -1;
    ASSERT_TRUE(eventually([&] {
        manager->reapFinished(status);
        return !stillOurChild(pid);
    }));
    EXPECT_EQ(0, manager->exitStatusOf(pid)) << "its status is kept until it is forgotten";
    EXPECT_EQ(-1, manager->terminateTree(pid)) << "a reaped child's group is never signalled";
}

TEST_F(EndedLeaderTest, IsReapedWhenForgotten) {
    EXPECT_TRUE(stillOurChild(pid));
    manager->remove(pid);
    EXPECT_FALSE(stillOurChild(pid));
}

TEST(ProcessManagerTest, MissingProgramIsNotStarted) {
    EXPECT_EQ(-1, ProcessManager::instance()->spawn(options({"/no/such/program"})));
    EXPECT_EQ(-1, ProcessManager::instance()->spawn(options({"no-such-program-in-path"})));
    EXPECT_EQ(-1, ProcessManager::instance()->spawn(options({})));
}

TEST(ProcessRegistryTest, FirstRecordOfAnIdStays) {
    ProcessInfoContainer* registry = ProcessInfoContainer::instance();
    registry->addProcessInfo("dup", 111111);
    registry->addProcessInfo("dup", 222222);
    EXPECT_EQ(111111, registry->getPid("dup"));
    ASSERT_NE(nullptr, registry->getProcessContainer("dup"));
    registry->removeProcessInfo("dup");
    EXPECT_EQ(-1, registry->getPid("dup"));
    EXPECT_EQ(nullptr, registry->getProcessContainer("dup"));
    registry->removeProcessInfo("never-added");
    EXPECT_FALSE(registry->contains("never-added"));
}

TEST(PeerFilterTest, LoopbackOnlyWhenEveryHostIsThisOne) {
    RudResourceConf::HostTable hosts;
    RudHostInfo local;
    local.setHost("localhost");
    hosts["localhost"] = local;
    PeerFilter filter;
    filter.build(hosts);
    EXPECT_TRUE(filter.loopbackOnly());

    RudHostInfo remote;
    remote.setHost("10.1.2.3");
    hosts["10.1.2.3"] = remote;
    filter.build(hosts);
    EXPECT_FALSE(filter.loopbackOnly());
    EXPECT_TRUE(filter.allows(ACE_INET_Addr(static_cast<u_short>(5000), "10.1.2.3", AF_INET)));
    EXPECT_TRUE(filter.allows(ACE_INET_Addr(static_cast<u_short>(5000), "127.0.0.1", AF_INET)));
    EXPECT_FALSE(filter.allows(ACE_INET_Addr(static_cast<u_short>(5000), "10.9.9.9", AF_INET)));
}

}  // namespace
