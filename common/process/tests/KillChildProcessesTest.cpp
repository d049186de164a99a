#include "common/process/KillChildProcesses.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_util::ChildProcess;
using testing_util::eventually;
using testing_util::processRuns;

std::vector<pid_t> waitForPids(const std::string& file, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream in(testing_util::fileExists(file) ? testing_util::readFile(file) : "");
        std::vector<pid_t> pids;
        pid_t pid;
        while (in >> pid) pids.push_back(pid);
        if (pids.size() >= count) return pids;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(KillChildProcessesTest, EndsATreeOfSleepProcessesButNotItsRoot) {
    testing_util::TempDir dir;
    const std::string pids = dir.file("pids");
    // Children, a grandchild, and a child that ignores SIGTERM and needs SIGKILL.
    // The root waits for them and then goes on running.
    const std::string script =
        "sleep 60 & echo $! >> " + pids + "\n" +
        "( sleep 60 & echo $! >> " + pids + "; wait ) & echo $! >> " + pids + "\n" +
        "( trap '' TERM; exec sleep 60 ) & echo $! >> " + pids + "\n" +
        "wait\nexec sleep 60\n";
    ChildProcess root({"/bin/sh", "-c", script});
    std::vector<pid_t> tree = waitForPids(pids, 4);
    ASSERT_EQ(4u, tree.size());
    for (pid_t pid : tree) ASSERT_TRUE(processRuns(pid)) << pid;

    EXPECT_EQ(0, killChildProcesses(root.pid()));

    for (pid_t pid : tree) EXPECT_TRUE(eventually([&] { return !processRuns(pid); })) << pid;
    EXPECT_TRUE(processRuns(root.pid()));
}

TEST(KillChildProcessesTest, ProcessWithoutChildrenAndNoProcess) {
    ChildProcess lone({"/bin/sleep", "60"});
    EXPECT_EQ(0, killChildProcesses(lone.pid()));
    EXPECT_TRUE(processRuns(lone.pid()));
    EXPECT_EQ(0, killChildProcesses(-1));
}

}  // namespace
