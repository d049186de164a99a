#ifndef TESTING_RUNINCHILD_H
#define TESTING_RUNINCHILD_H

// For code that keeps process-wide state set once (a singleton made on
// first use, configuration read once): the case runs in a child process,
// whose failed expectations make it exit 1, so it passes alone and in any
// order in one process.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace testing_util {

// The threads of this process (1 when it has no other).
inline int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') ++count;
        closedir(tasks);
    }
    return count;
}

// The case in a child that is the test program run again for this case
// alone, up to here (GoogleTest's "threadsafe" death-test style): it holds
// nothing that earlier cases of this process set up (a library loaded once,
// a table filled on first use), which a forked child would inherit.
// The child makes again what the case made before this point and ends
// without its destructors: its temporary folders go under one that is
// removed here. A body may end the child itself (std::exit, to run what the
// process does at its exit); the child's standard error must then hold the
// given pattern.
inline void runInFreshChild(const std::function<void()>& body, const std::string& stderrPattern = "") {
    std::fflush(stdout);
    std::fflush(stderr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* outer = std::getenv("TMPDIR");
    const std::string saved = outer ? outer : "";
    std::string childTemp = (saved.empty() ? std::string("/tmp") : saved) + "/kelo-child-XXXXXX";
    if (!mkdtemp(&childTemp[0])) childTemp.clear();
    if (!childTemp.empty()) setenv("TMPDIR", childTemp.c_str(), 1);
    EXPECT_EXIT(
        {
            body();
            std::fflush(stdout);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), stderrPattern)
        << "the child's expectations failed (see its output above)";
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);
    std::error_code ignored;
    if (!childTemp.empty()) std::filesystem::remove_all(childTemp, ignored);
}

inline void runInChild(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (threadCount() > 1) {
        // A fork while another thread holds a lock (the allocator's, the
        // logging library's) leaves the child waiting on it for ever.
        runInFreshChild(body);
        return;
    }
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
