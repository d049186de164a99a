#include "testing/Eventually.h"
#include "common/process/ProcessExitWatch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

using tep::ProcessExit;
using tep::watchProcessExit;

namespace {

// A child that exits with status 3 once release (a pipe's end) is closed.
pid_t waitingChild(int& release) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // Holds no other child's release, so that closing one ends only its child.
        dup2(ends[0], 0);
        close_range(3, ~0U, 0);
        char byte;
        while (read(0, &byte, 1) > 0) {
        }
        _exit(3);
    }
    close(ends[0]);
    release = ends[1];
    return pid;
}

// Collects the child; its exit status, -1 when it is not there to collect.
int collect(pid_t pid, int options) {
    int status = 0;
    if (waitpid(pid, &status, options) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends the children a case leaves behind, also when it fails.
struct Children {
    std::vector<pid_t> pids;
    std::vector<int> releases;
    ~Children() {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (int release : releases) close(release);
    }
};

}  // namespace

TEST(ProcessExitWatchTest, TheEndIsSeenOnlyForTheChildThatEndedAndLeftForItsParentToCollect) {
    const struct Case {
        const char* what;
        bool killed;
        int status;
    } cases[] = {
        {"exits by itself", false, 3},
        {"killed", true, 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Children children;
        int endingRelease = -1;
        int stayingRelease = -1;
        const pid_t ending = waitingChild(endingRelease);
        const pid_t staying = waitingChild(stayingRelease);
        ASSERT_GT(ending, 0);
        ASSERT_GT(staying, 0);
        children.pids = {ending, staying};
        children.releases = {stayingRelease};
        const std::shared_ptr<const ProcessExit> ends = watchProcessExit(ending);
        const std::shared_ptr<const ProcessExit> stays = watchProcessExit(staying);
        ASSERT_TRUE(ends);
        ASSERT_TRUE(stays);
        EXPECT_FALSE(ends->ended);

        if (c.killed) {
            ASSERT_EQ(0, kill(ending, SIGKILL));
            children.releases.push_back(endingRelease);
        } else {
            close(endingRelease);
        }
        EXPECT_TRUE(testing_util::eventually([&] { return ends->ended.load(); }, 30000));
        // Seen, never before the end: the child is there to collect at once,
        // with its own status, and the watch has not taken it.
        EXPECT_EQ(c.status, collect(ending, WNOHANG));
        EXPECT_FALSE(stays->ended);
        EXPECT_EQ(-1, collect(staying, WNOHANG));
        children.pids = {staying};
    }
}

TEST(ProcessExitWatchTest, AProcessThatIsNotThereCannotBeWatched) {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(0, collect(pid, 0));
    EXPECT_FALSE(watchProcessExit(pid));
    EXPECT_FALSE(watchProcessExit(0));
    EXPECT_FALSE(watchProcessExit(-1));
}
