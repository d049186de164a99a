#ifndef MESSAGING_TESTS_COREFIXTURE_H
#define MESSAGING_TESTS_COREFIXTURE_H

// A process with the TCP driver loaded and, on demand, a server (acceptor)
// on a free loopback port, plus raw peers that complete the handshake.

#include "messaging/core/ChannelAcceptor.h"
#include "messaging/tests/CoreTestSupport.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "messaging/core/MessagingLimits.h"
#include "messaging/core/Protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace coretest {

class CoreFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
        port = testing_util::freeLoopbackPort();
        address = "127.0.0.1:" + std::to_string(port);
        url = "tranzo:TCPIPv4||" + address;
    }

    void TearDown() override {
        if (acceptor) {
            acceptor->cancel();
            acceptor->destroy();
        }
        // The driver's end aborts what its channels still have under way and
        // delivers every callback still due before it returns.
        tranzo::fini();
        tranzo::setHandshakeTimeLimitMs(tranzo::DEFAULT_HANDSHAKE_TIME_LIMIT_MS);
        tranzo::setMaxFrameBodyLength(tranzo::DEFAULT_MAX_FRAME_BODY);
        tranzo::setHandshakeFrameLimit(tranzo::DEFAULT_HANDSHAKE_FRAME_LIMIT);
        tranzo::setPendingHandshakesPerPeer(tranzo::DEFAULT_PENDING_HANDSHAKES_PER_PEER);
    }

    // Listens as a process of that name; the handler hears of every channel.
    void serve(const char* name, tranzo::CompletionHandler* handler) {
        acceptor = new tranzo::ChannelAcceptor(url.c_str(), name, io);
        ASSERT_EQ(0, acceptor->addHandler(handler));
        ASSERT_EQ(0, acceptor->accept(0));
    }

    // A raw peer that reads the server's handshake and answers with its own
    // name; the accept_CB it causes is the handler's count-th.
    int handshakenPeer(const std::string& peerName, Recorder* handler, size_t count = 1) {
        const int fd = rawConnect(port);
        std::string greeting;
        EXPECT_TRUE(readExactly(fd, 16, greeting));
        uint32_t nameLength;
        std::memcpy(&nameLength, greeting.data() + 8, 4);
        EXPECT_TRUE(readExactly(fd, nameLength, greeting));
        EXPECT_TRUE(writeAll(fd, frame(tranzo::typeHash(tranzo::handshakeType()), peerName)));
        EXPECT_TRUE(handler->waitFor(Event::ACCEPT, count));
        return fd;
    }

    tranzo::IODriver* io = nullptr;
    tranzo::ChannelAcceptor* acceptor = nullptr;
    int port = 0;
    std::string address;
    std::string url;
};

}  // namespace coretest

#endif
