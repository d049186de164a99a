// Writes to a peer that went away fail with an error and raise no SIGPIPE,
// while SIGPIPE keeps the process's own disposition: a signal here would end
// the test program, whose SIGPIPE is left at its default. The driver leaves
// the disposition as it found it (a JVM's handler, in a Java client).
#include "messaging/aio/SigpipeBlocked.h"
#include "messaging/tests/DriverTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

using namespace drvtest;

namespace {

// SIGPIPE at its default for the test, the process's own disposition after.
class SigpipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ASSERT_EQ(0, sigaction(SIGPIPE, &fallback, &before_));
    }
    void TearDown() override { sigaction(SIGPIPE, &before_, nullptr); }

    static void (*currentHandler())(int) {
        struct sigaction now {};
        sigaction(SIGPIPE, nullptr, &now);
        return now.sa_handler;
    }

    struct sigaction before_ {};
};

bool pipePending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

TEST_F(SigpipeTest, AWriteInTheBlockedScopeFailsWithEpipeAndLeavesNoSignalNorMask) {
    int ends[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
    ::close(ends[1]);
    sigset_t maskBefore;
    ASSERT_EQ(0, pthread_sigmask(SIG_SETMASK, nullptr, &maskBefore));
    {
        const aio::SigpipeBlocked noSigpipe;
        errno = 0;
        EXPECT_EQ(-1, ::write(ends[0], "x", 1));
        EXPECT_EQ(EPIPE, errno);
    }
    EXPECT_FALSE(pipePending());
    sigset_t maskAfter;
    ASSERT_EQ(0, pthread_sigmask(SIG_SETMASK, nullptr, &maskAfter));
    EXPECT_EQ(sigismember(&maskBefore, SIGPIPE), sigismember(&maskAfter, SIGPIPE));
    ::close(ends[0]);
}

// A signal that was already waiting for the thread is the thread's, not the scope's: it stays.
TEST_F(SigpipeTest, ASignalPendingBeforeTheScopeStaysPending) {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t previous;
    ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &pipe, &previous));
    ASSERT_EQ(0, pthread_kill(pthread_self(), SIGPIPE));
    { const aio::SigpipeBlocked noSigpipe; }
    EXPECT_TRUE(pipePending());
    const timespec now{0, 0};
    EXPECT_EQ(SIGPIPE, sigtimedwait(&pipe, nullptr, &now));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TEST_F(SigpipeTest, TheDriverLeavesTheHandlerAloneAndItsSendsToAGonePeerFail) {
    tranzoTcpDrv::TcpDriver* driver = makeDriver(2, nullptr);
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(SIG_DFL, currentHandler());
    int peer = -1;
    tranzodrv::Channel* channel = connectToRawPeer(driver, peer);
    ASSERT_NE(nullptr, channel);
    ::close(peer);
    // The first sends may still reach the socket's buffer; the peer's reset fails a later one.
    RecordingHandler handler;
    const std::vector<char> data(4096, 'x');
    const char* buffers[] = {data.data()};
    size_t lengths[] = {data.size()};
    int32_t failure = 0;
    for (size_t sent = 1; failure == 0 && sent <= 100; ++sent) {
        const int32_t started = channel->send(1, buffers, lengths, &handler, 0, nullptr);
        if (started != 0) {
            failure = started;
            break;
        }
        ASSERT_TRUE(handler.waitFor(Event::SEND, sent));
        failure = handler.events(Event::SEND)[sent - 1].code;
    }
    EXPECT_NE(0, failure);
    EXPECT_EQ(SIG_DFL, currentHandler());
    channel->destroy();
    driver->destroy();
}

}  // namespace
