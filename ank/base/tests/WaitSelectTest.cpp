// Waits on many handles, the signal socket in the select, NTSelect,
// pairsocket and the PATH functions.
#include "ank/base/chan/ntselect.h"
#include "ank/base/sys/posixlayer.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"
#include "ank/base/proc/waitmany.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Events {
    std::vector<int> fds;
    explicit Events(size_t count) {
        for (size_t i = 0; i < count; ++i) fds.push_back(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    }
    ~Events() {
        for (int fd : fds) close(fd);
    }
    void set(size_t i) {
        uint64_t one = 1;
        ASSERT_EQ(write(fds[i], &one, sizeof one), 8);
    }
};

int waitSelectTestThreadCount() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}

TEST(WaitMany, FirstReadyHandleInArrayOrderForAnyCount) {
    Events small(65);
    ASSERT_GE(small.fds.back(), 0);
    small.set(64);
    EXPECT_EQ(WaitForMultipleObjects_(65, small.fds.data(), WAIT_INFINITE), 64);

    Events many(2000);
    ASSERT_GE(many.fds.back(), 0) << "descriptor limit too low";
    many.set(1777);
    many.set(1500);
    EXPECT_EQ(WaitForMultipleObjects_(2000, many.fds.data(), 5000), 1500);
}

TEST(WaitMany, TimeOutLeavesNoThreadAndClosedHandleFails) {
    Events events(200);
    const int before = waitSelectTestThreadCount();
    EXPECT_EQ(WaitForMultipleObjects_(200, events.fds.data(), 50), WAIT_TIMEOUT);
    EXPECT_EQ(waitSelectTestThreadCount(), before);

    int closed = eventfd(0, EFD_CLOEXEC);
    close(closed);
    std::vector<int> handles = {events.fds[0], closed};
    errno = 0;
    EXPECT_EQ(WaitForMultipleObjects_(2, handles.data(), 0), WAIT_FAILED);
    EXPECT_EQ(errno, EBADF);
}

void* returnSeven(void*) { return reinterpret_cast<void*>(7); }
void* throwFromThread(void*) { throw 1; }

TEST(StartThread, RunsTheFunctionAndAnEscapingExceptionEndsTheProcessWith127) {
    intptr_t thread = startThread_(returnSeven, 4096, nullptr);
    ASSERT_NE(thread, -1);
    void* result = nullptr;
    pthread_join(static_cast<pthread_t>(thread), &result);
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 7);
    // A child forked from a process whose earlier cases left threads running
    // may not start one under the thread checker: it runs the case afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            intptr_t t = startThread_(throwFromThread, 0, nullptr);
            pthread_join(static_cast<pthread_t>(t), nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(127), "");
}

TEST(AddrInfoPort, NumericPortAndNone) {
    addrinfo* list = nullptr;
    ASSERT_EQ(getAddrInfoPort_("127.0.0.1", 8123, AF_INET, SOCK_STREAM, 0, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_port), 8123);
    freeaddrinfo(list);
    ASSERT_EQ(getAddrInfoPort_("127.0.0.1", -1, AF_INET, SOCK_STREAM, 0, &list), 0);
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_port), 0);
    freeaddrinfo(list);
}

// ---- the signal socket ------------------------------------------------------------

std::vector<int> g_seen;
int recordSignal(int signal) {
    g_seen.push_back(signal);
    return 0;
}
int refuseSignal(int) { return 1; }

// Each case runs in a child: the signal socket is process-wide.
template <typename Body>
void inChild(Body body) {
    EXPECT_EXIT(
        {
            body();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SignalSocket, ThreeNullSetsWhileActiveFail) {
    inChild([] {
        timeval zero{0, 0};
        EXPECT_EQ(selectWithSignals_(0, nullptr, nullptr, nullptr, &zero), 0);  // inactive: a plain wait
        ASSERT_EQ(registerSignalHandler_(3, recordSignal), 1);
        errno = 5;
        EXPECT_EQ(selectWithSignals_(0, nullptr, nullptr, nullptr, &zero), -1);
        EXPECT_EQ(errno, 0);
        EXPECT_EQ(qserrno, 1006);
    });
}

TEST(SignalSocket, TwoPendingRecordsRunInOneWakeBesideAReadySocketAboveTheSystemSetSize) {
    inChild([] {
        ASSERT_EQ(registerSignalHandler_(3, recordSignal), 1);
        ASSERT_EQ(registerSignalHandler_(4, recordSignal), 1);
        int pair[2];
        ASSERT_EQ(pairsocket(AF_INET, SOCK_STREAM, 0, pair), 0);
        const int high = fcntl(pair[0], F_DUPFD_CLOEXEC, 1150);
        ASSERT_GE(high, 1150);
        ASSERT_EQ(write(pair[1], "x", 1), 1);
        ASSERT_EQ(raiseSignalSocket_(3), 1);
        ASSERT_EQ(raiseSignalSocket_(4), 1);
        qsFdSet readSet;
        qsFdZero_(&readSet);
        qsFdAdd_(high, &readSet);
        timeval wait{5, 0};
        EXPECT_EQ(selectWithSignals_(0, &readSet, nullptr, nullptr, &wait), 1);
        EXPECT_EQ(qserrno, 1000);
        EXPECT_EQ(errno, EINTR);
        EXPECT_EQ(g_seen, (std::vector<int>{3, 4}));
        ASSERT_EQ(readSet.fd_count, 1u);
        EXPECT_EQ(readSet.fd_array[0], high);
    });
}

TEST(SignalSocket, EleventhRegistrationIsRefusedAndTheTenStillRun) {
    inChild([] {
        for (int i = 0; i < 10; ++i) ASSERT_EQ(registerSignalHandler_(i % 2 ? 6 : 5, recordSignal), 1);
        EXPECT_EQ(registerSignalHandler_(5, recordSignal), 0);
        EXPECT_EQ(qserrno, 1004);
        ASSERT_EQ(raiseSignalSocket_(5), 1);
        ASSERT_EQ(raiseSignalSocket_(6), 1);
        qsFdSet readSet;
        qsFdZero_(&readSet);
        timeval wait{5, 0};
        EXPECT_EQ(selectWithSignals_(0, &readSet, nullptr, nullptr, &wait), 0);
        EXPECT_EQ(qserrno, 1000);
        EXPECT_EQ(g_seen.size(), 10u);
    });
}

TEST(SignalSocket, HandlerAnsweringNonZeroFailsTheSelect) {
    inChild([] {
        ASSERT_EQ(registerSignalHandler_(2, refuseSignal), 1);
        ASSERT_EQ(raiseSignalSocket_(2), 1);
        qsFdSet writeSet;
        qsFdZero_(&writeSet);
        timeval wait{5, 0};
        EXPECT_EQ(selectWithSignals_(0, nullptr, &writeSet, nullptr, &wait), -1);
        EXPECT_EQ(qserrno, 1007);
    });
}

TEST(SignalSocket, ClosedSocketsAreNeverWaitedOnAgain) {
    inChild([] {
        ASSERT_EQ(registerSignalHandler_(2, recordSignal), 1);
        closeSignalSockets_();
        timeval zero{0, 0};
        EXPECT_EQ(selectWithSignals_(0, nullptr, nullptr, nullptr, &zero), 0);
        EXPECT_EQ(raiseSignalSocket_(2), 0);
        EXPECT_EQ(qserrno, 1002);
    });
}

TEST(NTSelectTest, HandleJoinsTheWaitAndIsDroppedWhenNotReady) {
    int sockets[2], events[2];
    ASSERT_EQ(pairsocket(0, SOCK_STREAM, 0, sockets), 0);
    ASSERT_EQ(pipe(events), 0);
    ASSERT_EQ(write(sockets[1], "x", 1), 1);
    qsFdSet readSet;
    timeval zero{0, 0};

    // An empty handle set: as selectWithSignals_.
    HandleSet none{};
    qsFdZero_(&readSet);
    qsFdAdd_(sockets[0], &readSet);
    EXPECT_EQ(NTSelect(0, &none, nullptr, nullptr, &readSet, nullptr, nullptr, &zero), 1);
    EXPECT_EQ(none.count, 0u);

    // Not ready: removed from the set, the later one moves down.
    HandleSet handles{};
    handles.count = 2;
    handles.handles[0] = events[0];
    handles.handles[1] = 77;
    qsFdZero_(&readSet);
    qsFdAdd_(sockets[0], &readSet);
    EXPECT_EQ(NTSelect(0, &handles, nullptr, nullptr, &readSet, nullptr, nullptr, &zero), 1);
    ASSERT_EQ(handles.count, 1u);
    EXPECT_EQ(handles.handles[0], 77);

    // Ready: counted once more, and kept.
    ASSERT_EQ(write(events[1], "e", 1), 1);
    handles.count = 1;
    handles.handles[0] = events[0];
    qsFdZero_(&readSet);
    qsFdAdd_(sockets[0], &readSet);
    EXPECT_EQ(NTSelect(0, &handles, nullptr, nullptr, &readSet, nullptr, nullptr, &zero), 2);
    EXPECT_EQ(handles.count, 1u);
    for (int fd : {sockets[0], sockets[1], events[0], events[1]}) close(fd);
}

TEST(PairSocket, StreamOnlyAndCloseOnExec) {
    int pair[2] = {-1, -1};
    EXPECT_EQ(pairsocket(AF_INET, SOCK_DGRAM, 0, pair), -1);
    EXPECT_EQ(pair[0], -1);
    ASSERT_EQ(pairsocket(AF_INET, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(fcntl(pair[0], F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(pair[1], F_GETFD) & FD_CLOEXEC);
    ASSERT_EQ(write(pair[0], "ab", 2), 2);
    char got[2];
    EXPECT_EQ(read(pair[1], got, 2), 2);
    close(pair[0]);
    close(pair[1]);
}

// ---- small functions ------------------------------------------------------------------

TEST(PosixLayer, DuplicatesTimeCountsAndSlashes) {
    int copy = dupOsHandle_(1, 0);
    ASSERT_GT(copy, 0);
    EXPECT_TRUE(fcntl(copy, F_GETFD) & FD_CLOEXEC);
    int inherited = dupOsHandle_(1, 1);
    EXPECT_FALSE(fcntl(inherited, F_GETFD) & FD_CLOEXEC);
    close(copy);
    close(inherited);
    EXPECT_EQ(dupOsHandle_(-1, 0), 0);

    // 123.4567891 s in 100-ns units, above 32 bits.
    const uint64_t count = 1234567891ull;
    qrtTimeCount split{static_cast<uint32_t>(count), static_cast<uint32_t>(count >> 32)};
    double seconds = 0;
    fileTimeToSeconds_(&seconds, split);
    EXPECT_DOUBLE_EQ(seconds, 123.4567891);
    const uint64_t big = 0x2540BE400ull * 3 + 15;  // 3000 s and 1.5 us
    qrtTimeval32 tv{};
    largeIntToTimeval_(&tv, qrtTimeCount{static_cast<uint32_t>(big), static_cast<uint32_t>(big >> 32)});
    EXPECT_EQ(tv.tv_sec, 3000);
    EXPECT_EQ(tv.tv_usec, 1);

    char text[] = "a/b\\c/d";
    toBackslashes_(text);
    EXPECT_STREQ(text, "a\\b\\c\\d");
    toForwardSlashes_(text);
    EXPECT_STREQ(text, "a/b/c/d");
}

TEST(PathVariable, PrependMovesOrKeepsTheComponent) {
    struct Case {
        const char* path;  // null: unset
        const char* directory;
        int result;
        const char* after;
    } cases[] = {
        {"/a:/b", "/b/", 1, "/b:/a"},
        {"/a:/b:/c", "/b", 1, "/b:/a:/c"},
        {"/a:/b", "/a", 0, "/a:/b"},
        {"/a/:/b", "/a", 0, "/a/:/b"},
        {"/A:/b", "/a", 1, "/a:/A:/b"},  // names are case-sensitive
        {"/a:/bc", "/b", 1, "/b:/a:/bc"},
        {nullptr, "/b", 1, "/b"},  // never an empty component
    };
    const char* saved = std::getenv("PATH");
    std::string keep = saved ? saved : "";
    for (const Case& c : cases) {
        if (c.path)
            setenv("PATH", c.path, 1);
        else
            unsetenv("PATH");
        EXPECT_EQ(PrependPathIfNotAlreadyExists(c.directory), c.result) << c.directory << " in " << (c.path ? c.path : "(unset)");
        EXPECT_STREQ(std::getenv("PATH"), c.after);
    }
    setenv("PATH", keep.c_str(), 1);

    const char* value = "/x:/y/:/z";
    EXPECT_EQ(DoesPathComponentExist("/y", 2, value), value + 3);
    EXPECT_EQ(DoesPathComponentExist("/q", 2, value), nullptr);
    const char* component;
    size_t length;
    const char* next = nextPathComponent_(value + 3, &component, &length);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(next, value + 7);
    EXPECT_EQ(nextPathComponent_(next, &component, &length), nullptr);
}

}  // namespace
