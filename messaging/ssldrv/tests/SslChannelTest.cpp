// SSL driver channels on loopback: the TLS byte stream under the driver
// contract, peer verification, and peers that do not speak TLS.
#include "messaging/ssldrv/tests/SslTestSupport.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <list>
#include <poll.h>
#include <unistd.h>

using namespace drvtest;
using namespace ssltest;

namespace {

const TestPki& sslChannelTestPki() { return TestPki::instance(); }

// The host name as gethostname gives it, the same call the driver uses to pick its own list out of
// SERVER_AUTH. The zeroed array and the size less one keep the text NUL-terminated even when the
// name is cut; a failed call gives "".
std::string thisHost() {
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    return name;
}

std::string clientArgument(const std::string& caFile, const std::string& serverAuth) {
    return "SSL[CAFILE=" + caFile + ",SERVER_AUTH=" + serverAuth + "]";
}

// Repeatable test bytes: the same length and seed give the same string, so the receiver's data can
// be compared without a stored copy.
std::string pattern(size_t length, unsigned seed) {
    std::string s(length, '\0');
    // The arithmetic is unsigned and wraps modulo 2^32. Seed 0 would start at x = 1; the first
    // step makes x = 1103527590, and its top byte is 65, 'A'.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// An acceptor of one driver and a channel of another (or the same) driver
// connected to it: the accepted (server) and the connected (client) end.
class SslPair {
public:
    // Channels and the acceptor go before the drivers that made them. The handlers and the sent
    // buffers are members, so they still exist while this body runs and late callbacks can reach
    // them. A test that destroys a channel itself must null the pointer here.
    ~SslPair() {
        if (server) server->destroy();
        if (client) client->destroy();
        if (acceptor) acceptor->destroy();
        // Destroying a driver delivers its last callbacks to the handlers.
        if (clientDriver && clientDriver != serverDriver) clientDriver->destroy();
        // Reached once even when both pointers name one driver, since the line before skips a
        // client driver equal to this one.
        if (serverDriver) serverDriver->destroy();
    }

    // Stops at the first failed ASSERT and leaves the remaining pointers null, which the
    // destructor tolerates. An ASSERT only returns from this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void start(const std::string& serverArg, const std::string& clientArg) {
        serverDriver = makeSslDriver(serverArg);
        ASSERT_NE(nullptr, serverDriver);
        // Equal arguments share one driver, so its two contexts serve both ends of the connection;
        // different arguments give two independently configured drivers in the same process.
        clientDriver = clientArg == serverArg ? serverDriver : makeSslDriver(clientArg);
        ASSERT_NE(nullptr, clientDriver);
        port = testing_util::freeLoopbackPort();
        acceptor = serverDriver->createAcceptor(loopback(port).c_str());
        ASSERT_NE(nullptr, acceptor);
        ASSERT_EQ(0, acceptor->accept(&serverEvents, 0));
    }

    // Connects a client channel to 127.0.0.1 and takes the accepted one.
    void connect() {
        // The counts from before the connection are the indexes of its own events. After four
        // earlier accepts, accepts is 4: the wait is for a fifth event, and index 4 is the new
        // channel.
        size_t connects = clientEvents.count(Event::CONNECT);
        size_t accepts = serverEvents.count(Event::ACCEPT);
        tranzodrv::Connector* connector = clientDriver->createConnector();
        client = clientDriver->createChannel();
        ASSERT_EQ(0, connector->connect(client, loopback(port).c_str(), &clientEvents, 5000));
        ASSERT_TRUE(clientEvents.waitFor(Event::CONNECT, connects + 1));
        connector->destroy();
        // Code 0 here says nothing about the peer checks: the refusal cases below also pass this
        // line, and their failure shows up in the later receives.
        ASSERT_EQ(0, clientEvents.events(Event::CONNECT)[connects].code);
        ASSERT_TRUE(serverEvents.waitFor(Event::ACCEPT, accepts + 1));
        server = serverEvents.events(Event::ACCEPT)[accepts].channel;
        ASSERT_NE(nullptr, server);
    }

    // Sends copies of the parts that live as long as the pair (a driver
    // writes from the caller's buffers until send_CB).
    int32_t send(tranzodrv::Channel* channel, RecordingHandler& handler, const std::vector<std::string>& parts,
                 void* act) {
        // A std::list does not move its elements when it grows, so the pointers taken from this
        // entry stay valid while later sends append theirs. Entries are not removed before the
        // pair goes.
        const std::vector<std::string>& kept = *sent.insert(sent.end(), parts);
        std::vector<const char*> buffers;
        std::vector<size_t> lengths;
        for (const std::string& p : kept) {
            buffers.push_back(p.data());
            lengths.push_back(p.size());
        }
        return channel->send(static_cast<int32_t>(parts.size()), buffers.data(), lengths.data(), &handler, 10000,
                             act);
    }

    // Events are kept apart by end, not by driver: with one shared driver the accepted channel
    // still reports here and the connected one to clientEvents.
    RecordingHandler serverEvents;
    RecordingHandler clientEvents;
    tranzoSslTcpDrv::TcpDriver* serverDriver = nullptr;
    tranzoSslTcpDrv::TcpDriver* clientDriver = nullptr;
    tranzodrv::Acceptor* acceptor = nullptr;
    tranzodrv::Channel* server = nullptr;
    tranzodrv::Channel* client = nullptr;
    int port = 0;
    std::list<std::vector<std::string>> sent;
};

// Gives tests short names for the members of one SslPair; tests that need a fresh pair per case
// build SslPair directly.
class SslPairTest : public ::testing::Test {
protected:
    // Must stay the first member: the references below bind to its fields, and members are
    // initialized in the order of their declaration.
    SslPair pair;
    RecordingHandler& serverEvents = pair.serverEvents;
    RecordingHandler& clientEvents = pair.clientEvents;
    // A reference to the pointer, not a copy: when a test sets server or client to nullptr, the
    // pair's destructor sees it and does not destroy the channel again.
    tranzodrv::Channel*& server = pair.server;
    tranzodrv::Channel*& client = pair.client;
    int& port = pair.port;
    void start(const std::string& serverArg, const std::string& clientArg) { pair.start(serverArg, clientArg); }
    void connect() { pair.connect(); }
    int32_t send(tranzodrv::Channel* channel, RecordingHandler& handler, const std::vector<std::string>& parts,
                 void* act) {
        return pair.send(channel, handler, parts, act);
    }
};

// One argument fit for either end: the certificate and key serve the accepting side, CAFILE and
// SERVER_AUTH the connecting side. Passed twice to start(), it yields a single driver.
std::string bothRoles() {
    return serverArgument(sslChannelTestPki().serverCert, sslChannelTestPki().serverKey, "CAFILE=" + sslChannelTestPki().caFile + ",SERVER_AUTH=HOST");
}

TEST_F(SslPairTest, TwoChannelsOfOneProcessCompleteTheHandshakeAndExchangeBytes) {
    ASSERT_NO_FATAL_FAILURE(start(bothRoles(), bothRoles()));
    ASSERT_NO_FATAL_FAILURE(connect());
    char atServer[5];
    char atClient[6];
    // Each buffer is exactly as long as the message it awaits, 5 bytes for "hello" and 6 for
    // "world!", because the test expects one receive event per message.
    ASSERT_EQ(0, server->receive(atServer, sizeof(atServer), &serverEvents, 5000));
    ASSERT_EQ(0, client->receive(atClient, sizeof(atClient), &clientEvents, 5000));
    // The client speaks first, in two buffers; then the server answers.
    ASSERT_EQ(0, send(client, clientEvents, {"hel", "lo"}, reinterpret_cast<void*>(1)));
    ASSERT_TRUE(serverEvents.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(0, serverEvents.events(Event::RECEIVE)[0].code);
    EXPECT_EQ("hello", serverEvents.events(Event::RECEIVE)[0].data);
    ASSERT_EQ(0, send(server, serverEvents, {"world!"}, reinterpret_cast<void*>(2)));
    ASSERT_TRUE(clientEvents.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(0, clientEvents.events(Event::RECEIVE)[0].code);
    EXPECT_EQ("world!", clientEvents.events(Event::RECEIVE)[0].data);
    ASSERT_TRUE(clientEvents.waitFor(Event::SEND, 1));
    EXPECT_EQ(0, clientEvents.events(Event::SEND)[0].code);
}

TEST_F(SslPairTest, TwoMessagesBackToBackGiveTwoSendCallbacksInOrder) {
    ASSERT_NO_FATAL_FAILURE(start(bothRoles(), bothRoles()));
    ASSERT_NO_FATAL_FAILURE(connect());
    // Nine bytes hold both messages, "one+" (4) and "two++" (5), so a single receive shows that
    // the four buffers arrive joined in order.
    char buffer[9];
    ASSERT_EQ(0, server->receive(buffer, sizeof(buffer), &serverEvents, 5000));
    ASSERT_EQ(0, send(client, clientEvents, {"one", "+"}, reinterpret_cast<void*>(1)));
    ASSERT_EQ(0, send(client, clientEvents, {"two", "++"}, reinterpret_cast<void*>(2)));
    ASSERT_TRUE(clientEvents.waitFor(Event::SEND, 2));
    std::vector<Event> sends = clientEvents.events(Event::SEND);
    ASSERT_EQ(2u, sends.size());
    // The act pointers are mere tags, not addresses to follow; they tell which send a callback
    // belongs to.
    EXPECT_EQ(reinterpret_cast<void*>(1), sends[0].act);
    EXPECT_EQ(reinterpret_cast<void*>(2), sends[1].act);
    EXPECT_EQ(0, sends[0].code);
    EXPECT_EQ(0, sends[1].code);
    ASSERT_TRUE(serverEvents.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ("one+two++", serverEvents.events(Event::RECEIVE)[0].data);
}

// Several MiB each way at once: reads and writes of one session interleave
// on the workers, record by record.
TEST_F(SslPairTest, LargeMessagesBothWaysAtOnceArriveWhole) {
    ASSERT_NO_FATAL_FAILURE(start(bothRoles(), bothRoles()));
    ASSERT_NO_FATAL_FAILURE(connect());
    const std::string header(16, 'h');
    // 6 MiB (6291456 bytes) one way and 5 MiB the other, from different seeds, so bytes delivered
    // to the wrong direction cannot compare equal.
    const std::string toServer = pattern(6u << 20, 1);
    const std::string toClient = pattern(5u << 20, 2);
    std::string atServer(header.size() + toServer.size(), '\0');
    std::string atClient(header.size() + toClient.size(), '\0');
    // Both receives are posted before either send, so neither direction has to wait for the other
    // to finish.
    ASSERT_EQ(0, server->receive(&atServer[0], atServer.size(), &serverEvents, 20000));
    ASSERT_EQ(0, client->receive(&atClient[0], atClient.size(), &clientEvents, 20000));
    ASSERT_EQ(0, send(client, clientEvents, {header, toServer}, reinterpret_cast<void*>(1)));
    ASSERT_EQ(0, send(server, serverEvents, {header, toClient}, reinterpret_cast<void*>(2)));
    ASSERT_TRUE(serverEvents.waitFor(Event::RECEIVE, 1, 20000));
    ASSERT_TRUE(clientEvents.waitFor(Event::RECEIVE, 1, 20000));
    EXPECT_EQ(0, serverEvents.events(Event::RECEIVE)[0].code);
    EXPECT_EQ(0, clientEvents.events(Event::RECEIVE)[0].code);
    // Compared as a bool: EXPECT_EQ would print megabytes of binary data on a mismatch.
    EXPECT_TRUE(atServer == header + toServer);
    EXPECT_TRUE(atClient == header + toClient);
    ASSERT_TRUE(clientEvents.waitFor(Event::SEND, 1));
    ASSERT_TRUE(serverEvents.waitFor(Event::SEND, 1));
    EXPECT_EQ(0, clientEvents.events(Event::SEND)[0].code);
    EXPECT_EQ(0, serverEvents.events(Event::SEND)[0].code);
}

// After a completed handshake the closing side sends its close notice.
TEST_F(SslPairTest, APeerThatClosesGivesNotConnected) {
    ASSERT_NO_FATAL_FAILURE(start(bothRoles(), bothRoles()));
    ASSERT_NO_FATAL_FAILURE(connect());
    char buffer[4];
    ASSERT_EQ(0, server->receive(buffer, sizeof(buffer), &serverEvents, 5000));
    ASSERT_EQ(0, send(client, clientEvents, {"ping"}, reinterpret_cast<void*>(1)));
    // The delivered "ping" proves that the handshake is complete on both sides before the client
    // closes; otherwise the close would test a broken handshake instead.
    ASSERT_TRUE(serverEvents.waitFor(Event::RECEIVE, 1));
    ASSERT_EQ(0, serverEvents.events(Event::RECEIVE)[0].code);
    ASSERT_TRUE(clientEvents.waitFor(Event::SEND, 1));

    // Posted before the client goes, so the close has to complete a receive that is already
    // waiting.
    ASSERT_EQ(0, server->receive(buffer, sizeof(buffer), &serverEvents, 5000));
    client->destroy();
    // Without this the pair's destructor would destroy the channel a second time.
    client = nullptr;
    ASSERT_TRUE(serverEvents.waitFor(Event::RECEIVE, 2));
    EXPECT_EQ(-10057, serverEvents.events(Event::RECEIVE)[1].code);
}

TEST_F(SslPairTest, AReceiveTimeOutAbortsTheReceiveAndThePendingSend) {
    ASSERT_NO_FATAL_FAILURE(start(bothRoles(), bothRoles()));
    ASSERT_NO_FATAL_FAILURE(connect());
    // The server never reads: the client's large send stays pending.
    const std::string large = pattern(32u << 20, 3);
    // send() copies the 32 MiB into the pair, so the bytes outlive the abort below whatever this
    // function's locals do.
    ASSERT_EQ(0, send(client, clientEvents, {large}, reinterpret_cast<void*>(1)));
    char buffer[4];
    // The server sends nothing, so only the limit of 100 can end this receive. The send was given
    // 10000, so its failure with the same code comes from the receive's time-out, not its own.
    ASSERT_EQ(0, client->receive(buffer, sizeof(buffer), &clientEvents, 100));
    ASSERT_TRUE(clientEvents.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(-995, clientEvents.events(Event::RECEIVE)[0].code);
    ASSERT_TRUE(clientEvents.waitFor(Event::SEND, 1));
    EXPECT_EQ(-995, clientEvents.events(Event::SEND)[0].code);
}

// The client checks the server when SERVER_AUTH asks for it: the chain
// against its trusted CAs and the names in the certificate.
TEST(SslAuthenticationTest, ServerAuthenticationRefusesAWrongCaOrAWrongName) {
    // One row: the certificate the server shows, the client's whole driver argument, and whether
    // the handshake must succeed. reason is read only for refused rows.
    struct Case {
        const char* what;
        std::string serverCert, serverKey, clientArg;
        bool accepted;
        const char* reason;  // in the client's line of the refused handshake
    };
    const std::vector<Case> cases = {
        {"the right CA and the address the client connected to", sslChannelTestPki().serverCert, sslChannelTestPki().serverKey,
         clientArgument(sslChannelTestPki().caFile, "HOST"), true, ""},
        {"a CA that did not sign the server", sslChannelTestPki().serverCert, sslChannelTestPki().serverKey,
         clientArgument(sslChannelTestPki().otherCaFile, "HOST"), false, "certificate verify failed"},
        {"a certificate for another host", sslChannelTestPki().elsewhereCert, sslChannelTestPki().elsewhereKey,
         clientArgument(sslChannelTestPki().caFile, "HOST"), false, "mismatch)"},
        {"a listed name the certificate carries", sslChannelTestPki().elsewhereCert, sslChannelTestPki().elsewhereKey,
         clientArgument(sslChannelTestPki().caFile, "{elsewhere.invalid}"), true, ""},
        {"a listed name the certificate lacks", sslChannelTestPki().elsewhereCert, sslChannelTestPki().elsewhereKey,
         clientArgument(sslChannelTestPki().caFile, "{localhost;other.invalid}"), false, "mismatch)"},
        {"the list for this host, not the default", sslChannelTestPki().elsewhereCert, sslChannelTestPki().elsewhereKey,
         clientArgument(sslChannelTestPki().caFile, "{localhost}" + thisHost() + "{other.invalid elsewhere.invalid}"), true, ""},
        {"no check asked for", sslChannelTestPki().serverCert, sslChannelTestPki().serverKey, clientArgument(sslChannelTestPki().otherCaFile, "NONE"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the pair, so it is destroyed after it and collects the lines of both
        // drivers for this row alone.
        testing_util::LogCollector log("messaging.tls");
        // Contexts are configured once, when a driver is constructed, so each row needs a new pair
        // of drivers.
        SslPair pair;
        ASSERT_NO_FATAL_FAILURE(pair.start(serverArgument(c.serverCert, c.serverKey), c.clientArg));
        ASSERT_NO_FATAL_FAILURE(pair.connect());
        char atServer[4];
        char atClient[4];
        ASSERT_EQ(0, pair.server->receive(atServer, sizeof(atServer), &pair.serverEvents, 5000));
        ASSERT_EQ(0, pair.client->receive(atClient, sizeof(atClient), &pair.clientEvents, 5000));
        // A refusing client may have closed already: then the send is refused.
        const int32_t sent = pair.send(pair.client, pair.clientEvents, {"ping"}, reinterpret_cast<void*>(1));
        // An accepted row must have its send taken. A refused row may see 0 or -9, depending on
        // whether the client has closed yet; another result fails.
        if (c.accepted || sent != 0) {
            ASSERT_EQ(c.accepted ? 0 : -9, sent);
        }
        ASSERT_TRUE(pair.serverEvents.waitFor(Event::RECEIVE, 1));
        Event atServerEnd = pair.serverEvents.events(Event::RECEIVE)[0];
        if (c.accepted) {
            EXPECT_EQ(0, atServerEnd.code);
            ASSERT_EQ(0, pair.send(pair.server, pair.serverEvents, {"pong"}, reinterpret_cast<void*>(2)));
            ASSERT_TRUE(pair.clientEvents.waitFor(Event::RECEIVE, 1));
            EXPECT_EQ("pong", pair.clientEvents.events(Event::RECEIVE)[0].data);
        } else {
            // Nothing reaches the server; the client's operations fail on
            // the aborted session and the connection is closed.
            EXPECT_LT(atServerEnd.code, 0);
            ASSERT_TRUE(pair.clientEvents.waitFor(Event::RECEIVE, 1));
            EXPECT_EQ(-10053, pair.clientEvents.events(Event::RECEIVE)[0].code);
            if (sent == 0) {
                ASSERT_TRUE(pair.clientEvents.waitFor(Event::SEND, 1));
                EXPECT_LT(pair.clientEvents.events(Event::SEND)[0].code, 0);
            }
            // A receive posted after the failure is turned down by its return value, so no further
            // event is awaited.
            EXPECT_EQ(-9, pair.client->receive(atClient, sizeof(atClient), &pair.clientEvents, 0));
        }
        // A refused handshake is logged once per side with the peer and the reason.
        const auto refusals = [&] {
            std::vector<std::string> lines;
            for (const std::string& line : log.messagesAt("WARN"))
                if (line.find("The TLS handshake with 127.0.0.1:") == 0) lines.push_back(line);
            return lines;
        };
        if (c.accepted) {
            EXPECT_TRUE(refusals().empty()) << testing::PrintToString(refusals());
            continue;
        }
        // Both drivers log in this process, hence two lines, one from each end. The wait is needed
        // because the receive events do not show that both lines are already written.
        EXPECT_TRUE(testing_util::eventually([&] { return refusals().size() == 2; }))
            << testing::PrintToString(refusals());
        // One line with the reason is enough: only the client, which verifies the certificate, is
        // expected to know why it refused.
        bool named = false;
        for (const std::string& line : refusals()) named = named || line.find(c.reason) != std::string::npos;
        EXPECT_TRUE(named) << testing::PrintToString(refusals());
    }
}

// Mutual TLS: a server that requires a client certificate serves only a
// client whose certificate its CA signed; the client still checks the server.
TEST(SslAuthenticationTest, ClientAuthenticationRefusesAClientWithoutACertificateFromTheCa) {
    struct Case {
        const char* what;
        std::string serverCa, clientArg;
        bool accepted;
        const char* reason;  // in the server's line of the refused handshake
    };
    // Shared by all rows, so the client's own check of the server passes throughout and only the
    // client certificate decides the outcome.
    const std::string clientChecks = "CAFILE=" + sslChannelTestPki().caFile + ",SERVER_AUTH=HOST";
    // The client presents the test server's certificate as its own. It is signed by caFile, so it
    // passes in the first row and fails in the third, where the server trusts otherCaFile instead.
    const std::vector<Case> cases = {
        {"a client certificate from the CA", sslChannelTestPki().caFile,
         serverArgument(sslChannelTestPki().serverCert, sslChannelTestPki().serverKey, clientChecks), true, ""},
        {"no client certificate", sslChannelTestPki().caFile, "SSL[" + clientChecks + "]", false,
         "peer did not return a certificate"},
        {"a client certificate from a CA the server does not trust", sslChannelTestPki().otherCaFile,
         serverArgument(sslChannelTestPki().serverCert, sslChannelTestPki().serverKey, clientChecks), false,
         "certificate verify failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::LogCollector log("messaging.tls");
        SslPair pair;
        // CLIENT_AUTH appears only in the server's argument, so the two arguments differ and
        // start() makes two drivers.
        ASSERT_NO_FATAL_FAILURE(pair.start(
            serverArgument(sslChannelTestPki().serverCert, sslChannelTestPki().serverKey, "CAFILE=" + c.serverCa + ",CLIENT_AUTH=REQUIRE"),
            c.clientArg));
        ASSERT_NO_FATAL_FAILURE(pair.connect());
        char atServer[4];
        char atClient[4];
        ASSERT_EQ(0, pair.server->receive(atServer, sizeof(atServer), &pair.serverEvents, 5000));
        ASSERT_EQ(0, pair.client->receive(atClient, sizeof(atClient), &pair.clientEvents, 5000));
        // With TLS 1.3 the client may finish its side before the server
        // refuses it: its send may still be taken.
        pair.send(pair.client, pair.clientEvents, {"ping"}, reinterpret_cast<void*>(1));
        ASSERT_TRUE(pair.serverEvents.waitFor(Event::RECEIVE, 1));
        const Event atServerEnd = pair.serverEvents.events(Event::RECEIVE)[0];
        if (c.accepted) {
            EXPECT_EQ(0, atServerEnd.code);
            EXPECT_EQ("ping", atServerEnd.data);
            ASSERT_EQ(0, pair.send(pair.server, pair.serverEvents, {"pong"}, reinterpret_cast<void*>(2)));
            ASSERT_TRUE(pair.clientEvents.waitFor(Event::RECEIVE, 1));
            EXPECT_EQ("pong", pair.clientEvents.events(Event::RECEIVE)[0].data);
        } else {
            // Nothing reaches the server, and the client's connection ends.
            EXPECT_LT(atServerEnd.code, 0);
            // Only the sign of the code is checked: how the client learns of the refusal depends
            // on how far its side of the handshake has come.
            ASSERT_TRUE(pair.clientEvents.waitFor(Event::RECEIVE, 1));
            EXPECT_LT(pair.clientEvents.events(Event::RECEIVE)[0].code, 0);
        }
        // The log is read once, after both ends have reported, and the lines are not counted; the
        // server's line must be there by then.
        std::vector<std::string> refusals;
        for (const std::string& line : log.messagesAt("WARN"))
            if (line.find("The TLS handshake with 127.0.0.1:") == 0) refusals.push_back(line);
        if (c.accepted) {
            EXPECT_TRUE(refusals.empty()) << testing::PrintToString(refusals);
            continue;
        }
        bool named = false;
        for (const std::string& line : refusals) named = named || line.find(c.reason) != std::string::npos;
        EXPECT_TRUE(named) << testing::PrintToString(refusals);
    }
}

// A peer that does not speak TLS: the accepted channel's read fails, the
// connection is closed, and the driver serves the next connection.
TEST_F(SslPairTest, APeerThatSendsGarbageInsteadOfAHelloIsClosed) {
    ASSERT_NO_FATAL_FAILURE(start(bothRoles(), bothRoles()));
    // The third entry passes its length, 5, because its last byte is a NUL at which a plain
    // literal would be cut off.
    const std::vector<std::string> garbage = {
        "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n",
        pattern(512, 7),
        std::string("\x16\x03\x01\x40\x00", 5) + "truncated hello",  // a record that never ends
        std::string(),                                                 // nothing at all
    };
    // Counts the raw connections so far; connection k has the accept event at index k - 1.
    size_t accepted = 0;
    for (const std::string& bytes : garbage) {
        int fd = rawConnect(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(serverEvents.waitFor(Event::ACCEPT, ++accepted));
        tranzodrv::Channel* channel = serverEvents.events(Event::ACCEPT)[accepted - 1].channel;
        ASSERT_NE(nullptr, channel);
        std::vector<char> buffer(16);
        // Makes the index of this round's receive event independent of the rounds before it.
        size_t receivesBefore = serverEvents.count(Event::RECEIVE);
        ASSERT_EQ(0, channel->receive(buffer.data(), buffer.size(), &serverEvents, 5000));
        // The empty entry writes nothing, so the half-close that follows is all the driver sees of
        // that peer. In the other rounds it marks the end of the bytes, so the driver need not
        // wait for more.
        if (!bytes.empty()) {
            ASSERT_TRUE(rawWriteAll(fd, bytes.data(), bytes.size()));
        }
        ::shutdown(fd, SHUT_WR);
        ASSERT_TRUE(serverEvents.waitFor(Event::RECEIVE, receivesBefore + 1));
        EXPECT_LT(serverEvents.events(Event::RECEIVE)[receivesBefore].code, 0);
        EXPECT_NE(-995, serverEvents.events(Event::RECEIVE)[receivesBefore].code);  // not the time-out
        // The driver closed its end: the raw peer reads to the end.
        pollfd p{fd, POLLIN, 0};
        // Whatever the driver sent before closing is read and dropped.
        char sink[1024];
        ssize_t n = 1;
        while (n > 0 && ::poll(&p, 1, 5000) == 1) n = ::recv(fd, sink, sizeof(sink), 0);
        // n starts at 1, so a poll that runs out of its 5 seconds leaves it positive and fails
        // here. An orderly end gives 0 and a reset gives -1; both count as closed.
        EXPECT_LE(n, 0);
        ::close(fd);
        // These channels are not stored in the pair, so its destructor would not destroy them.
        channel->destroy();
    }
    // And a TLS peer still gets through.
    ASSERT_NO_FATAL_FAILURE(connect());
}

}  // namespace
