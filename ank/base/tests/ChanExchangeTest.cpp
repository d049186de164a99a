// Connecting channels, datagrams and the request/reply exchange, against
// scripted loopback peers.
#include "ank/base/tests/ChanPeers.h"
#include "ank/base/tests/InChild.h"
#include "ank/base/chan/channel.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockerr.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ankbase_test::StderrToFile;
using namespace chan_test;

// A blocking stream channel connected to the listener's port.
int connectedChannel(int port) {
    // On failure the result is -1 and the channel is already closed, so a caller has something to
    // close only when it gets a number from 0 up.
    int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
    if (chfd < 0) return -1;
    const sockaddr_in address = loopback(port);
    if (chanConnect_(chfd, &address, 5000) != 0) {
        chanClose_(chfd);
        return -1;
    }
    return chfd;
}

// The process id keeps parallel runs apart. The same tag gives the same path again, which lets a
// test rebuild it to remove the file.
std::string logPath(const char* tag) { return "/tmp/ankchan_" + std::string(tag) + "_" + std::to_string(getpid()); }

// The listener's queue is full, so the connect is neither accepted nor refused and the time-out
// alone can end it.
TEST(ChanConnect, TimedConnectToAFullListenerGivesUpAfterTheTimeOut) {
    ASSERT_EQ(chanInit_(), 0);
    Listener listener;
    std::vector<int> fillers;
    if (!listenFull(listener, fillers)) GTEST_SKIP() << "the listener's queue could not be filled";
    int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(chfd, 0);
    const sockaddr_in address = loopback(listener.port);
    Stopwatch watch;
    qserrno = 0;
    EXPECT_EQ(chanConnect_(chfd, &address, 500), -1);
    // Taken before the checks, so that their own time is not counted.
    const long long elapsed = watch.ms();
    EXPECT_EQ(qserrno, 12);
    // Allows 10 ms below the requested 500 for clock rounding.
    EXPECT_GE(elapsed, 490);
    EXPECT_LT(elapsed, 5000);  // 0.5 s plus scheduling on a loaded machine
    // The descriptor must be in blocking mode after a timed connect that gave up, or later plain
    // reads on it would return early.
    EXPECT_FALSE(isNonBlocking(chanHandle_(chfd)));
    chanClose_(chfd);
    // The fillers had to stay open until now, since they are what keeps the queue full.
    for (int sock : fillers) close(sock);
}

TEST(ChanConnect, RefusedAndWrongStateConnects) {
    ASSERT_EQ(chanInit_(), 0);
    const int port = closedPort();
    const sockaddr_in closed = loopback(port);
    // A refusal must look the same with a time-out of 0 and of 500: qserrno 70, with the cause
    // left in errno.
    for (int timeout : {0, 500}) {
        int chfd = chanClientSock(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(chfd, 0);
        qserrno = 0;
        EXPECT_EQ(chanConnect_(chfd, &closed, timeout), -1) << timeout;
        EXPECT_EQ(qserrno, 70) << timeout;
        EXPECT_EQ(errno, QSOCK_CONNREFUSED) << timeout;
        EXPECT_FALSE(isNonBlocking(chanHandle_(chfd)));
        chanClose_(chfd);
    }

    Listener listener;
    listenLoopback(listener);
    int chfd = connectedChannel(listener.port);
    ASSERT_GE(chfd, 0);
    const sockaddr_in open = loopback(listener.port);
    qserrno = 0;
    // The port is open and would accept, so the failure comes from the channel's state alone: it
    // is already connected.
    EXPECT_EQ(chanConnect_(chfd, &open, 500), -1);
    EXPECT_EQ(qserrno, 83);
    chanClose_(chfd);

    // A datagram channel connects at once, even to a port nobody serves.
    int datagram = chanClientSock(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(datagram, 0);
    Stopwatch watch;
    // Connecting a datagram socket just records the peer's address and sends nothing. The 5000 ms
    // are therefore not used up, and the closed port goes unnoticed.
    EXPECT_EQ(chanConnect_(datagram, &closed, 5000), 0);
    EXPECT_LT(watch.ms(), 1000);
    chanClose_(datagram);
}

// Goes through four situations in turn: a datagram that arrives, a wait that runs out, a channel
// of the wrong type, and a refusal from a closed port. The last two waits differ in their error,
// 12 for a time-out and 5 for the refusal.
TEST(ChanDatagram, SendReceiveTimeOutAndRefusal) {
    ASSERT_EQ(chanInit_(), 0);
    // Port 0 lets the system choose, so the real port is read back with getsockname.
    int server = chanServSocket_(SOCK_DGRAM, 0, 0, 0);
    ASSERT_GE(server, 0);
    sockaddr_in serverAddress{};
    socklen_t length = sizeof(serverAddress);
    getsockname(chanHandle_(server), reinterpret_cast<sockaddr*>(&serverAddress), &length);
    const sockaddr_in to = loopback(ntohs(serverAddress.sin_port));

    int client = chanClientSock(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(client, 0);
    ASSERT_EQ(chanSendDgram_(client, "ping", 4, &to), 0);
    char buffer[16] = {};
    sockaddr_in from{};
    // Success is 0, not a byte count, so the test compares the 4 bytes it knows were sent.
    ASSERT_EQ(chanRcvDgram_(server, buffer, sizeof(buffer), &from, 2000), 0);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    sockaddr_in clientAddress{};
    length = sizeof(clientAddress);
    // Read after the send, when the client's socket is sure to have a local port. The sender's
    // address the server received must show the same one.
    getsockname(chanHandle_(client), reinterpret_cast<sockaddr*>(&clientAddress), &length);
    EXPECT_EQ(from.sin_port, clientAddress.sin_port);

    // Nobody answers: the client's wait of 200 ms ends with a time-out.
    Stopwatch watch;
    qserrno = 0;
    EXPECT_EQ(chanRcvDgram_(client, buffer, sizeof(buffer), &from, 200), -1);
    EXPECT_EQ(qserrno, 12);
    EXPECT_GE(watch.ms(), 190);

    // Only datagram channels take datagrams.
    Listener listener;
    listenLoopback(listener);
    int stream = connectedChannel(listener.port);
    ASSERT_GE(stream, 0);
    qserrno = 0;
    EXPECT_EQ(chanSendDgram_(stream, "x", 1, &to), -1);
    EXPECT_EQ(qserrno, 83);

    // A connected datagram channel to a closed port: the refusal arrives
    // while it waits, and means the daemon is down.
    int connected = chanClientSock(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(connected, 0);
    const sockaddr_in closed = loopback(closedPort());
    // The connect matters: the system reports a refused datagram to a connected socket, while an
    // unconnected one would wait until its time-out.
    ASSERT_EQ(chanConnect_(connected, &closed, 0), 0);
    // Null for the address means the peer given to the connect.
    ASSERT_EQ(chanSendDgram_(connected, "ping", 4, nullptr), 0);
    qserrno = 0;
    EXPECT_EQ(chanRcvDgram_(connected, buffer, sizeof(buffer), nullptr, 5000), -1);
    EXPECT_EQ(qserrno, 5);

    for (int chfd : {server, client, stream, connected}) chanClose_(chfd);
}

// The scripted server of one exchange: reads the request's bytes, then
// writes the reply's.
struct Exchange {
    Listener listener;
    // Set by the peer's thread, and only if all expectBytes arrived; otherwise it stays empty.
    // Join the peer before reading it.
    std::string received;
    int expectBytes = 0;
    std::string reply;
    bool closeAfterReply = true;
    // Takes precedence over reply: nothing is sent, and the connection stays open.
    bool stayQuiet = false;
};

// Serves a single connection and runs on a Peer's thread. It reads the request first, then either
// replies or waits, and closes its end last.
void serve(Exchange& exchange) {
    int conn = accept(exchange.listener.fd, nullptr, nullptr);
    if (conn < 0) return;
    std::string bytes(static_cast<size_t>(exchange.expectBytes), '\0');
    if (exchange.expectBytes > 0 && readExactly(conn, &bytes[0], exchange.expectBytes)) exchange.received = bytes;
    if (exchange.stayQuiet) {
        // The wait keeps the connection open. If the peer closed here, the client would see an end
        // of data and not a time-out.
        char byte;
        recv(conn, &byte, 1, 0);  // until the client closes
    } else {
        writeAll(conn, exchange.reply);
    }
    close(conn);
}

// The largest accepted reply is 268435456 bytes, 2 to the power 28. One more is refused, and so is
// 0xFFFFFFF0, which is -16 as a signed 32-bit number. The peer sends the header alone, so the case
// at the limit passes the length check and then fails reading the body with qserrno 2.
TEST(ChanRpc, ReplyLengthsFromThePeer) {
    ASSERT_EQ(chanInit_(), 0);
    struct Case {
        uint32_t length;
        int result;
        int qserrnoWanted;
    } cases[] = {
        {268435457u, -1, 84},  // above the largest reply: refused unallocated
        {0xFFFFFFF0u, -1, 84},  // negative when read as signed
        {268435456u, -1, 2},   // the largest is accepted; the peer then sends nothing
        {0u, 0, 0},            // an empty reply has no data
    };
    for (const Case& c : cases) {
        Exchange exchange;
        listenLoopback(exchange.listener);
        exchange.reply = headerBytes(c.length, 42);
        // Declared after exchange, so it is destroyed, and thereby joined, while the exchange its
        // thread uses still exists.
        Peer peer([&] { serve(exchange); });
        int chfd = connectedChannel(exchange.listener.port);
        ASSERT_GE(chfd, 0);
        ChanBuffer reply{};
        reply.data = reinterpret_cast<char*>(&reply);  // must be replaced, or left alone on refusal
        QrtHeader header{};
        qserrno = 0;
        EXPECT_EQ(chanRpc_(chfd, nullptr, &reply, &header, 5000), c.result) << c.length;
        if (c.result == 0) {
            EXPECT_EQ(reply.data, nullptr);
            EXPECT_EQ(reply.len, 0);
            EXPECT_EQ(header.opCode, 42);
        } else {
            EXPECT_EQ(qserrno, c.qserrnoWanted) << c.length;
            char* const untouched = reinterpret_cast<char*>(&reply);
            // A refused length leaves the caller's pointer as it was. A failed read of the body
            // sets it to null, so there is no partial reply to free.
            EXPECT_EQ(reply.data, c.qserrnoWanted == 84 ? untouched : nullptr) << c.length;
        }
        chanClose_(chfd);
    }
}

TEST(ChanRpc, RequestWithExtraBufferAndItsReply) {
    ASSERT_EQ(chanInit_(), 0);
    Exchange exchange;
    listenLoopback(exchange.listener);
    const std::string body = "reply-body";
    exchange.reply = headerBytes(static_cast<uint32_t>(body.size()), 7) + body;
    // The extra buffer travels after the request with its length in front: 5 bytes of request, 4
    // of length and 3 of extra data.
    exchange.expectBytes = 5 + 4 + 3;
    Peer peer([&] { serve(exchange); });
    int chfd = connectedChannel(exchange.listener.port);
    ASSERT_GE(chfd, 0);

    ChanBuffer* request = nullptr;
    ChanBuffer* extra = nullptr;
    ASSERT_EQ(chanBufAlloc_(&request, 5), 0);
    ASSERT_EQ(chanBufAlloc_(&extra, 3), 0);
    std::memcpy(request->data, "hello", 5);
    std::memcpy(extra->data, "abc", 3);
    // Chaining through forw is what makes the call send extra along with the request.
    request->forw = extra;
    ChanBuffer reply{};
    QrtHeader header{};
    ASSERT_EQ(chanRpc_(chfd, request, &reply, &header, 5000), 0);
    // The thread writes received, so it must have ended before the comparison.
    peer.join();
    // The length is given because the text holds zeros, where a plain C string would end. The four
    // bytes after "hello" are the 3 in network order.
    EXPECT_EQ(exchange.received, std::string("hello\0\0\0\3abc", 12));
    ASSERT_EQ(reply.len, static_cast<int>(body.size()));
    EXPECT_EQ(std::string(reply.data, static_cast<size_t>(reply.len)), body);
    EXPECT_EQ(header.opCode, 7);
    EXPECT_EQ(header.length, body.size());
    // The reply's data belongs to the caller and is released with free.
    std::free(reply.data);
    // Takes extra out of the chain again, because the two buffers are freed one by one.
    request->forw = request;
    chanBufFree_(request);
    chanBufFree_(extra);
    chanClose_(chfd);

    // Without a reply buffer the call ends after sending.
    Exchange quiet;
    listenLoopback(quiet.listener);
    quiet.expectBytes = 5;
    quiet.stayQuiet = true;
    Peer quietPeer([&] { serve(quiet); });
    int second = connectedChannel(quiet.listener.port);
    ChanBuffer* again = nullptr;
    ASSERT_EQ(chanBufAlloc_(&again, 5), 0);
    std::memcpy(again->data, "12345", 5);
    // The peer never answers, yet the result is 0: with no reply buffer there is no wait that
    // could time out.
    EXPECT_EQ(chanRpc_(second, again, nullptr, nullptr, 100), 0);
    chanBufFree_(again);
    // Closing also ends the quiet peer's recv. Without it the join at the end of the test would
    // not return.
    chanClose_(second);
}

// The peer accepts and then says nothing, so the receive runs to its limit of 1500 ms.
TEST(ChanRpc, SilentServerTimesOut) {
    ASSERT_EQ(chanInit_(), 0);
    Exchange exchange;
    listenLoopback(exchange.listener);
    exchange.stayQuiet = true;
    Peer peer([&] { serve(exchange); });
    int chfd = connectedChannel(exchange.listener.port);
    ASSERT_GE(chfd, 0);
    ChanBuffer reply{};
    Stopwatch watch;
    qserrno = 0;
    // With a null request nothing is sent, and the call goes straight to waiting for a reply.
    EXPECT_EQ(chanRpc_(chfd, nullptr, &reply, nullptr, 1500), -1);
    const long long elapsed = watch.ms();
    EXPECT_EQ(qserrno, 12);
    EXPECT_GE(elapsed, 1490);
    EXPECT_LT(elapsed, 8000);
    // Releases the peer's recv, which the join in its destructor waits for.
    chanClose_(chfd);
}

TEST(ChanRpc, ShortBodyIsAFailedReceive) {
    ASSERT_EQ(chanInit_(), 0);
    Exchange exchange;
    listenLoopback(exchange.listener);
    // Announces 100 bytes but supplies 40, after which the peer closes.
    exchange.reply = headerBytes(100) + std::string(40, 'b');
    Peer peer([&] { serve(exchange); });
    int chfd = connectedChannel(exchange.listener.port);
    ASSERT_GE(chfd, 0);
    ChanBuffer reply{};
    // The byte count appears just in the log, so standard error is captured around the call.
    StderrToFile capture(logPath("short"));
    qserrno = 0;
    EXPECT_EQ(chanRpc_(chfd, nullptr, &reply, nullptr, 5000), -1);
    const std::string log = capture.text();
    capture.restore();
    std::remove(logPath("short").c_str());
    EXPECT_EQ(qserrno, 2);
    // The 40 bytes that did arrive are not handed out.
    EXPECT_EQ(reply.data, nullptr);
    EXPECT_NE(log.find("chanRpc_(): read only 40 bytes"), std::string::npos) << log;
    chanClose_(chfd);
}

TEST(ChanIo, BlockingTransfersOnStreamChannels) {
    ASSERT_EQ(chanInit_(), 0);
    Listener listener;
    listenLoopback(listener);
    int server = -1;
    // Stores the accepted socket in a local of the test, which may be read only after the join
    // below.
    Peer peer([&] { server = accept(listener.fd, nullptr, nullptr); });
    int chfd = connectedChannel(listener.port);
    ASSERT_GE(chfd, 0);
    // Joins early, since server is used from here on.
    peer.join();
    ASSERT_GE(server, 0);
    EXPECT_EQ(chanWriteAll_(chfd, "0123456789", 10), 10);
    char got[10];
    ASSERT_TRUE(readExactly(server, got, 10));
    EXPECT_EQ(std::string(got, 10), "0123456789");
    ASSERT_TRUE(writeAll(server, "abcdef"));
    char back[6];
    EXPECT_EQ(chanReadAll_(chfd, back, 6), 6);
    EXPECT_EQ(std::string(back, 6), "abcdef");

    // Non-blocking read with a time-out: what arrives, then a time-out.
    ASSERT_TRUE(writeAll(server, "xyz"));
    EXPECT_EQ(chanReadNonBlock_(chfd, back, 3, 5), 3);
    qserrno = 0;
    EXPECT_EQ(chanReadNonBlock_(chfd, back, 1, 1), -1);
    EXPECT_EQ(qserrno, 12);

    // The peer closes: the read fails at once.
    EXPECT_EQ(chanSetIoMode_(chfd, CHAN_MODE_BLOCK), 0);
    close(server);
    // The end of the data counts as a failure, not as a read of 0 bytes.
    EXPECT_EQ(chanReadAll_(chfd, back, 6), -1);
    chanClose_(chfd);
}

}  // namespace
