// The internal links' dead-peer bound: the setting's text, the probes that
// hold a link to it, and the options as a connected socket pair reads them.
#include "messaging/core/DeadPeerTimeout.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/InternalLinks.h"
#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Gives -1 when the option can't be read, which differs from each literal value the tests below
// expect, so a failed read can't pass for a setting.
int intOption(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof(value);
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

// Two ends of a TCP connection on the loopback address, closed when it goes.
struct SocketPair {
    int listener = -1, client = -1, server = -1;
    // Each early return leaves the ends not yet opened at -1. Since server is set last, server >=
    // 0 means that every step before it worked.
    SocketPair() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is still 0 here, so the kernel picks a free one; getsockname then writes it
        // into address, which connect uses below.
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        client = ::socket(AF_INET, SOCK_STREAM, 0);
        // The listen backlog completes the connection, so one thread can connect first and accept
        // afterwards without blocking itself.
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return;
        server = ::accept(listener, nullptr, nullptr);
    }
    ~SocketPair() {
        for (int fd : {listener, client, server})
            if (fd >= 0) ::close(fd);
    }
};

TEST(DeadPeerTimeoutTest, TheSettingGivesWholeSecondsFromTwoElseFifteen) {
    // Text outside 2 to 32767 falls back to 15 and isn't clamped to the nearest limit: "1" gives
    // 15, not 2, and "32768" gives 15, not 32767. Trailing characters, even one space, reject the
    // whole text.
    const struct {
        const char* text;
        int seconds;
    } cases[] = {
        {nullptr, 15}, {"", 15},     {"15", 15},    {"2", 2},      {"60", 60},     {"32767", 32767},
        {"1", 15},     {"0", 15},    {"-5", 15},    {"32768", 15}, {"10s", 15},    {"abc", 15},
        {"20 ", 15},   {"99999999999999999999", 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.seconds, tranzo::internalLinkTimeout(c.text)) << (c.text ? c.text : "(unset)");
}

TEST(DeadPeerTimeoutTest, TheLastProbeAndTheSendTimeOutFallWithinTheBound) {
    // With 15 the last probe falls exactly on the bound: 5 idle + 5 probes * 2 s = 15 s. The send
    // time-out, 14000 ms, ends one second earlier.
    const tranzo::DeadPeerProbes fifteen = tranzo::deadPeerProbes(15);
    EXPECT_EQ(5, fifteen.idleSeconds);
    EXPECT_EQ(2, fifteen.intervalSeconds);
    EXPECT_EQ(5, fifteen.count);
    EXPECT_EQ(14000u, fifteen.userTimeoutMs);
    // The smallest bound, 2, leaves a single solution: 1 s idle plus one probe after 1 s, since
    // each part must be at least 1.
    for (int bound : {2, 3, 5, 7, 15, 16, 60, 181, 32767}) {
        SCOPED_TRACE(bound);
        const tranzo::DeadPeerProbes p = tranzo::deadPeerProbes(bound);
        EXPECT_GE(p.idleSeconds, 1);
        EXPECT_GE(p.intervalSeconds, 1);
        EXPECT_GE(p.count, 1);
        EXPECT_LE(p.idleSeconds + p.count * p.intervalSeconds, bound);
        // The probe due at the bound (or before it) finds the send time-out passed.
        EXPECT_LT(p.userTimeoutMs, static_cast<unsigned>(bound) * 1000u);
        // The last probe may come before the bound, so the send time-out is also held to that
        // probe's own time.
        EXPECT_LE(p.userTimeoutMs, static_cast<unsigned>(p.idleSeconds + p.count * p.intervalSeconds) * 1000u);
    }
}

TEST(DeadPeerTimeoutTest, OneEndOfASocketPairGetsTheProbesAndTheSendTimeOut) {
    SocketPair pair;
    ASSERT_GE(pair.server, 0);
    // Read beforehand because the check below is for no change, whatever the system's default is.
    const int keepAliveBefore = intOption(pair.client, SOL_SOCKET, SO_KEEPALIVE);
    ASSERT_EQ(0, tranzo::applyDeadPeerTimeout(pair.server, 15));
    EXPECT_EQ(1, intOption(pair.server, SOL_SOCKET, SO_KEEPALIVE));
    EXPECT_EQ(5, intOption(pair.server, IPPROTO_TCP, TCP_KEEPIDLE));
    EXPECT_EQ(2, intOption(pair.server, IPPROTO_TCP, TCP_KEEPINTVL));
    EXPECT_EQ(5, intOption(pair.server, IPPROTO_TCP, TCP_KEEPCNT));
    // This option counts in milliseconds, the three keep-alive ones above in seconds or probes.
    EXPECT_EQ(14000, intOption(pair.server, IPPROTO_TCP, TCP_USER_TIMEOUT));
    // The other end is left as it was.
    EXPECT_EQ(keepAliveBefore, intOption(pair.client, SOL_SOCKET, SO_KEEPALIVE));
    EXPECT_EQ(0, intOption(pair.client, IPPROTO_TCP, TCP_USER_TIMEOUT));
    // A descriptor that is no socket: the failed option's errno.
    EXPECT_EQ(EBADF, tranzo::applyDeadPeerTimeout(-1, 15));
}

TEST(DeadPeerTimeoutTest, InternalLinkDriversCarryTheBoundTheProcessDriverDoesNot) {
    // Set before the first driver is made; 30 differs from the fallback of 15, so a setting that
    // was ignored would show.
    testing_util::ScopedEnv bound(tranzo::INTERNAL_LINK_TIMEOUT_SETTING, "30");
    testing_util::ScopedEnv tls(tranzo::INTERNAL_TLS_SETTING, nullptr);
    tranzo::IODriver* listener = tranzo::newInternalLinkDriver();
    EXPECT_EQ(30, listener->deadPeerSeconds());
    // The drivers from the two "new" calls are deleted here by the test; the other two are only
    // queried.
    delete listener;
    EXPECT_EQ(30, tranzo::internalLinkDriver()->deadPeerSeconds());
    // The director's recovery channel to a session manager's client port.
    tranzo::IODriver* toClientPort = tranzo::newInternalLinkDriverToClientPort(nullptr, nullptr, nullptr);
    EXPECT_EQ(30, toClientPort->deadPeerSeconds());
    delete toClientPort;
    // 0 stands for no bound, even though the setting still says 30.
    EXPECT_EQ(0, create_IO_Driver(0, nullptr, nullptr, nullptr)->deadPeerSeconds());
    tranzo::fini();
}

}  // namespace
