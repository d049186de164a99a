#include "common/process/CloseDescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// In a child: opens descriptors at `numbers`, closes all but `keep`, and
// exits 0 only when exactly the standard three and `keep` are left.
int closeInChild(const std::vector<int>& numbers, int keep) {
    const pid_t child = fork();
    if (child == 0) {
        for (int fd : numbers)
            if (dup2(STDERR_FILENO, fd) != fd) _exit(10);
        closeDescriptorsAbove2(keep);
        if (!isOpen(0) || !isOpen(1) || !isOpen(2)) _exit(11);
        if (keep >= 3 && !isOpen(keep)) _exit(12);
        for (int fd : numbers)
            if (fd != keep && isOpen(fd)) _exit(13);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CloseDescriptorsTest, ClosesEveryDescriptorAboveTheStandardThreeButTheOneKept) {
    struct Case {
        int keep;
        std::vector<int> open;
    };
    const Case cases[] = {
        {-1, {3, 4, 9, 1000}},    // none kept, one high above the rest
        {3, {3, 4, 5, 700}},      // the lowest kept
        {5, {3, 4, 5, 6, 800}},   // one kept in the middle
    };
    for (const Case& each : cases) EXPECT_EQ(closeInChild(each.open, each.keep), 0) << "keep " << each.keep;
}

}  // namespace
