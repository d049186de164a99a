// Two processes talking through the messaging core over the SSL driver:
// channels with the name handshake, and calls through a proxy and a stub.
#include "messaging/tests/CallTestSupport.h"
#include "messaging/core/ChannelConnector.h"
#include "testing/ChildProcess.h"
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "messaging/calls/Proxy.h"
#include "messaging/ssldrv/tests/SslTestSupport.h"
#include "messaging/calls/Stub.h"

#include <ace/Unbounded_Set.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>

using coretest::Event;
using coretest::RecorderRef;

namespace {

const ssltest::TestPki& pki() { return ssltest::TestPki::instance(); }

std::string clientArgument(const std::string& caFile) {
    return "SSL[CAFILE=" + caFile + ",SERVER_AUTH=HOST]";
}

class SslMessagingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void TearDown() override {
        if (proxy) proxy->destroy();
        if (stub) stub->destroy();
        if (channel) channel->destroy();
        if (connector) connector->destroy();
        if (peer) {
            peer->closeInput();
            EXPECT_EQ(0, peer->wait());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (started) tranzo::fini();
        if (replies) replies->release();
    }

    // The serving process, with the test server certificate.
    void startPeer() {
        port = testing_util::freeLoopbackPort();
        peer.reset(new testing_util::ChildProcess(
            {SSL_PEER, std::to_string(port), ssltest::serverArgument(pki().serverCert, pki().serverKey)}, {}, "",
            output()));
        ASSERT_TRUE(waitForLine("ready"));
    }

    // Messaging in this process with the SSL driver and that argument, and a
    // channel "sslclient" connecting to the peer.
    void connect(const std::string& clientArg) {
        ASSERT_EQ(0, tranzo::init(2, "TCPIPv4SSL", clientArg.c_str(), nullptr));
        started = true;
        tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
        connector = new tranzo::ChannelConnector(io);
        channel = new tranzo::Channel("sslclient", io);
        const std::string url = "tranzo:TCPIPv4SSL||127.0.0.1:" + std::to_string(port);
        ASSERT_EQ(0, connector->connect(url.c_str(), channel, connected.get(), 5000));
        ASSERT_TRUE(connected->waitFor(Event::CONNECT, 1, 10000));
    }

    // A proxy for the peer's pings and a stub for its pongs.
    void openCalls() {
        proxy = new tranzo::Proxy("Echo", channel, ACE_Time_Value(30));
        stub = new tranzo::Stub("Echo", channel);
        replies = new calltest::Completion;
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        prototypes.insert(new calltest::BytesCall("pong", ""));
        ASSERT_EQ(0, stub->bind(prototypes, replies->reference()));
    }

    std::string output() const { return folder.file("peer.out"); }
    bool waitForLine(const std::string& line, int timeoutMs = 30000) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            std::istringstream text(testing_util::readFile(output()));
            for (std::string l; std::getline(text, l);)
                if (l == line) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testing_util::TempDir folder;
    std::unique_ptr<testing_util::ChildProcess> peer;
    int port = 0;
    bool started = false;
    RecorderRef connected;
    tranzo::ChannelConnector* connector = nullptr;
    tranzo::Channel* channel = nullptr;
    tranzo::Proxy* proxy = nullptr;
    tranzo::Stub* stub = nullptr;
    calltest::Completion* replies = nullptr;
};

}  // namespace

TEST_F(SslMessagingTest, TwoProcessesExchangeCallsOfAnySizeThroughProxyAndStub) {
    ASSERT_NO_FATAL_FAILURE(startPeer());
    ASSERT_NO_FATAL_FAILURE(connect(clientArgument(pki().caFile)));
    ASSERT_EQ(0, connected->events(Event::CONNECT)[0].code);
    EXPECT_EQ("sslpeer", connected->events(Event::CONNECT)[0].text);
    ASSERT_TRUE(waitForLine("accepted 0 sslclient"));
    ASSERT_NO_FATAL_FAILURE(openCalls());

    // A small call, then one of several MiB: each comes back whole.
    std::string large(7u << 20, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131u) ^ (i >> 12));
    ASSERT_EQ(0, proxy->send(new calltest::BytesCall("ping", "hello over TLS"), replies->reference()));
    ASSERT_EQ(0, proxy->send(new calltest::BytesCall("ping", large), replies->reference()));

    // Two sends notified and two replies completed, in order.
    ASSERT_TRUE(replies->waitFor(4, 20000));
    std::vector<std::string> answers;
    int notified = 0;
    for (const calltest::Heard& heard : replies->heard()) {
        if (heard.kind == calltest::Heard::NOTIFY) {
            EXPECT_EQ(0, heard.error);
            ++notified;
        } else {
            EXPECT_EQ(0, heard.error);
            EXPECT_EQ("pong", heard.name);
            answers.push_back(heard.received);
        }
    }
    EXPECT_EQ(2, notified);
    ASSERT_EQ(2u, answers.size());
    EXPECT_EQ("hello over TLS", answers[0]);
    EXPECT_TRUE(answers[1] == large) << "the large reply differs (" << answers[1].size() << " bytes)";
}

// The client trusts another CA: the TLS handshake fails, so the name
// handshake never completes and the connect reports the failure.
TEST_F(SslMessagingTest, AClientThatDoesNotTrustTheServersCaIsRefused) {
    ASSERT_NO_FATAL_FAILURE(startPeer());
    ASSERT_NO_FATAL_FAILURE(connect(clientArgument(pki().otherCaFile)));
    const int32_t code = connected->events(Event::CONNECT)[0].code;
    // The TLS session was aborted (WSAECONNABORTED).
    EXPECT_EQ(-10053, code);
    // The peer never heard of this process.
    EXPECT_FALSE(waitForLine("accepted 0 sslclient", 300));
}

// The start-up error names the set-up failure's text.
TEST_F(SslMessagingTest, AMissingCertificateFileStopsMessagingFromStarting) {
    const std::string missing = folder.file("missing.pem");
    const std::string argument = ssltest::serverArgument(missing, pki().serverKey);
    coretest::LogCollector log("tranzo.Router");
    EXPECT_NE(0, tranzo::init(2, "TCPIPv4SSL", argument.c_str(), nullptr));
    EXPECT_TRUE(log.contains("ERROR", "Error setting SSL sertificate from file '" + missing + "' : "));
    tranzodrv::Driver* driver = nullptr;
    EXPECT_EQ(1, tranzo::createDriver(&driver, 2, nullptr, "TCPIPv4SSL", argument.c_str()));
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(0u, std::string(driver->strerror(1)).rfind("Error setting SSL sertificate from file '" + missing + "' : ", 0))
        << driver->strerror(1);
    driver->destroy();
}
