// Ending one process: a running child is killed (and only it), a process
// that is gone or an id that names no single process gives -1.
#include "SDK/tools/vorexec/service/CommandProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// A child that waits to be killed; reaped by the test or by the destructor.
struct SleepingChild {
    SleepingChild() : pid(fork()) {
        if (pid == 0) {
            pause();
            _exit(0);
        }
    }
    ~SleepingChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int reap() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    pid_t pid;
};

TEST(CommandProcessTest, TerminateProcessKillsARunningProcess) {
    SleepingChild child;
    ASSERT_GT(child.pid, 0);
    const pid_t ended = child.pid;
    EXPECT_EQ(0, vorexec::terminateProcess(ended));
    const int status = child.reap();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGKILL, WTERMSIG(status));
    // Reaped, the id names no process any more.
    errno = 0;
    EXPECT_EQ(-1, vorexec::terminateProcess(ended));
    EXPECT_EQ(ESRCH, errno);
}

TEST(CommandProcessTest, TerminateProcessRefusesIdsOfNoSingleProcess) {
    for (pid_t pid : {pid_t(0), pid_t(-1), pid_t(-12345)}) {
        errno = 0;
        EXPECT_EQ(-1, vorexec::terminateProcess(pid)) << pid;
        EXPECT_EQ(ESRCH, errno) << pid;
    }
}

}  // namespace
