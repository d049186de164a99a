#ifndef TESTING_RUNINCHILD_H
#define TESTING_RUNINCHILD_H

// For code that keeps process-wide state set once (a singleton made on
// first use, configuration read once): the case runs in a forked child,
// whose failed expectations make it exit 1, so it passes alone and in any
// order in one process.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace testing_util {

inline void runInChild(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        body();
        std::fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's expectations failed (see its output above)";
}

}  // namespace testing_util

#endif
