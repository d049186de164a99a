// The process utilities, with real child processes.
#include "ank/base/proc/procutil.h"
#include "ank/base/proc/proctable.h"
#include "ank/base/support/qrt_log.h"
#include "testing/RunInChild.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// Linux lists one entry per thread of the process in this directory. Names starting with a dot are
// the directory's own links and are skipped.
int procUtilTestThreadCount() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

// Reads until fread returns 0, so it comes back only once the writers have closed their end.
std::string readStream(FILE* stream) {
    std::string text;
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    return text;
}

TEST(CommandOutput, RunsWithoutAShellAndGivesTheExitCode) {
    // The code is the plain exit code, 4 for exit 4, not the shifted status that waitpid reports.
    // The last case shows that standard error arrives in the same stream as standard output.
    struct Case {
        const char* line;
        const char* output;
        int code;
    } cases[] = {
        {"echo hi", "hi\n", 0},
        {"sh -c \"exit 4\"", "", 4},
        {"echo \"a b\" c", "a b c\n", 0},
        {"echo '$HOME' $HOME", "'$HOME' $HOME\n", 0},  // no shell expands anything
        {"sh -c \"echo out; echo err >&2\"", "out\nerr\n", 0},
    };
    for (const Case& c : cases) {
        FILE* stream = procPopen_(c.line);
        ASSERT_NE(stream, nullptr) << c.line;
        EXPECT_EQ(readStream(stream), c.output) << c.line;
        EXPECT_EQ(procPclose_(stream), c.code) << c.line;
    }
    // A program that cannot be started is reported when it is opened, as a null stream, so there
    // is nothing to close. A command line of blanks ends the same way.
    EXPECT_EQ(procPopen_("/nonexistent/program x"), nullptr);
    EXPECT_EQ(qserrno, 75);
    EXPECT_EQ(procPopen_("   "), nullptr);
    EXPECT_EQ(qserrno, 75);
}

TEST(CommandOutput, WordsFollowTheWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"  a   b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"x\"\"y \"\"", {"xy", ""}},
    };
    for (const Case& c : cases) {
        char** words = splitCommandLine_(c.line);
        ASSERT_NE(words, nullptr);
        std::vector<std::string> got;
        // The array ends with a null pointer. The words are copied because freeCommandLine_
        // releases them.
        for (char** w = words; *w; ++w) got.push_back(*w);
        freeCommandLine_(words);
        EXPECT_EQ(got, c.words) << c.line;
    }
}

// Starts a child that the library keeps no record of, so the test must reap it itself. Only the
// process id is needed later, so the handle is closed here. A null argument just ends the list
// after the program name.
int startUnmanaged(const char* program, const char* argument) {
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    qrtProcess child{};
    EXPECT_EQ(procStart_(argv, nullptr, PROC_UNMANAGED, nullptr, &child), 0);
    close(child.processHandle);
    return child.processId;
}

TEST(Liveness, RunningExitedAndUnknownProcesses) {
    int running = startUnmanaged("sleep", "60");
    EXPECT_EQ(procCheckAlive_(running), 0);
    killSimpleProcess_(running);
    int status = 0;
    // That waitpid still gets the child shows that killSimpleProcess_ sends the signal without
    // reaping.
    ASSERT_EQ(waitpid(running, &status, 0), running);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    int exited = startUnmanaged("true", nullptr);
    bool gone = false;
    // Polls for up to 6000 * 10 ms, about a minute, since the exit time is not known. The waitpid
    // after it must fail, because procCheckAlive_ has already collected the exited child.
    for (int i = 0; i < 6000 && !gone; ++i) {
        gone = procCheckAlive_(exited) == -1;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(waitpid(exited, &status, WNOHANG), -1) << "the exited child was not reaped";
    EXPECT_EQ(procCheckAlive_(999999), -1);
    EXPECT_EQ(procCheckAlive_(1), 0);  // not ours, running
}

TEST(StartUp, InitWinEnvDoesItsWorkOnce) {
    // Run in a child because the work is done once per process, and an earlier call in the test
    // program would hide the first start.
    testing_util::runInChild([] {
        const int before = procUtilTestThreadCount();
        EXPECT_EQ(initWinEnv_(), 0);
        const int started = procUtilTestThreadCount();
        EXPECT_GT(started, before);  // the manager thread (a sanitizer may add its own)
        EXPECT_EQ(initWinEnv_(), 0);
        EXPECT_EQ(procUtilTestThreadCount(), started);
    });
}

// Both defaults are impossible results, as nice values run from -20 to 19 and no thread has an
// empty stack. A field that observe did not fill therefore fails the checks.
struct Seen {
    int nice = -100;
    size_t stack = 0;
};

void* observe(void* raw) {
    auto* seen = static_cast<Seen*>(raw);
    // On Linux the nice value belongs to the thread, so the thread's own id is asked for, not that
    // of the process.
    seen->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &seen->stack);
    pthread_attr_destroy(&attributes);
    return reinterpret_cast<void*>(11);
}

TEST(Threads, PairSetsStackAndPriorityBeforeTheFunctionRuns) {
    const int own = getpriority(PRIO_PROCESS, 0);
    Seen seen;
    // Raising the nice value needs no privilege. It goes up by 5 but is held at 19, the upper
    // limit: from 0 it becomes 5, from 16 it becomes 19. The stack is 1 MiB.
    thrdPair pair{own + 5 > 19 ? 19 : own + 5, 1 << 20};
    thrdIds ids{};
    ASSERT_EQ(thrdStart_(observe, &seen, nullptr, &pair, &ids), 0);
    EXPECT_GT(ids.id, 0);
    int code = 0;
    EXPECT_EQ(threadWait_(ids.handle, &code), ids.handle);
    EXPECT_EQ(code, 11);
    EXPECT_EQ(seen.nice, pair.priority);
    EXPECT_GE(seen.stack, size_t{1} << 20);

    // Without a pair the new thread takes over the caller's nice value. The first thread has been
    // waited for by then, so ids can be used again.
    Seen plain;
    ASSERT_EQ(thrdStart_(observe, &plain, nullptr, nullptr, &ids), 0);
    threadWait_(ids.handle, &code);
    EXPECT_EQ(plain.nice, own);

    EXPECT_EQ(thrdStart_(nullptr, nullptr, nullptr, nullptr, &ids), -1);
    EXPECT_EQ(qserrno, 3);
    // A zero handle returns 0, which is never a valid handle, and puts the error number where the
    // thread's result would go.
    EXPECT_EQ(threadWait_(0, &code), 0);
    EXPECT_EQ(code, 3);
}

TEST(Priorities, ProcessByIdAndByHandle) {
    char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
    qrtProcess child{};
    ASSERT_EQ(procStart_(argv, nullptr, PROC_UNMANAGED, nullptr, &child), 0);
    // What is set by id is read back by handle, and the other way round, so both must reach the
    // same process. The values only rise, from 12 to 15, because lowering a nice value needs
    // privilege.
    int priority = 12;
    EXPECT_EQ(procSetPriority_(child.processId, &priority), 0);
    priority = 0;
    EXPECT_EQ(procGetPriorityH_(child.processHandle, &priority), 0);
    EXPECT_EQ(priority, 12);
    priority = 15;
    EXPECT_EQ(procSetPriorityH_(child.processHandle, &priority), 0);
    EXPECT_EQ(procGetPriority_(child.processId, &priority), 0);
    EXPECT_EQ(priority, 15);
    // The priority calls return the error number itself, not -1 with qserrno.
    EXPECT_EQ(procGetPriority_(999999999, &priority), 86);
    EXPECT_EQ(procGetPriorityH_(-1, &priority), 86);
    kill(child.processId, SIGKILL);
    waitpid(child.processId, nullptr, 0);
    close(child.processHandle);
}

TEST(Inheritance, FlagsChangeInPlace) {
    // Opened with close-on-exec set, so the first call has a flag to remove. Each later call must
    // undo the one before, while the descriptor number stays the same.
    int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int same = fd;
    EXPECT_EQ(makeInheritable_(&same), 0);
    EXPECT_EQ(same, fd);
    EXPECT_FALSE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(makeNonInheritable_(&same), 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(sockToInheritable_(&same), 0);
    EXPECT_FALSE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(isSocket_(fd), 0);
    close(fd);
    // Nothing is opened between the close and the call, so the number no longer names a
    // descriptor.
    int closed = fd;
    EXPECT_EQ(makeInheritable_(&closed), -1);
    EXPECT_EQ(qserrno, 86);
}

TEST(SmallFunctions, PathsHomeAndWhatLinuxHasNot) {
    EXPECT_STREQ(toBackslashPath_("/a/b"), "\\a\\b");
    char text[] = "c/d/e";
    slashToBackslash_(text);
    EXPECT_STREQ(text, "c\\d\\e");
    // The home directory follows the environment at each call: once HOME is removed the answer is
    // null, not the earlier value.
    setenv("HOME", "/home/x", 1);
    EXPECT_STREQ(getHomeDir_(), "/home/x");
    unsetenv("HOME");
    EXPECT_EQ(getHomeDir_(), nullptr);
    EXPECT_EQ(procEnablePriv_(), 0);
    EXPECT_EQ(EnablePrivilege("SeDebugPrivilege"), 1);
    setenv("ANK_CONTAINER_ID", "c1", 1);
    setJobObjChildBreak("prefix");
    EXPECT_EQ(getZebDesktop(), nullptr);
    EXPECT_EQ(grantStationDesktopAccess_("someone"), 0);
    const char *first = nullptr, *second = nullptr;
    EXPECT_EQ(readSharedSection_(&first, &second), -1);
}

}  // namespace
