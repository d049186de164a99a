// Buffered channels and the select loop, over a scripted loopback peer.
#include "ank/base/tests/ChanPeers.h"
#include "ank/base/tests/InChild.h"
#include "ank/base/chan/chan_internal.h"
#include "ank/base/chan/channel.h"
#include "ank/base/support/qrt_log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ankbase_test::runInChild;
using namespace chan_test;

// Gives the port in host order, as connectLoopback expects it. It is used on a listening channel
// that was opened with port 0.
int chanSelectTestLocalPort(int sock) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A buffered channel accepted by a listening channel, and the plain socket
// of the peer at its other end.
struct BufferedPair {
    int listenChannel = -1;
    int channel = -1;
    int peer = -1;

    // A constructor cannot return a failure, so it stops early and leaves the rest at -1; tests
    // check ready() before using the pair.
    BufferedPair() {
        if (chanInit_() < 0) return;
        listenChannel = chanServSocket_(SOCK_STREAM, 0, 8, 0);
        if (listenChannel < 0) return;
        // Connecting before accepting works on one thread, because the kernel completes the
        // connection in the listener's backlog. The accept that follows then finds it waiting.
        peer = connectLoopback(chanSelectTestLocalPort(chanHandle_(listenChannel)));
        channel = chanAccept_(listenChannel, nullptr);
    }
    // Checks each field, as setup may have stopped half-way or a test may have closed the peer
    // itself.
    ~BufferedPair() {
        if (channel >= 0) chanClose_(channel);
        if (listenChannel >= 0) chanClose_(listenChannel);
        if (peer >= 0) close(peer);
    }
    bool ready() const { return channel >= 0 && peer >= 0; }
};

// One call of the loop with fresh sets (the caller's own sockets in
// watch); waits at most timeoutMs.
struct SelectCall {
    std::unique_ptr<chanSelectSets> sockets{new chanSelectSets()};
    std::unique_ptr<chanSelectSets> channels{new chanSelectSets()};
    int result = -2;

    explicit SelectCall(int timeoutMs, const std::vector<int>& watch = {}) {
        for (int sock : watch) qsFdAdd_(sock, &sockets->rset);
        // Splits milliseconds into seconds and microseconds: 5000 gives 5 and 0, 100 gives 0 and
        // 100000.
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // The first sets hold socket descriptors, the second channel numbers. The three queries
        // below therefore take a channel, not its socket.
        result = chanSelect_(sockets.get(), channels.get(), &limit);
    }
    bool readable(int chfd) const { return qsFdIsSet_(chfd, &channels->rset) != 0; }
    bool writable(int chfd) const { return qsFdIsSet_(chfd, &channels->wset) != 0; }
    bool failed(int chfd) const { return qsFdIsSet_(chfd, &channels->eset) != 0; }
};

// The queue is a ring whose head holds no message. Counting ends on returning to the head, and an
// empty queue's head points to itself.
int queueLength(const ChanBuffer* head) {
    int count = 0;
    for (const ChanBuffer* b = head->forw; b != head; b = b->forw) ++count;
    return count;
}

ChanBuffer* bufferOf(const std::string& bytes) {
    ChanBuffer* buffer = nullptr;
    if (chanBufAlloc_(&buffer, static_cast<int>(bytes.size())) < 0) return nullptr;
    std::memcpy(buffer->data, bytes.data(), bytes.size());
    return buffer;
}

std::string take(int chfd) {
    ChanBuffer* buffer = nullptr;
    if (chanDequeue_(chfd, &buffer) < 0) return "<none>";
    std::string bytes(buffer->data, static_cast<size_t>(buffer->len));
    chanBufFree_(buffer);
    return bytes;
}

// One piece is written before each call, so the channel must keep what it has between calls. The
// first two calls return 0 although they did read data, because no message is whole yet. A 0 is
// thus not always a time-out: the channel is still marked writable.
TEST(ChanSelect, MessageInThreePiecesIsReadyOnlyWhenWhole) {
    BufferedPair pair;
    ASSERT_TRUE(pair.ready());
    const std::string message = headerBytes(8, 3) + "ABCDEFGH";
    const std::string pieces[] = {message.substr(0, 10), message.substr(10, 8), message.substr(18)};
    const int results[] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(writeAll(pair.peer, pieces[i]));
        SelectCall call(5000);
        EXPECT_EQ(call.result, results[i]) << "call " << i;
        EXPECT_EQ(call.readable(pair.channel), i == 2) << "call " << i;
        EXPECT_TRUE(call.writable(pair.channel)) << "call " << i;
        EXPECT_FALSE(call.failed(pair.channel)) << "call " << i;
        if (i < 2) {
            chanError = 0;
            EXPECT_EQ(take(pair.channel), "<none>");
            // Asking for a message that is still being assembled fails with 10 and must not
            // disturb the part already read, as the last check shows.
            EXPECT_EQ(chanError, 10);
        }
    }
    // The message comes out with its header in front, in a single buffer.
    EXPECT_EQ(take(pair.channel), message);
}

// With an announced length of 0 no further bytes will come, so waiting for a body would hold the
// message back forever.
TEST(ChanSelect, EmptyBodyIsWholeWithItsHeader) {
    BufferedPair pair;
    ASSERT_TRUE(pair.ready());
    const std::string header = headerBytes(0, 9);
    ASSERT_TRUE(writeAll(pair.peer, header));
    SelectCall call(5000);
    EXPECT_EQ(call.result, 1);
    EXPECT_TRUE(call.readable(pair.channel));
    EXPECT_EQ(take(pair.channel), header);
}

// Merging keeps the queue at one buffer: "first-" and "second" become 12 bytes that go out
// together. The loop then empties the queue without being asked to flush.
TEST(ChanSelect, MergeJoinsIntoTheLastQueuedBufferAndTheLoopSendsIt) {
    BufferedPair pair;
    ASSERT_TRUE(pair.ready());
    // This is the head of the ring, so it remains valid while buffers come and go; the first
    // queued one is its forw.
    const ChanBuffer* sendQueue = chans_[pair.channel].send;
    ASSERT_EQ(chanEnqueueMerge_(pair.channel, bufferOf("first-")), 0);  // empty queue: queued itself
    EXPECT_EQ(queueLength(sendQueue), 1);
    ASSERT_EQ(chanEnqueueMerge_(pair.channel, bufferOf("second")), 0);
    EXPECT_EQ(queueLength(sendQueue), 1);
    EXPECT_EQ(std::string(sendQueue->forw->data, static_cast<size_t>(sendQueue->forw->len)), "first-second");

    SelectCall call(5000);
    EXPECT_GE(call.result, 1);
    EXPECT_EQ(queueLength(sendQueue), 0);
    char got[12];
    ASSERT_TRUE(readExactly(pair.peer, got, 12));
    EXPECT_EQ(std::string(got, 12), "first-second");

    // Flush writes what is queued at once.
    ASSERT_EQ(chanEnqueue_(pair.channel, bufferOf("one")), 0);
    ASSERT_EQ(chanEnqueue_(pair.channel, bufferOf("two")), 0);
    // Both buffers leave in the order they were queued, with no call of the loop.
    EXPECT_EQ(chanFlush_(pair.channel), 0);
    EXPECT_EQ(queueLength(sendQueue), 0);
    ASSERT_TRUE(readExactly(pair.peer, got, 6));
    EXPECT_EQ(std::string(got, 6), "onetwo");
}

TEST(ChanSelect, PendingOpenIsCompletedAndReportedWritable) {
    ASSERT_EQ(chanInit_(), 0);
    Listener listener;
    listenLoopback(listener);
    // Address and port are both given in network order.
    chanAddr address{};
    address.addr.s_addr = htonl(INADDR_LOOPBACK);
    address.port = htons(static_cast<uint16_t>(listener.port));
    int chfd = chanOpen(&address);
    ASSERT_GE(chfd, 0);
    // A loopback connect may finish at once or stay pending. Either way the channel must be
    // connected after this block.
    if (chans_[chfd].state == CH_CONNECTING) {
        chanError = 0;
        // Queuing is refused until the connection stands. Null is enough here, as the call is
        // expected to fail on the state.
        EXPECT_EQ(chanEnqueue_(chfd, nullptr), -1);
        EXPECT_EQ(chanError, 2);
        SelectCall call(5000);
        EXPECT_GE(call.result, 1);
        EXPECT_TRUE(call.writable(chfd));
        EXPECT_FALSE(call.failed(chfd));
    }
    EXPECT_EQ(chans_[chfd].state, CH_CONNECTED);
    ASSERT_EQ(chanEnqueue_(chfd, bufferOf("hi")), 0);
    int server = accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(server, 0);
    // Constructing the object runs the loop once, and that is what sends "hi".
    SelectCall send(5000);
    char got[2];
    ASSERT_TRUE(readExactly(server, got, 2));
    EXPECT_EQ(std::string(got, 2), "hi");
    close(server);
    chanClose_(chfd);

    // Opening towards a closed port fails in the loop: exception set.
    address.port = htons(static_cast<uint16_t>(closedPort()));
    int refused = chanOpen(&address);
    // The refusal may come from the open itself, with chanError 3, or later from the loop; both
    // are accepted.
    if (refused >= 0) {
        SelectCall call(5000);
        EXPECT_TRUE(call.failed(refused));
        chanClose_(refused);
    } else {
        EXPECT_EQ(chanError, 3);
    }
}

TEST(ChanSelect, BufferedChannelIsWritableWheneverTheLoopReturnsReadiness) {
    BufferedPair pair;
    ASSERT_TRUE(pair.ready());
    int own[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, own), 0);
    // Makes own[0] readable, so the loop has a reason to return.
    ASSERT_EQ(write(own[1], "x", 1), 1);
    // Only the caller's own socket is ready; the channel is still writable.
    SelectCall call(5000, {own[0]});
    // Counts the caller's socket alone; being writable adds nothing for a buffered channel.
    EXPECT_EQ(call.result, 1);
    EXPECT_TRUE(call.writable(pair.channel));
    EXPECT_FALSE(call.readable(pair.channel));
    EXPECT_TRUE(qsFdIsSet_(own[0], &call.sockets->rset));
    // Nothing ready at all: a time-out, and the channel sets are left alone.
    char byte;
    // Takes the byte out again, so that the next call has nothing to report and must run to its
    // 100 ms limit.
    ASSERT_EQ(read(own[0], &byte, 1), 1);
    SelectCall idle(100, {own[0]});
    EXPECT_EQ(idle.result, 0);
    close(own[0]);
    close(own[1]);
}

TEST(ChanSelect, PeerClosingPutsTheChannelInTheExceptionSet) {
    BufferedPair pair;
    ASSERT_TRUE(pair.ready());
    close(pair.peer);
    // Keeps the destructor from closing the same number twice, which by then could belong to
    // another descriptor.
    pair.peer = -1;
    SelectCall call(5000);
    EXPECT_GE(call.result, 1);
    EXPECT_TRUE(call.failed(pair.channel));
    EXPECT_FALSE(call.readable(pair.channel));
}

// Runs in a child because the lowered memory limit would otherwise stay in force for later tests.
TEST(ChanSelect, HugeAnnouncedLengthIsRefusedWithoutAllocating) {
    runInChild([] {
#ifndef __SANITIZE_ADDRESS__  // the sanitizer maps its shadow memory beyond any such limit
        // Under the limit a 4 GiB allocation could not succeed anyway; the
        // point is that none is tried and the process goes on.
        rlimit limit = {256u << 20, 256u << 20};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
        // The first length is negative when read as signed, the second is one above the largest
        // accepted, 268435456. Each needs a new pair, since the refusal leaves the channel failed.
        for (uint32_t length : {0xFFFFFFF0u, 268435457u}) {
            BufferedPair pair;
            ASSERT_TRUE(pair.ready());
            ASSERT_TRUE(writeAll(pair.peer, headerBytes(length)));
            SelectCall call(5000);
            EXPECT_TRUE(call.failed(pair.channel)) << length;
            EXPECT_FALSE(call.readable(pair.channel)) << length;
            // The message being assembled is first in the receive ring. Its length must still be
            // that of the header, which shows that no room for a body was added.
            const ChanBuffer* assembling = chans_[pair.channel].recv->forw;
            EXPECT_EQ(assembling->len, getHdrSize_()) << "the buffer was grown for " << length;
        }
    });
}

// A standard fd_set ends at descriptor 1023, so this checks that the loop's own sets reach
// further.
TEST(ChanSelect, ChannelAboveDescriptor1024IsServed) {
    runInChild([] {
        rlimit raised{};
        getrlimit(RLIMIT_NOFILE, &raised);
        // Where the hard limit is too low the test ends quietly, as it cannot raise the limit
        // itself.
        if (raised.rlim_max != RLIM_INFINITY && raised.rlim_max < 1200) return;
        raised.rlim_cur = 1200;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
        std::vector<int> filler;
        // New descriptors take the lowest free number, so 1100 open files push the pair's sockets
        // above 1024. The limit of 1200 leaves room for them.
        for (int i = 0; i < 1100; ++i) filler.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
        ASSERT_GE(filler.back(), 1024);
        {
            BufferedPair pair;
            ASSERT_TRUE(pair.ready());
            ASSERT_GT(chanHandle_(pair.channel), 1024);
            const std::string message = headerBytes(5) + "hello";
            ASSERT_TRUE(writeAll(pair.peer, message));
            ASSERT_EQ(chanEnqueue_(pair.channel, bufferOf("reply")), 0);
            bool whole = false;
            // One call may handle a part of the work, so up to five are made until the message is
            // whole. The queued reply goes out in the same calls.
            for (int i = 0; i < 5 && !whole; ++i) {
                SelectCall call(5000);
                ASSERT_FALSE(call.failed(pair.channel));
                whole = call.readable(pair.channel);
            }
            EXPECT_TRUE(whole);
            EXPECT_EQ(take(pair.channel), message);
            char got[5];
            ASSERT_TRUE(readExactly(pair.peer, got, 5));
            EXPECT_EQ(std::string(got, 5), "reply");
        }
        for (int fd : filler) close(fd);
    });
}

}  // namespace
