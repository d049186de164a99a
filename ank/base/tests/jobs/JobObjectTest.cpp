// Jobs as real process trees: a shell that starts two sleeps in a session
// of its own. Every case stops its job before it ends.
#include "ank/base/proc/jobobject.h"
#include "ank/base/tests/ProcessWatch.h"
#include "ank/base/proc/proctable.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace process_watch;

// Runs the job functions on a real process tree and checks their conversion helpers on fixed
// values. The fixture starts a detached shell, whose pid names the job in the calls, and lets a
// case begin only once three members are seen. Cases share root and reaped: one that waits for the
// shell itself must set reaped, or TearDown would signal and wait for it a second time. Members
// change state some time after a signal, so their states are polled with eventually. The plain
// JobObject cases need no job.
class Job : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(procTableInit_(nullptr), 0);
        char sh[] = "/bin/sh", dashC[] = "-c", script[] = "sleep 30 & sleep 30 & wait";
        char* const argv[] = {sh, dashC, script, nullptr};
        qrtProcess child{};
        ASSERT_EQ(procStart_(argv, nullptr, PROC_DETACHED, nullptr, &child), 0);
        root = child.processId;
        ASSERT_TRUE(eventually([&] { return members(root).size() == 3; })) << "the job never had three processes";
    }
    void TearDown() override {
        // root is still -1 when SetUp failed before the shell was started: there is nothing to
        // signal or to wait for.
        if (root <= 0) return;
        if (!reaped) {
            // A case that failed halfway may leave the job stopped: 15 resumes it, 7 ends it. The
            // wait then collects the shell, a child of this process that would stay a zombie until
            // then.
            killJobObject_(root, 15);
            killJobObject_(root, 7);
            int status = 0;
            procWaitChld_(root, &status, nullptr, 0);
        }
        EXPECT_TRUE(eventually([&] { return members(root).empty(); })) << "a member outlived the test";
    }
    bool allInState(char state) {
        auto ids = members(root);
        // The count matters: without it a job that had lost a member would pass on the state of
        // the others.
        return ids.size() == 3 &&
               std::all_of(ids.begin(), ids.end(), [&](int pid) { return processState(pid) == state; });
    }
    int root = -1;
    bool reaped = false;
};

TEST_F(Job, UsageOfThreeProcesses) {
    JobRusage usage;
    ASSERT_EQ(getJRusageForPid_(root, &usage), 1);
    EXPECT_EQ(usage.npids, 3);
    ASSERT_NE(usage.pidInfo, nullptr);
    // The order of the entries is not assumed, only that the shell is among them.
    EXPECT_TRUE(std::any_of(usage.pidInfo, usage.pidInfo + 3, [&](const PidInfo& p) { return p.pid == root; }));
    for (int i = 0; i < 3; ++i) {
        // A shell run with -c does no job control, so its background sleeps stay in the shell's
        // own group.
        EXPECT_EQ(usage.pidInfo[i].pgid, root);
        EXPECT_EQ(usage.pidInfo[i].ppid, 0);
        EXPECT_EQ(usage.pidInfo[i].jobid, 0);
    }
    ASSERT_EQ(usage.npgids, 1);
    EXPECT_EQ(usage.pgid[0], root);
    EXPECT_EQ(usage.nthreads, 3);
    EXPECT_GT(usage.mem, 0);
    EXPECT_GE(usage.swap, usage.mem);
    EXPECT_GE(usage.utime, 0);
    EXPECT_GE(usage.stime, 0);
    freeJobRusage_(&usage);
}

TEST_F(Job, JobWhoseProcessesAllEndedHasNoPidsButItsGroup) {
    // The object has to be opened while the shell lives: once the session is empty, opening by pid
    // gives null, as the end of this case checks.
    qrtJobObject* job = openJobObjectForPid_(root);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(killJobObject_(root, 7), 0);
    int status = 0;
    ASSERT_EQ(procWaitChld_(root, &status, nullptr, 0), root);
    reaped = true;
    ASSERT_TRUE(eventually([&] { return members(root).empty(); }));
    JobRusage usage;
    ASSERT_EQ(getJRusageForJobObject_(root, job, &usage), 1);
    EXPECT_EQ(usage.npids, 0);
    EXPECT_EQ(usage.pidInfo, nullptr);
    // The group is still listed with no process in it, so an empty job reports 0 pids but 1 group.
    ASSERT_EQ(usage.npgids, 1);
    EXPECT_EQ(usage.pgid[0], root);
    freeJobRusage_(&usage);
    closeJobObject_(job);
    EXPECT_EQ(openJobObjectForPid_(root), nullptr) << "no process of the session is left";
    EXPECT_EQ(getJRusageForPid_(root, &usage), 0);
}

TEST_F(Job, LibrarySignalsReachEveryMember) {
    // Signal 0 changes no member and tells whether there is a job: 0 here, -1 at the end of the
    // case.
    EXPECT_EQ(killJobObject_(root, 0), 0);
    EXPECT_EQ(killJobObject_(root, 9), 0) << "not supported: ignored";
    EXPECT_TRUE(eventually([&] { return allInState('S'); })) << "a member was stopped or ended";

    ASSERT_EQ(killJobObject_(root, 16), 0);
    EXPECT_TRUE(eventually([&] { return allInState('T'); }));
    ASSERT_EQ(killJobObject_(root, 16), 0);
    // Stops are not counted: one resume continues a job stopped twice.
    ASSERT_EQ(killJobObject_(root, 15), 0);
    EXPECT_TRUE(eventually([&] { return allInState('S'); }));
    // 17 stops the members as 16 does. They are left stopped, so the kill that follows has to end
    // stopped processes.
    ASSERT_EQ(killJobObject_(root, 17), 0);
    EXPECT_TRUE(eventually([&] { return allInState('T'); }));

    ASSERT_EQ(killJobObject_(root, 7), 0);
    int status = 0;
    ASSERT_EQ(procWaitChld_(root, &status, nullptr, 0), root);
    reaped = true;
    EXPECT_EQ(status, QRT_JOB_KILLED_CODE);
    // The code that the wait reports turns back into 7, the signal that was sent.
    EXPECT_EQ(exitCodeToStatus_(static_cast<unsigned>(status)), 7);
    EXPECT_TRUE(eventually([&] { return members(root).empty(); }));
    EXPECT_EQ(killJobObject_(root, 0), -1) << "no job left";
}

TEST(JobObject, ProcessWithoutAJob) {
    // This test program leads no session of its own.
    if (getsid(0) == getpid()) GTEST_SKIP() << "the test runs as a session leader";
    EXPECT_EQ(openJobObjectForPid_(getpid()), nullptr);
    EXPECT_EQ(killJobObject_(getpid(), 7), -1);
    EXPECT_EQ(killJobObject_(0, 0), -1);
    // A job object holds a session id. This process belongs to the session getsid(0) but leads
    // none, so an object made from its own pid does not contain it.
    qrtJobObject other{getsid(0)};
    EXPECT_EQ(isProcessInJob_(getpid(), &other), 1);
    qrtJobObject mine{getpid()};
    EXPECT_EQ(isProcessInJob_(getpid(), &mine), 0);
    EXPECT_EQ(getNumThreads_(0x7ffffff0), 0);
    EXPECT_GE(getNumThreads_(getpid()), 1);
}

TEST(JobObject, TimesRoundAtHalfASecond) {
    struct Case {
        timeval time;
        int seconds;
    } cases[] = {{{2, 500000}, 3}, {{2, 499900}, 2}, {{0, 0}, 0}, {{0, 999999}, 1}};
    // Half a second rounds up: 2.5 s gives 3, 2.4999 s gives 2 and 0.999999 s gives 1.
    for (const Case& c : cases) EXPECT_EQ(roundedSeconds_(&c.time), c.seconds) << c.time.tv_usec;
}

TEST(JobObject, ExitCodesBecomeWaitStatuses) {
    struct Case {
        unsigned code;
        int status;
    } cases[] = {{0xC0000005u, 10}, {3, 768}, {0x1000007u, 7}, {0xC000013Au, 6}, {0x80000003u, 11},
                 {0xC000008Du, 3}, {0xC0000093u, 3}, {0xC0000094u, 10}, {0xC0000096u, 5}, {0xC00002B5u, 3},
                 {0, 0}, {0x12345678u, 0x345678 << 8}};
    // An ordinary code moves up by eight bits, 3 to 768, and only its low 24 bits are kept:
    // 0x12345678 becomes 0x345678 << 8. The other codes give a bare signal number, and neighbours
    // can differ: 0xC0000093 gives 3, 0xC0000094 gives 10.
    for (const Case& c : cases) EXPECT_EQ(exitCodeToStatus_(c.code), c.status) << std::hex << c.code;
}

TEST(JobObject, FloatingAndIntegerUsage) {
    struct rusage in {};
    in.ru_utime = {2, 250000};
    in.ru_stime = {1, 5};
    in.ru_maxrss = 1000;
    in.ru_nivcsw = 9;
    qrtRusage floating;
    rusageToDoubles_(&in, &floating);
    EXPECT_DOUBLE_EQ(floating.value[0], 2.25);
    EXPECT_DOUBLE_EQ(floating.value[2], 1000);
    EXPECT_DOUBLE_EQ(floating.value[17], 9);
    // The record has 19 values and struct rusage fills 16 of them; these three have no source and
    // stay -1, unknown.
    for (int extra : {4, 12, 18}) EXPECT_EQ(floating.value[extra], -1);
    struct rusage back {};
    rusageFromDoubles_(&floating, &back);
    EXPECT_EQ(back.ru_utime.tv_sec, 2);
    EXPECT_EQ(back.ru_utime.tv_usec, 250000);
    EXPECT_EQ(back.ru_maxrss, 1000);
    EXPECT_EQ(back.ru_nivcsw, 9);
    // 3e9 and 1e12 are beyond a 32-bit int. Both come back as 2147483647, even where the field
    // itself is wider.
    floating.value[0] = 3e9;
    floating.value[2] = 1e12;
    rusageFromDoubles_(&floating, &back);
    EXPECT_EQ(back.ru_utime.tv_sec, 2147483647);
    EXPECT_EQ(back.ru_maxrss, 2147483647);
}

}  // namespace
