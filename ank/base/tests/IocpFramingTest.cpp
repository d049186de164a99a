// Completion-port channels: framing of received messages and sending of
// queued ones, against plain loopback clients.
#include "ank/base/tests/IocpPeers.h"

#include "ank/base/tests/ChanPeers.h"
#include "ank/base/tests/InChild.h"
#include "testing/TempDir.h"
#include "ank/base/support/rud_log.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace iocp_test;
using ankbase_test::StderrToFile;

namespace {

// Separate writes reach the receiver as separate reads (mostly): the
// pause only shapes the traffic, nothing depends on its length.
void writePieces(int fd, const std::vector<std::string>& pieces) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    for (const std::string& piece : pieces) {
        ASSERT_TRUE(chan_test::writeAll(fd, piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

std::string pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
    return bytes;
}

char* iocpFramingTestCopyOf(const std::string& bytes) {
    char* data = static_cast<char*>(std::malloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

}  // namespace

TEST(IocpFraming, ClientBytesBecomeWholeMessagesOrAnError) {
#ifndef __SANITIZE_ADDRESS__  // the sanitizer maps its shadow memory beyond any such limit
    // A peer's length must not be able to make the layer allocate more
    // than this process may map.
    struct rlimit limit = {256u << 20, 256u << 20};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
    const std::string body(1000, 'b');
    const std::string header1000 = headerBytes(5, 9, 1000);
    struct Case {
        const char* name;
        std::vector<std::string> writes;
        bool closeAfter;
        std::vector<std::string> messages;
        bool error;
        const char* logged;
    } cases[] = {
        {"empty body", {headerBytes(5, 1, 0)}, false, {headerBytes(5, 1, 0)}, false, nullptr},
        {"header and body in pieces",
         {header1000.substr(0, 10), header1000.substr(10), body.substr(0, 300), body.substr(300, 400),
          body.substr(700)},
         false,
         {header1000 + body},
         false,
         nullptr},
        {"two messages in one write", {framed("first") + framed("second!")}, false, {framed("first"), framed("second!")},
         false, nullptr},
        {"client closes", {}, true, {}, true, nullptr},
        {"length wraps the total", {headerBytes(5, 1, 0xFFFFFFF0u) + "xxxx"}, false, {}, true,
         "inQueueMsgIn: message length 4294967280 exceeds 268435456"},
        {"length wraps to zero", {headerBytes(5, 1, 0xFFFFFFE4u)}, false, {}, true,
         "inQueueMsgIn: message length 4294967268 exceeds 268435456"},
        {"length above the limit", {headerBytes(5, 1, 268435457u)}, false, {}, true,
         "inQueueMsgIn: message length 268435457 exceeds 268435456"},
    };
    testing_util::TempDir dir;
    ListenerChannel listener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StderrToFile log(dir.file("log"));
        AcceptedPair pair(listener);
        ASSERT_NE(pair.channel, nullptr);
        writePieces(pair.client, c.writes);
        if (c.closeAfter) {
            close(pair.client);
            pair.client = -1;
        }
        std::vector<std::string> received;
        ASSERT_TRUE(pollUntil([&] {
            for (const std::string& m : drain(pair.channel)) received.push_back(m);
            return received.size() >= c.messages.size() && (!c.error || (pair.channel->events & CHAN_EV_ERROR));
        }));
        EXPECT_EQ(received, c.messages);
        EXPECT_EQ((pair.channel->events & CHAN_EV_ERROR) != 0, c.error);
        if (c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
    }
}

TEST(IocpSending, HeaderAloneHasItsWordsInOrder) {
    ListenerChannel listener;
    AcceptedPair pair(listener);
    ASSERT_NE(pair.channel, nullptr);
    ASSERT_EQ(chanEnqueHeader(pair.channel, 7, 3), 0);
    char got[28];
    ASSERT_TRUE(chan_test::readExactly(pair.client, got, 28));
    const unsigned char expected[28] = {0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(got, expected, 28), 0);
}

TEST(IocpSending, LargeMessagesArriveWholeAndInOrderAtASlowReader) {
    ListenerChannel listener;
    AcceptedPair pair(listener);
    ASSERT_NE(pair.channel, nullptr);
    // A small receive window makes the layer's writes go out in parts.
    int small = 16 << 10;
    setsockopt(pair.client, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    const size_t size = 1 << 20;
    const std::string first = pattern(size, 1);
    const std::string second = pattern(size, 2);
    ASSERT_EQ(chanEnqueBuf(pair.channel, iocpFramingTestCopyOf(first), static_cast<int>(size)), 0);
    ASSERT_EQ(chanEnqueBuf(pair.channel, iocpFramingTestCopyOf(second), static_cast<int>(size)), 0);
    std::string got(2 * size, '\0');
    size_t have = 0;
    while (have < got.size()) {
        const size_t piece = std::min<size_t>(32 << 10, got.size() - have);
        ASSERT_TRUE(chan_test::readExactly(pair.client, &got[have], static_cast<int>(piece)));
        have += piece;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(got.compare(0, size, first) == 0);
    EXPECT_TRUE(got.compare(size, size, second) == 0);
    EXPECT_EQ(pair.channel->events & CHAN_EV_ERROR, 0);
}

TEST(IocpSending, RefusedWithoutDataOrAnOpenChannel) {
    ListenerChannel listener;
    AcceptedPair pair(listener);
    ASSERT_NE(pair.channel, nullptr);
    char byte = 'x';
    EXPECT_EQ(chanEnqueBuf(pair.channel, nullptr, 10), -1);
    EXPECT_EQ(chanEnqueBuf(pair.channel, &byte, 0), -1);
    EXPECT_EQ(chanEnqueBuf(nullptr, &byte, 1), -1);
    EXPECT_EQ(chanEnqueHeader(nullptr, 1, 0), -1);
    ASSERT_EQ(_chanClose_(pair.channel), 0);
    EXPECT_EQ(chanEnqueBuf(pair.channel, &byte, 1), -1);
    EXPECT_EQ(_chanClose_(pair.channel), -1);  // already closing
}
