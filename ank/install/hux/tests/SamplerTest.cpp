// The process resource sampler against real processes and, for the start
// time, a fixture /proc.
#include "ank/install/hux/procwatch.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using testing_util::TempDir;
using testing_util::writeFile;

namespace {

// A forked child running body until killed.
class Child {
public:
    explicit Child(void (*body)()) {
        pid_ = fork();
        if (pid_ == 0) {
            body();
            _exit(0);
        }
    }
    ~Child() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

void sleepForever() {
    for (;;) pause();
}

void spinTwoThreads() {
    std::atomic<bool> stop{false};
    auto spin = [&stop] {
        volatile unsigned long n = 0;
        while (!stop) ++n;
    };
    std::thread a(spin), b(spin);
    a.join();
    b.join();
}

void settle(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(ProcSampler, SleepingChildUsesNoProcessor) {
    Child child(sleepForever);
    ProcSampler sampler;
    sampler.procInit();
    float kb = -1, percent = -1;
    ASSERT_EQ(0, sampler.tablesGrow(child.pid(), &kb, &percent));
    EXPECT_GT(kb, 0.0f);
    EXPECT_EQ(0.0f, percent);  // the first measurement has no previous one
    EXPECT_EQ(child.pid(), sampler.lastRecord().pid);
    EXPECT_FALSE(sampler.lastRecord().userName.empty());
    settle(300);
    sampler.tablesGrow(child.pid(), &kb, &percent);
    EXPECT_LT(percent, 5.0f);
}

// Two busy threads are about two processors' worth before the cap. How much
// of it the child gets depends on the machine's load, so a real child only
// shows that busy time is measured and never shown above 100; the cap
// itself is shown exactly in the fixture /proc below.
TEST(ProcSampler, ABusyChildIsMeasuredAndNeverAboveOneHundred) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "needs two processors";
    Child child(spinTwoThreads);
    ProcSampler sampler;
    sampler.procInit();
    float kb = 0, percent = 0, highest = 0;
    sampler.tablesGrow(child.pid(), &kb, &percent);
    for (int i = 0; i < 10 && highest < 100.0f; ++i) {
        settle(1000);
        sampler.tablesGrow(child.pid(), &kb, &percent);
        EXPECT_LE(percent, 100.0f);
        highest = std::max(highest, percent);
    }
    EXPECT_GT(highest, 0.0f);
    EXPECT_EQ(3.0f, sampler.lastRecord().threadCount);
}

TEST(ProcSampler, EndedOrZeroProcessGivesZero) {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    ProcSampler sampler;
    sampler.procInit();
    for (pid_t wanted : {pid, pid_t(0)}) {
        float kb = -1, percent = -1;
        EXPECT_EQ(0, sampler.tablesGrow(wanted, &kb, &percent));
        EXPECT_EQ(0.0f, kb);
        EXPECT_EQ(0.0f, percent);
    }
}

// In a fixture /proc: more than a processor's worth is capped at 100, and
// the same id and name with another start time is a new process, whose
// first measurement gives 0.
TEST(ProcSampler, ReusedProcessIdStartsOver) {
    TempDir proc;
    mkdir((proc.path() + "/4242").c_str(), 0755);
    writeFile(proc.file("meminfo"), "MemTotal:       16000000 kB\n");
    writeFile(proc.file("uptime"), "5000.00 100.00\n");
    writeFile(proc.file("4242/status"), "Name:\tjava\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\nVmSize:\t  500000 kB\n"
                                        "VmRSS:\t  153600 kB\nThreads:\t12\n");
    auto stat = [&](long cpuTicks, long start) {
        writeFile(proc.file("4242/stat"), "4242 (java lang) S 1 4242 4242 0 -1 4194304 1 0 0 0 " +
                                              std::to_string(cpuTicks) + " 0 0 0 20 0 12 0 " + std::to_string(start) +
                                              " 512000000 38400 18446744073709551615\n");
    };
    ProcSampler sampler(proc.path());
    sampler.procInit();
    float kb = 0, percent = 0;
    stat(0, 1000);
    sampler.tablesGrow(4242, &kb, &percent);
    EXPECT_EQ(153600.0f, kb);
    EXPECT_EQ(0.0f, percent);
    EXPECT_EQ("java lang", sampler.lastRecord().instanceName);
    EXPECT_EQ("root", sampler.lastRecord().userName);
    EXPECT_NEAR(0.96, sampler.lastRecord().memPercent, 0.01);

    stat(100000, 1000);  // the same process, much processor time later
    sampler.tablesGrow(4242, &kb, &percent);
    EXPECT_EQ(100.0f, percent);

    stat(200000, 2000);  // another start time: no previous measurement
    sampler.tablesGrow(4242, &kb, &percent);
    EXPECT_EQ(0.0f, percent);
}

}  // namespace
