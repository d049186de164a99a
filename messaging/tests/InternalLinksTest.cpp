// The internal links' transport: the driver argument the one setting gives,
// the argument a published URL may show, and two ends of an internal link
// over mutual TLS through the messaging core.
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/tests/CoreFixture.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/InternalLinks.h"
#include "testing/ScopedEnv.h"
#include "messaging/ssldrv/tests/SslTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using coretest::Event;
using coretest::RecorderRef;

TEST(InternalLinksTest, TheSettingGivesTheSslArgumentWithTheRulesChecksFirst) {
    EXPECT_EQ("", std::string(tranzo::internalTlsArgument(nullptr).c_str()));
    EXPECT_EQ("", std::string(tranzo::internalTlsArgument("").c_str()));
    // The rule's keys come first: a setting that names them again is not heard.
    EXPECT_EQ("SSL[SERVER_AUTH=HOST,CLIENT_AUTH=REQUIRE,CAFILE=/c/ca.pem,CERTIFICATE=/c/h.pem,PRIVATE_KEY=/c/h.key]",
              std::string(tranzo::internalTlsArgument("CAFILE=/c/ca.pem,CERTIFICATE=/c/h.pem,PRIVATE_KEY=/c/h.key")
                              .c_str()));
    EXPECT_EQ("SSL[SERVER_AUTH=HOST,CLIENT_AUTH=REQUIRE,CAFILE=/c/ca.pem,SERVER_AUTH=NONE]",
              std::string(tranzo::internalTlsArgument("CAFILE=/c/ca.pem,SERVER_AUTH=NONE").c_str()));
}

TEST(InternalLinksTest, APublishedArgumentLeavesOutThisHostsCertificateAndKey) {
    const struct {
        const char* argument;
        const char* published;
    } cases[] = {
        {"", ""},
        {"x", "x"},
        {"SSL[]", "SSL[]"},
        {"SSL[CERTIFICATE=/c/h.pem,PRIVATE_KEY=/c/h.key]", "SSL[]"},
        {"SSL[CAFILE=/c/ca.pem,CERTIFICATE=/c/h.pem,SERVER_AUTH=HOST,PRIVATE_KEY=/c/h.key,CLIENT_AUTH=REQUIRE]",
         "SSL[CAFILE=/c/ca.pem,SERVER_AUTH=HOST]"},
        {"SSL[CIPHER=HIGH,FILETYPE=PEM]", "SSL[CIPHER=HIGH,FILETYPE=PEM]"},
        // A name is compared whole.
        {"SSL[CERTIFICATES=a]", "SSL[CERTIFICATES=a]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.published), tranzo::argumentForPeers(c.argument).c_str()) << c.argument;
    EXPECT_EQ("", std::string(tranzo::argumentForPeers(nullptr).c_str()));
}

// A listener on the internal links' driver and a connect on the process's
// internal-link driver, both from the setting in the environment.
class InternalTlsLinkTest : public coretest::CoreFixture {
protected:
    void TearDown() override {
        CoreFixture::TearDown();
        // After the acceptor and the process's drivers.
        delete listenerDriver;
    }
    void listen() {
        listenerDriver = tranzo::newInternalLinkDriver();
        ASSERT_NE(nullptr, listenerDriver->driver());
        acceptor = new tranzo::ChannelAcceptor(localUrl().c_str(), "srv", listenerDriver);
        acceptor->setOwnerOnly(true);
        ASSERT_EQ(0, acceptor->addHandler(server.get()));
        ASSERT_EQ(0, acceptor->accept(0));
    }
    // Connects a channel named "cli" over the driver: the connect's result.
    int32_t connectOver(tranzo::IODriver* io) {
        RecorderRef client;
        tranzo::ChannelConnector* connector = new tranzo::ChannelConnector(io);
        tranzo::Channel* channel = new tranzo::Channel("cli", io);
        int32_t result = connector->connect(localUrl().c_str(), channel, client.get(), 10000);
        if (result == 0) {
            EXPECT_TRUE(client->waitFor(Event::CONNECT, 1));
            result = client->events(Event::CONNECT)[0].code;
        }
        connector->destroy();
        channel->destroy();
        return result;
    }

    const ssltest::TestPki& pki = ssltest::TestPki::instance();
    // The test certificate names localhost.
    std::string localUrl() const { return "tranzo:TCPIPv4||localhost:" + std::to_string(port); }
    RecorderRef server{true};
    tranzo::IODriver* listenerDriver = nullptr;
};

TEST_F(InternalTlsLinkTest, BothEndsWithCertificatesFromTheCaJoinAPeerWithoutOneDoesNot) {
    const std::string setting =
        "CAFILE=" + pki.caFile + ",CERTIFICATE=" + pki.serverCert + ",PRIVATE_KEY=" + pki.serverKey;
    testing_util::ScopedEnv tls(tranzo::INTERNAL_TLS_SETTING, setting.c_str());
    ASSERT_NO_FATAL_FAILURE(listen());
    tranzo::IODriver* outgoing = tranzo::internalLinkDriver();
    ASSERT_NE(nullptr, outgoing);
    EXPECT_EQ(outgoing, tranzo::internalLinkDriver());
    EXPECT_EQ("TCPIPv4SSL", std::string(outgoing->driverName().c_str()));
    EXPECT_EQ(0, connectOver(outgoing));
    ASSERT_TRUE(server->waitFor(Event::ACCEPT, 1));
    EXPECT_EQ(0, server->events(Event::ACCEPT)[0].code);
    EXPECT_EQ("cli", server->events(Event::ACCEPT)[0].text);

    // A TLS client that trusts the CA but shows no certificate of its own.
    tranzo::IODriver bare(0, "TCPIPv4SSL", ("SSL[CAFILE=" + pki.caFile + ",SERVER_AUTH=HOST]").c_str(), nullptr);
    ASSERT_NE(nullptr, bare.driver());
    EXPECT_NE(0, connectOver(&bare));
    // And a plain TCP client.
    tranzo::IODriver plain(0, nullptr, nullptr, nullptr);
    EXPECT_NE(0, connectOver(&plain));
    // Only the first connect joined.
    size_t joined = 0;
    for (const Event& event : server->events(Event::ACCEPT)) joined += event.code == 0 ? 1 : 0;
    EXPECT_EQ(1u, joined);
}

TEST_F(InternalTlsLinkTest, WithoutTheSettingTheLinksArePlainTcp) {
    testing_util::ScopedEnv tls(tranzo::INTERNAL_TLS_SETTING, nullptr);
    ASSERT_NO_FATAL_FAILURE(listen());
    EXPECT_NE("TCPIPv4SSL", std::string(listenerDriver->driverName().c_str()));
    tranzo::IODriver* outgoing = tranzo::internalLinkDriver();
    EXPECT_NE("TCPIPv4SSL", std::string(outgoing->driverName().c_str()));
    // Not the process's driver, which serves the client-facing links under their own keep-alive rule.
    EXPECT_NE(create_IO_Driver(0, nullptr, nullptr, nullptr), outgoing);
    EXPECT_EQ(0, connectOver(outgoing));
    ASSERT_TRUE(server->waitFor(Event::ACCEPT, 1));
    EXPECT_EQ(0, server->events(Event::ACCEPT)[0].code);
}

}  // namespace
