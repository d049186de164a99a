// The channel table: capacity, slot reuse, range errors, the privileged-port
// search and the server, client and adopted channels.
#include "ank/base/tests/ChanPeers.h"
#include "ank/base/tests/InChild.h"
#include "ank/base/chan/channel.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

using ankbase_test::runInChild;
using namespace chan_test;

int channelTableTestLocalPort(int sock) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

TEST(ChannelTable, FullTableRefusesThenReusesTheLowestFreedSlot) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2100) GTEST_SKIP() << "hard descriptor limit below 2100";
    runInChild([] {
        rlimit raised{};
        getrlimit(RLIMIT_NOFILE, &raised);
        raised.rlim_cur = 2100;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
        ASSERT_EQ(chanInit_(), 0);
        ASSERT_EQ(chanCapacity_(), 2048);
        for (int i = 0; i < 2048; ++i) ASSERT_EQ(chanClientSock(AF_INET, SOCK_DGRAM, 0), i);

        qserrno = 0;
        EXPECT_EQ(chanClientSock(AF_INET, SOCK_DGRAM, 0), -1);
        EXPECT_EQ(qserrno, 81);
        chanAddr address{};
        address.addr.s_addr = htonl(INADDR_LOOPBACK);
        address.port = htons(static_cast<uint16_t>(closedPort()));
        chanError = 0;
        EXPECT_EQ(chanOpen(&address), -1);
        EXPECT_EQ(chanError, 5);

        ASSERT_EQ(chanClose_(17), 0);
        ASSERT_EQ(chanClose_(40), 0);
        EXPECT_EQ(chanClientSock(AF_INET, SOCK_DGRAM, 0), 17);
        EXPECT_EQ(chanClientSock(AF_INET, SOCK_DGRAM, 0), 40);

        chanCloseAllExcept_(5);
        EXPECT_GE(chanHandle_(5), 0);
        EXPECT_EQ(chanHandle_(6), -1);
        chanCloseAll_();
        EXPECT_EQ(chanHandle_(5), -1);
        EXPECT_EQ(chanClientSock(AF_INET, SOCK_DGRAM, 0), 0);
    });
}

TEST(ChannelTable, OutOfRangeAndFreeSlotErrors) {
    ASSERT_EQ(chanInit_(), 0);
    const sockaddr_in peer = loopback(1);
    char byte = 0;
    struct Case {
        const char* call;
        std::function<int()> run;
        int qserrnoWanted;
    } cases[] = {
        {"chanHandle_(-1)", [] { return chanHandle_(-1); }, 82},
        {"chanHandle_(2048)", [] { return chanHandle_(2048); }, 82},
        {"chanSetIoMode_(4000)", [] { return chanSetIoMode_(4000, CHAN_MODE_NONBLOCK); }, 82},
        {"chanClose_(2048)", [] { return chanClose_(2048); }, 83},
        {"chanConnect_(-5)", [&] { return chanConnect_(-5, &peer, 0); }, 83},
        {"chanReadAll_(9999)", [&] { return chanReadAll_(9999, &byte, 1); }, 83},
        {"chanAccept_(3000)", [] { return chanAccept_(3000, nullptr); }, 83},
        {"chanClientSock(family 23)", [] { return chanClientSock(23, SOCK_STREAM, 0); }, 83},
    };
    for (const Case& c : cases) {
        qserrno = 0;
        EXPECT_EQ(c.run(), -1) << c.call;
        EXPECT_EQ(qserrno, c.qserrnoWanted) << c.call;
    }

    // A slot that is free: chanError 9 on close, 8 out of range for queues.
    int chfd = chanClientSock(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(chfd, 0);
    ASSERT_EQ(chanClose_(chfd), 0);
    chanError = 0;
    EXPECT_EQ(chanClose_(chfd), -1);
    EXPECT_EQ(chanError, 9);
    ChanBuffer* buffer = chanBufNew_();
    chanError = 0;
    EXPECT_EQ(chanEnqueue_(2048, buffer), -1);
    EXPECT_EQ(chanError, 8);
    EXPECT_EQ(chanOpen(nullptr), -1);
    EXPECT_EQ(chanError, 4);
    chanBufFree_(buffer);
}

TEST(ChannelTable, PrivilegedPortSearchStaysBetween512And1023) {
    if (geteuid() != 0) GTEST_SKIP() << "privileged ports need root";
    ASSERT_EQ(chanInit_(), 0);
    int previous = -1;
    for (int i = 0; i < 4; ++i) {
        int chfd = chanClientSock(AF_INET, SOCK_STREAM, 1);
        ASSERT_GE(chfd, 0);
        const int port = channelTableTestLocalPort(chanHandle_(chfd));
        EXPECT_GE(port, 512);
        EXPECT_LE(port, 1023);
        // One cursor, moving down (or wrapping to the top of the range).
        if (previous > 0) {
            EXPECT_TRUE(port < previous || port > 1000) << previous << " then " << port;
        }
        previous = port;
        chanClose_(chfd);
    }
}

TEST(ChannelTable, ServerChannelsAcceptIntoBufferedChannels) {
    ASSERT_EQ(chanInit_(), 0);
    int server = chanServSocket_(SOCK_STREAM, 0, 8, 0x40);
    ASSERT_GE(server, 0);
    const int port = channelTableTestLocalPort(chanHandle_(server));
    int peer = connectLoopback(port);
    ASSERT_GE(peer, 0);
    sockaddr_in from{};
    int accepted = chanAccept_(server, &from);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_TRUE(isNonBlocking(chanHandle_(accepted)));
    // Buffered: the queue calls accept it.
    ChanBuffer* buffer = nullptr;
    ASSERT_EQ(chanBufAlloc_(&buffer, 4), 0);
    EXPECT_EQ(chanEnqueue_(accepted, buffer), 0);
    // Accepting on a channel that does not listen.
    qserrno = 0;
    EXPECT_EQ(chanAccept_(accepted, &from), -1);
    EXPECT_EQ(qserrno, 83);

    // A second server on the same port cannot bind: -2.
    qserrno = 0;
    EXPECT_EQ(chanServSocket_(SOCK_STREAM, port, 8, 0), -2);
    EXPECT_EQ(qserrno, 7);

    int datagram = chanServSocketExt_(SOCK_DGRAM, 0, 0, 0);
    ASSERT_GE(datagram, 0);
    int type = 0;
    socklen_t length = sizeof(type);
    getsockopt(chanHandle_(datagram), SOL_SOCKET, SO_TYPE, &type, &length);
    EXPECT_EQ(type, SOCK_DGRAM);

    // Adopted in blocking mode: no queues.
    int adopted = chanAdoptSocket_(dup(peer), 0x4);
    ASSERT_GE(adopted, 0);
    EXPECT_FALSE(isNonBlocking(chanHandle_(adopted)));
    chanError = 0;
    EXPECT_EQ(chanEnqueue_(adopted, buffer), -1);
    EXPECT_EQ(chanError, 2);
    // Switched to buffered mode, it gets its queues.
    EXPECT_EQ(chanSetIoMode_(adopted, CHAN_MODE_NONBLOCK), 0);
    EXPECT_TRUE(isNonBlocking(chanHandle_(adopted)));
    ChanBuffer* second = nullptr;
    ASSERT_EQ(chanBufAlloc_(&second, 4), 0);
    EXPECT_EQ(chanEnqueue_(adopted, second), 0);

    for (int chfd : {server, accepted, datagram, adopted}) EXPECT_EQ(chanClose_(chfd), 0);
    close(peer);
}

TEST(ChannelTable, DisabledChannelKeepsItsStateForEnable) {
    ASSERT_EQ(chanInit_(), 0);
    int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(chfd, 0);
    chanDisable_(chfd);
    chanDisable_(chfd);  // a second disable must not lose the saved state
    // Connect needs CH_CREATED: refused while disabled, allowed again after.
    Listener listener;
    listenLoopback(listener);
    const sockaddr_in address = loopback(listener.port);
    qserrno = 0;
    EXPECT_EQ(chanConnect_(chfd, &address, 0), -1);
    EXPECT_EQ(qserrno, 83);
    chanEnable_(chfd);
    EXPECT_EQ(chanConnect_(chfd, &address, 2000), 0);
    chanClose_(chfd);
}

}  // namespace

namespace {

TEST(ChannelTableExt, SecondGenerationCallsServeIPv4) {
    ASSERT_EQ(chanInit_(), 0);
    qserrno = 0;
    EXPECT_EQ(chanClientSockExt_(5, SOCK_STREAM, 0, 0), -1);
    EXPECT_EQ(qserrno, 83);

    int server = chanServSocketExt_(SOCK_STREAM, 0, 8, 0x40);
    ASSERT_GE(server, 0);
    const int port = channelTableTestLocalPort(chanHandle_(server));
    int client = chanClientSockExt_(AF_INET, SOCK_STREAM, 0, 0);
    ASSERT_GE(client, 0);
    const sockaddr_in target = loopback(port);
    ASSERT_EQ(chanConnectExt_(client, reinterpret_cast<const sockaddr*>(&target), 2000), 0);
    sockaddr_storage from{};
    int accepted = chanAcceptExt_(server, &from);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(from.ss_family, AF_INET);
    EXPECT_EQ(chanWriteAll_(client, "ext", 3), 3);

    // chanOpenExt_ takes the port apart from the address.
    sockaddr_in bare = loopback(0);
    int opened = chanOpenExt_(reinterpret_cast<sockaddr*>(&bare), htons(static_cast<uint16_t>(port)), 0);
    ASSERT_GE(opened, 0);
    int second = chanAcceptExt_(server, &from);
    EXPECT_GE(second, 0);

    // Datagrams of the second generation.
    int dgramServer = chanServSocketExt_(SOCK_DGRAM, 0, 0, 0);
    int dgramClient = chanClientSockExt_(AF_INET, SOCK_DGRAM, 0, 0);
    ASSERT_GE(dgramServer, 0);
    ASSERT_GE(dgramClient, 0);
    const sockaddr_in dgramTarget = loopback(channelTableTestLocalPort(chanHandle_(dgramServer)));
    ASSERT_EQ(chanSendDgramExt_(dgramClient, "dgram", 5, reinterpret_cast<const sockaddr*>(&dgramTarget)), 0);
    char buffer[8] = {};
    ASSERT_EQ(chanRcvDgramExt_(dgramServer, buffer, sizeof(buffer), &from, 2000), 0);
    EXPECT_EQ(std::string(buffer, 5), "dgram");
    EXPECT_EQ(ntohs(reinterpret_cast<sockaddr_in*>(&from)->sin_port), channelTableTestLocalPort(chanHandle_(dgramClient)));

    for (int chfd : {server, client, accepted, opened, second, dgramServer, dgramClient})
        if (chfd >= 0) chanClose_(chfd);
}

}  // namespace
