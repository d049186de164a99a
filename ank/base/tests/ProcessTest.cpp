// procStart_, the child table, reaping and the library's signals, with real
// child processes. Under ctest each case is a process of its own; the
// table is process-wide, so a case that leaves it changed for good (the
// child-exit signal ignored or handled, records that never end, the growth hook
// swapped) runs in a child of its own and the others can run after it.
#include "ank/base/proc/proctable_internal.h"
#include "ank/base/tests/ProcessWatch.h"
#include "testing/RunInChild.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace process_watch;

// Holds the words and the null-ended pointer array that procStart_ takes. The pointers are made
// only after all words are stored, since a growing vector would move them. A copy's pointers still
// refer to the words of the object it was copied from, so that object has to live as long as the
// copy is in use.
struct Argv {
    std::vector<std::string> words;
    std::vector<char*> pointers;
    Argv(std::initializer_list<std::string> list) : words(list) {
        for (auto& w : words) pointers.push_back(&w[0]);
        pointers.push_back(nullptr);
    }
    char* const* get() { return pointers.data(); }
};

// Ends only when every write end of the pipe is closed, so callers first close their own copy, or
// the read would wait forever.
std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

class ProcStart : public ::testing::Test {
protected:
    // Makes the process-wide table before each case. Cases that share one process must therefore
    // leave no records behind.
    void SetUp() override { ASSERT_EQ(procTableInit_(nullptr), 0); }

    // Starts a managed child and checks what a start fills in: the thread id equals the process
    // id, there is no thread handle, and the process handle lies above the three standard
    // descriptors. Returns -1 after a failed start, otherwise the id for waitFor.
    int start(Argv argv, int flags = 0, const qrtStartOptions* options = nullptr, char* const* env = nullptr) {
        qrtProcess child{};
        int rc = procStart_(argv.get(), env, flags, options, &child);
        EXPECT_EQ(rc, 0) << argv.words[0];
        if (rc != 0) return -1;
        EXPECT_EQ(child.threadId, child.processId);
        EXPECT_EQ(child.threadHandle, -1);
        EXPECT_GT(child.processHandle, 2);
        EXPECT_EQ(child.state, PROC_STATE_RUNNING);
        return child.processId;
    }

    int waitFor(int pid, int options = 0) {
        // Preset to a value no child here produces, so a status that was never written shows up in
        // the comparison.
        int status = -5;
        int got = procWaitChld_(pid, &status, nullptr, options);
        EXPECT_EQ(got, pid);
        return status;
    }
};

TEST_F(ProcStart, ExitStatusesAndEnvironments) {
    // An empty environment list means the same as none at all: the child inherits. A list with
    // entries replaces the whole environment. The given list has no PATH, and its case names
    // /bin/sh in full.
    setenv("ANKPROC_MARK", "inherited", 1);
    char* const none[] = {nullptr};
    char given0[] = "ANKPROC_MARK=given";
    char* const given[] = {given0, nullptr};
    struct Case {
        // Statuses are in the form waitpid uses, with the exit code in the second byte: exit 3
        // gives 3 << 8, or 768.
        Argv argv;
        char* const* env;
        int status;
    } cases[] = {
        {{"sh", "-c", "exit 3"}, nullptr, 3 << 8},
        {{"sh", "-c", "exit 255"}, nullptr, 255 << 8},
        {{"sh", "-c", "test \"$ANKPROC_MARK\" = inherited"}, none, 0},
        {{"sh", "-c", "test \"$ANKPROC_MARK\" = inherited"}, nullptr, 0},
        {{"/bin/sh", "-c", "test \"$ANKPROC_MARK\" = given"}, given, 0},
    };
    for (Case& c : cases) {
        int pid = start(c.argv, 0, nullptr, c.env);
        EXPECT_EQ(waitFor(pid), c.status) << c.argv.words[2];
    }
}

TEST_F(ProcStart, RoleEntryBecomesStandardOutputAndArgumentsArriveByteForByte) {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    // Roles and handles are matched by index. Here the write end has role 2, which makes it the
    // child's standard output.
    const int roles[] = {0, 2};
    const int handles[] = {out[0], out[1]};
    qrtStartOptions options{};
    options.handleCount = 2;
    options.roleBits = roles;
    options.handles = handles;
    options.priorityHint = -1;
    // Holds quotes, a backslash, a tab and a dollar sign. The child prints the argument and the
    // argument count, so |1 at the end proves that it was neither split nor expanded.
    const std::string tricky = "a \"b\" c\\\" \t$HOME";
    int pid = start({"sh", "-c", "printf '%s|%s' \"$1\" \"$#\"", "sh", tricky}, 0, &options);
    close(out[1]);
    EXPECT_EQ(readAll(out[0]), tricky + "|1");
    close(out[0]);
    EXPECT_EQ(waitFor(pid), 0);
}

TEST_F(ProcStart, WorkingDirectoryAndPriorityHint) {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const int roles[] = {2};
    const int handles[] = {out[1]};
    qrtStartOptions options{};
    options.handleCount = 1;
    options.roleBits = roles;
    options.handles = handles;
    options.priorityHint = 0;  // zero or more: the lowest priority
    options.workingDirectory = "/tmp";
    // Field 19 of the stat line is the nice value. The line is that of cut itself, which inherits
    // the value from the shell.
    int pid = start({"sh", "-c", "pwd; cut -d' ' -f19 /proc/self/stat"}, 0, &options);
    close(out[1]);
    EXPECT_EQ(readAll(out[0]), "/tmp\n19\n");
    close(out[0]);
    EXPECT_EQ(waitFor(pid), 0);
}

TEST_F(ProcStart, FailuresAndUnmanagedChildren) {
    qrtProcess child{};
    Argv missing{"/nonexistent/ankproc-program"};
    // Failures come back as the return value. A program or working directory that cannot be used
    // gives 75, and a missing or empty argument list gives 83.
    EXPECT_EQ(procStart_(missing.get(), nullptr, 0, nullptr, &child), 75);
    Argv empty{};
    EXPECT_EQ(procStart_(empty.get(), nullptr, 0, nullptr, &child), 83);
    EXPECT_EQ(procStart_(nullptr, nullptr, 0, nullptr, &child), 83);
    qrtStartOptions options{};
    options.workingDirectory = "/nonexistent/folder";
    Argv truth{"true"};
    EXPECT_EQ(procStart_(truth.get(), nullptr, 0, &options, &child), 75);

    int pid = start({"true"}, PROC_UNMANAGED);
    // An unmanaged child has no record: its state is -1 and waiting for any child finds nothing.
    // It stays with the caller, so the waitpid below must succeed.
    EXPECT_EQ(procStateOf_(pid), -1);
    int status = 0;
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, 0), -1);
    EXPECT_EQ(status, 1);  // the table is empty
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
}

TEST_F(ProcStart, SuspendedStartStopsBeforeExec) {
    int pid = start({"sh", "-c", "exit 6"}, PROC_SUSPENDED);
    // T is the state Linux shows for a stopped process. The record already exists, so a wait that
    // does not block reports 2, not yet ended. Only after SIGCONT does the shell run and exit with
    // 6.
    EXPECT_EQ(processState(pid), 'T');
    int status = 0;
    EXPECT_EQ(procWaitChld_(pid, &status, nullptr, PROC_WAIT_NOHANG), -1);
    EXPECT_EQ(status, 2);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(waitFor(pid), 6 << 8);
}

TEST_F(ProcStart, KilledByTheLibraryOrFromOutside) {
    int ours = start({"sleep", "60"});
    int theirs = start({"sleep", "60"});
    ASSERT_EQ(procTerminate_(ours), 0);
    ASSERT_EQ(kill(theirs, SIGTERM), 0);
    // A child ended through procTerminate_ reports the library's own status, while one killed from
    // outside keeps the usual signal status. The table must therefore remember which of the two
    // happened.
    EXPECT_EQ(waitFor(ours), PROC_KILLED_STATUS);
    int status = waitFor(theirs);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(ProcStart, WaitOptionsAndUsage) {
    // When the result is -1, the status tells why: 1 means no record matches, 2 means there is one
    // but it is still running.
    int status = 0;
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, PROC_WAIT_NOHANG), -1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(procWaitChld_(424242, &status, nullptr, 0), -1);
    EXPECT_EQ(status, 1);

    int sleeper = start({"sleep", "60"});
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, PROC_WAIT_NOHANG), -1);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(procWaitChld_(sleeper, &status, nullptr, PROC_WAIT_NOHANG), -1);
    EXPECT_EQ(status, 2);

    // A given id still running is waited for, with its usage.
    int busy = start({"sh", "-c", "i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done; exit 9"});
    // The loop of 20000 rounds makes the child use measurable time, so value[2] must be above
    // zero. The sleeper still runs meanwhile, which shows that waiting for one id does not pick up
    // another.
    qrtRusage usage;
    EXPECT_EQ(procWaitChld_(busy, &status, &usage, 0), busy);
    EXPECT_EQ(status, 9 << 8);
    EXPECT_GE(usage.value[0], 0.0);
    EXPECT_GE(usage.value[1], 0.0);
    EXPECT_GT(usage.value[2], 0.0);
    EXPECT_GE(usage.value[9], usage.value[2]);
    EXPECT_EQ(usage.value[3], -1.0);

    // The sleeper is ended and reaped so that the next case finds an empty table.
    ASSERT_EQ(procTerminate_(sleeper), 0);
    EXPECT_EQ(waitFor(sleeper), PROC_KILLED_STATUS);
}

TEST_F(ProcStart, HundredChildrenExitingAtOnceAreAllReaped) {
    // All children read the same pipe as standard input. The write end is closed on exec, so the
    // parent holds the only copy, and closing it releases them together. Since none can exit
    // earlier, 100 records exist at once, more than the table's first 32 slots.
    int gate[2];
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    const int roles[] = {1};
    const int handles[] = {gate[0]};
    qrtStartOptions options{};
    options.handleCount = 1;
    options.roleBits = roles;
    options.handles = handles;
    options.priorityHint = -1;
    std::map<int, int> expected;
    for (int i = 0; i < 100; ++i) {
        int pid = start({"sh", "-c", "read x; exit " + std::to_string(i)}, PROC_CALLER_PRIORITY, &options);
        ASSERT_GT(pid, 0);
        // Each child has its own exit code, so comparing the two maps shows that no status was
        // lost, repeated or given to the wrong child.
        expected[pid] = i << 8;
    }
    close(gate[1]);  // every child's read ends at once
    close(gate[0]);
    std::map<int, int> reaped;
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        int pid = procWaitChld_(0, &status, nullptr, 0);
        ASSERT_GT(pid, 0) << "status " << status;
        reaped[pid] = status;
    }
    EXPECT_EQ(reaped, expected);
    int status = 0;
    // With all 100 collected, even a blocking wait returns at once with status 1.
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, 0), -1);
    EXPECT_EQ(status, 1);
}

// Atomic because the handler may run on another thread than the one that checks them.
std::atomic<int> g_handled{0};
std::atomic<pid_t> g_handlerThread{0};
void onChild(int signal) {
    // The thread is stored before the signal, so whoever sees g_handled set can already read the
    // matching thread id.
    g_handlerThread = gettid();
    g_handled = signal;
}
void otherHandler(int) {}

TEST_F(ProcStart, SignalNumbersOutsideTheTableStoreNothing) {
    // Valid numbers end at 31: 32 and -1 return null and change nothing. Otherwise the call
    // returns the previous entry, so each pair of calls installs a value, proves it was stored and
    // restores the default.
    EXPECT_EQ(procSignal_(32, otherHandler), nullptr);
    EXPECT_EQ(procSignal_(-1, otherHandler), nullptr);
    EXPECT_EQ(procSignal_(QRT_SIGUSR1, otherHandler), PROC_SIG_DFL);
    EXPECT_EQ(procSignal_(QRT_SIGUSR1, PROC_SIG_DFL), otherHandler);
    EXPECT_EQ(procSignal_(31, PROC_SIG_IGN), PROC_SIG_DFL);
    EXPECT_EQ(procSignal_(31, PROC_SIG_DFL), PROC_SIG_IGN);
}

// A failed install is told apart from the default mark: a user without an
// account name (the signal pipe needs one) gets PROC_SIG_ERR, and the slot
// keeps its default mark.
TEST(ProcSignal, AFailedInstallIsNeitherTheDefaultMarkNorAHandler) {
    EXPECT_NE(PROC_SIG_ERR, PROC_SIG_DFL);
    EXPECT_NE(PROC_SIG_ERR, PROC_SIG_IGN);
    if (getuid() != 0) GTEST_SKIP() << "needs root to become a user without an account";
    // Flushed before the fork so that waiting output is not held by both processes.
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes name the step that went wrong.
        if (setuid(54321) != 0) _exit(2);
        if (procSignal_(QRT_SIGUSR2, otherHandler) != PROC_SIG_ERR) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// A process forked after the table was made has no manager thread of the
// parent's: its first child starts its own, so that child's end is seen and
// reaped, with its status; the parent's records are not the child's.
TEST_F(ProcStart, AProcessForkedAfterTheTableWasMadeReapsItsOwnChildren) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread checker refuses threads started after a multi-threaded fork";
#endif
    // Started before the fork so that the parent's table has a record, which the forked process
    // must not see as its own.
    const int parentsChild = start({"sleep", "5"});
    ASSERT_GT(parentsChild, 0);
    std::fflush(stdout);
    const pid_t forked = fork();
    ASSERT_GE(forked, 0);
    if (forked == 0) {
        // Exit codes name the step that went wrong.
        if (procStateOf_(parentsChild) != -1) _exit(2);
        qrtProcess child{};
        Argv argv{"sh", "-c", "exit 7"};
        if (procStart_(argv.get(), nullptr, 0, nullptr, &child) != 0) _exit(3);
        int status = -5;
        // Bounded: a child without a manager is never marked ended.
        for (int i = 0; i < 1000; ++i) {
            // Polled without blocking: 1000 tries at 10 ms give about ten seconds before exit code
            // 5.
            const int got = procWaitChld_(child.processId, &status, nullptr, PROC_WAIT_NOHANG);
            if (got == child.processId) _exit(status == 7 << 8 ? 0 : 4);
            usleep(10000);
        }
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(forked, waitpid(forked, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // The parent's own record and manager must be unaffected by the fork, so its child can still
    // be ended and reaped.
    EXPECT_EQ(0, procTerminate_(parentsChild));
    waitFor(parentsChild);
}

TEST_F(ProcStart, IgnoringChildSignalReapsNowAndLater) {
    testing_util::runInChild([&] {
        int first = start({"true"});
        int second = start({"true"});
        // Waits until a finished child is recorded, so that setting the signal to ignored has an
        // old record to clear. The child started afterwards covers the later half.
        ASSERT_TRUE(eventually([&] { return procStateOf_(first) == PROC_STATE_EXITED; }));
        EXPECT_EQ(procSignal_(QRT_SIGCHLD, PROC_SIG_IGN), PROC_SIG_DFL);
        int later = start({"true"});
        // Status 1 means that the table is empty, so all three records are gone without anyone
        // waiting for them.
        ASSERT_TRUE(eventually([&] {
            int status = 0;
            return procWaitChld_(0, &status, nullptr, PROC_WAIT_NOHANG) == -1 && status == 1;
        }));
        for (int pid : {first, second, later}) {
            EXPECT_EQ(processState(pid), 0) << pid << " left a zombie";
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
        }
    });
}

TEST_F(ProcStart, ChildSignalHandlerRunsAtOnceOrOnItsOwnThread) {
    testing_util::runInChild([&] {
        int exited = start({"true"});
        // Runs until killed: a read of standard input would end at once where
        // the test's input is empty, and its exit could then race the handler.
        int running = start({"sleep", "600"});
        ASSERT_TRUE(eventually([&] { return procStateOf_(exited) == PROC_STATE_EXITED; }));
        EXPECT_EQ(procSignal_(QRT_SIGCHLD, onChild), PROC_SIG_DFL);
        // A child had already ended when the handler was installed, so procSignal_ itself calls it
        // before returning, with no waiting needed here.
        EXPECT_EQ(g_handled.load(), QRT_SIGCHLD);
        EXPECT_EQ(g_handlerThread.load(), gettid());  // at once, on this thread

        // Reset before the kill, so the values seen next can only come from the second call.
        g_handled = 0;
        g_handlerThread = 0;
        kill(running, SIGKILL);
        ASSERT_TRUE(eventually([] { return g_handled.load() == QRT_SIGCHLD; }));
        EXPECT_NE(g_handlerThread.load(), gettid());
        int status = 0;
        // The handler only gives notice and reaps nothing: both ended children are still there to
        // be collected.
        EXPECT_GT(procWaitChld_(0, &status, nullptr, 0), 0);
        EXPECT_GT(procWaitChld_(0, &status, nullptr, 0), 0);
    });
}

TEST_F(ProcStart, JobStartsAndItsEndIsReportedByTheJobId) {
    qrtProcess child{};
    Argv argv{"sh", "-c", "sleep 0.2; exit 3"};
    qrtStartOptions options{};
    options.jobUserA = "someone";
    ASSERT_EQ(procStart_(argv.get(), nullptr, PROC_JOB, &options, &child), 0);
    // The job is known by the caller's process id, not the child's, and the same number is put
    // into the caller's environment as QRT_ID_UPG.
    EXPECT_EQ(child.jobId, getpid());
    EXPECT_GT(child.processId, 0);
    EXPECT_EQ(child.state, PROC_STATE_RUNNING | PROC_STATE_JOB);
    ASSERT_NE(std::getenv("QRT_ID_UPG"), nullptr);
    EXPECT_EQ(std::string(std::getenv("QRT_ID_UPG")), std::to_string(getpid()));
    int status = -5;
    // With PROC_WAIT_JOB_ID the first argument is the job id, and success is 0 where a plain wait
    // returns a process id.
    EXPECT_EQ(procWaitChld_(getpid(), &status, nullptr, PROC_WAIT_JOB_ID), 0);
    EXPECT_EQ(status, 3 << 8) << "the root's exit status is the job's";
}

// Acts like a reallocation that has run out of memory.
void* refuseToGrow(void*, size_t) { return nullptr; }

TEST_F(ProcStart, ChildTheTableCannotTakeIsReapedAndNeverWaitedForForever) {
    testing_util::runInChild([&] {
        // Fill the 32 first slots with records that never end.
        std::vector<int> never;
        for (int i = 0; i < 32; ++i) {
            // An eventfd with count 0 that nobody writes to never becomes readable, so its record
            // never ends. The ids count down from 2000000000, far above the process ids Linux
            // hands out, so they match no real child.
            never.push_back(eventfd(0, EFD_CLOEXEC));
            ASSERT_EQ(procAttachHandle_(2000000000 - i, never.back()), 0);
        }
        // Swapped in only after the slots are full, so the next start is the first to need growth.
        procTableRealloc_ = refuseToGrow;
        // The start itself still succeeds, as the program is already running. The wait must then
        // answer -1 with status 1, because blocking on a child without a record would never end.
        int pid = start({"sh", "-c", "exit 5"});
        int status = 0;
        EXPECT_EQ(procWaitChld_(pid, &status, nullptr, 0), -1);
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(eventually([&] { return processState(pid) == 0; })) << "left a zombie";
    });
}

TEST(ProcTable, AttachWatchesAProcessThatIsNotOurChild) {
    testing_util::runInChild([] {
        ASSERT_EQ(procTableInit_(nullptr), 0);
        EXPECT_EQ(procAttach_(999999999), 86);
        // The process attaches itself: it is certainly running and is not its own child, so its
        // state must come from watching it, not from waitpid.
        EXPECT_EQ(procAttach_(getpid()), 0);
        EXPECT_EQ(procStateOf_(getpid()), PROC_STATE_RUNNING);
    });
}

}  // namespace
