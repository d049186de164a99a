// The TLS bridge in front of the administration port, with real TLS
// clients on loopback: bytes both ways, the peer's address across it, the
// end of either side, a client that never shakes hands, a plain-HTTP client,
// and certificate files that cannot be used.
#include "servers/lum/admin/LumAdminConnectionGate.h"
#include "servers/lum/admin/LumAdminTlsBridge.h"

#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A connected loopback TCP pair: the client's end and the accepted end.
struct TcpPair {
    int client = -1;
    int accepted = -1;
    TcpPair() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = socket(AF_INET, SOCK_STREAM, 0);
        connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        accepted = accept(listener, nullptr, nullptr);
        close(listener);
    }
    ~TcpPair() {
        if (client >= 0) close(client);
    }
};

// Everything readable until the peer closes or the time is up.
std::string readUntilClosed(int fd, int timeoutMs) {
    std::string got;
    char piece[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1) return got + "<open>";
        const ssize_t n = recv(fd, piece, sizeof piece, 0);
        if (n <= 0) return got;
        got.append(piece, static_cast<size_t>(n));
    }
}

class AdminTlsBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ca.writeCertificate(dir.file("ca.pem"));
        ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, dir.file("lum.pem"), dir.file("lum.key"));
        bridge.reset(new LumAdminTlsBridge(dir.file("lum.pem"), dir.file("lum.key"), 300ms, *LumAdminConnectionGate::instance()));
        ASSERT_TRUE(bridge->start());
    }

    // A TLS client on the pair's client end that checks the server against the CA.
    SSL* handshake(int fd) {
        clientContext = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(clientContext, dir.file("ca.pem").c_str(), nullptr);
        SSL_CTX_set_verify(clientContext, SSL_VERIFY_PEER, nullptr);
        SSL* ssl = SSL_new(clientContext);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "localhost");
        return SSL_connect(ssl) == 1 ? ssl : nullptr;
    }

    void TearDown() override {
        bridge.reset();
        if (clientContext) SSL_CTX_free(clientContext);
    }

    testing_util::TempDir dir;
    testing_util::CertificateAuthority ca{"bridge test CA"};
    std::unique_ptr<LumAdminTlsBridge> bridge;
    SSL_CTX* clientContext = nullptr;
};

TEST_F(AdminTlsBridgeTest, BytesCrossBothWaysAndEitherSidesEndEndsTheOther) {
    for (const bool loopEnds : {true, false}) {
        SCOPED_TRACE(loopEnds ? "the loop closes its end" : "the client closes");
        TcpPair pair;
        const int local = bridge->wrap(pair.accepted);
        ASSERT_GE(local, 0);
        SSL* ssl = handshake(pair.client);
        ASSERT_NE(nullptr, ssl);

        const std::string request = "POST / HTTP/1.1\r\n" + std::string(100000, 'r');  // more than one record
        ASSERT_EQ(static_cast<int>(request.size()), SSL_write(ssl, request.data(), static_cast<int>(request.size())));
        std::string seen;
        char piece[65536];
        while (seen.size() < request.size()) {
            pollfd ready{local, POLLIN, 0};
            ASSERT_EQ(1, poll(&ready, 1, 5000));
            const ssize_t n = recv(local, piece, sizeof piece, 0);
            ASSERT_GT(n, 0);
            seen.append(piece, static_cast<size_t>(n));
        }
        EXPECT_EQ(request, seen);

        sockaddr_in peer{};
        ASSERT_TRUE(bridge->peerOf(local, peer));
        EXPECT_EQ(htonl(INADDR_LOOPBACK), peer.sin_addr.s_addr);

        const std::string answer = "HTTP/1.1 200 OK\r\n\r\nfine";
        ASSERT_EQ(static_cast<ssize_t>(answer.size()), send(local, answer.data(), answer.size(), 0));
        std::string got(answer.size(), '\0');
        ASSERT_EQ(static_cast<int>(answer.size()), SSL_read(ssl, &got[0], static_cast<int>(got.size())));
        EXPECT_EQ(answer, got);

        if (loopEnds) {
            close(local);
            EXPECT_LE(SSL_read(ssl, piece, sizeof piece), 0) << "the client sees the end";
        } else {
            SSL_shutdown(ssl);
            shutdown(pair.client, SHUT_WR);
            EXPECT_EQ("", readUntilClosed(local, 5000)) << "the loop sees the end";
            close(local);
        }
        SSL_free(ssl);
        for (int i = 0; i < 100 && bridge->liveConnections() > 0; ++i) std::this_thread::sleep_for(20ms);
        EXPECT_EQ(0u, bridge->liveConnections());
        EXPECT_FALSE(bridge->peerOf(local, peer));
    }
}

TEST_F(AdminTlsBridgeTest, ClientsThatDoNotSpeakTlsAreEnded) {
    {
        // Connected, silent: closed once the handshake time is over.
        TcpPair pair;
        const int local = bridge->wrap(pair.accepted);
        ASSERT_GE(local, 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ("", readUntilClosed(pair.client, 5000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ("", readUntilClosed(local, 5000)) << "the loop's end ends too";
        close(local);
    }
    {
        // Plain HTTP: told in plain HTTP that the port speaks TLS, then closed.
        TcpPair pair;
        const int local = bridge->wrap(pair.accepted);
        const std::string request = "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
        ASSERT_EQ(static_cast<ssize_t>(request.size()), send(pair.client, request.data(), request.size(), 0));
        const std::string answer = readUntilClosed(pair.client, 5000);
        EXPECT_EQ(0u, answer.find("HTTP/1.1 400 Bad Request\r\n")) << answer;
        EXPECT_NE(std::string::npos, answer.find("speaks TLS only")) << answer;
        close(local);
    }
}

// A TLS 1.2 ClientHello that offers one cipher suite (by its number), with
// the groups and signature schemes a suite of any kind needs: written by
// hand, so that what is offered does not depend on the suites this machine's
// TLS library was built or configured with (a system may leave some out).
std::string clientHelloOffering(uint16_t suite) {
    auto bigEndian16 = [](size_t value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xff)};
    };
    const std::string extensions = std::string("\x00\x0a\x00\x06\x00\x04\x00\x1d\x00\x17", 10) +  // x25519, P-256
                                   std::string("\x00\x0b\x00\x02\x01\x00", 6) +  // uncompressed points
                                   std::string("\x00\x0d\x00\x06\x00\x04\x08\x04\x04\x01", 10);  // RSA-PSS, PKCS#1 SHA-256
    const std::string body = std::string("\x03\x03", 2) + std::string(32, '\x5a') +  // version, random
                             std::string("\x00", 1) + bigEndian16(2) + bigEndian16(suite) +  // no session id; one suite
                             std::string("\x01\x00", 2) +  // no compression
                             bigEndian16(extensions.size()) + extensions;
    const std::string handshake = std::string("\x01\x00", 2) + bigEndian16(body.size()) + body;
    return std::string("\x16\x03\x01", 3) + bigEndian16(handshake.size()) + handshake;
}

// Only suites with forward secrecy and an AEAD cipher: TLS 1.3, and TLS 1.2
// with ECDHE and GCM or ChaCha20; static RSA key exchange, finite-field DHE and
// CBC refused. A suite is taken when the server answers its hello with a
// ServerHello, refused when it answers with an alert.
TEST_F(AdminTlsBridgeTest, OnlyForwardSecretSuitesAreTaken) {
    struct Case {
        const char* name;
        uint16_t suite;
        bool taken;
    } cases[] = {
        {"ECDHE-RSA-AES128-GCM-SHA256", 0xc02f, true},
        {"ECDHE-RSA-CHACHA20-POLY1305", 0xcca8, true},
        {"AES128-GCM-SHA256", 0x009c, false},     // static RSA key exchange
        {"AES256-SHA", 0x0035, false},            // static RSA, CBC, SHA-1
        {"ECDHE-RSA-AES128-SHA", 0xc013, false},  // CBC with SHA-1
        {"DHE-RSA-AES128-GCM-SHA256", 0x009e, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpPair pair;
        const int local = bridge->wrap(pair.accepted);
        ASSERT_GE(local, 0);
        const std::string hello = clientHelloOffering(c.suite);
        ASSERT_EQ(static_cast<ssize_t>(hello.size()), send(pair.client, hello.data(), hello.size(), 0));
        // The record's type and, for a handshake record, its first message's.
        const std::string answer = readUntilClosed(pair.client, 5000);
        ASSERT_GE(answer.size(), 6u) << "no answer to the hello";
        const bool serverHello = answer[0] == '\x16' && answer[5] == '\x02';
        const bool alert = answer[0] == '\x15';
        EXPECT_TRUE(serverHello || alert) << "neither a ServerHello nor an alert";
        EXPECT_EQ(c.taken, serverHello);
        close(local);
    }
    // TLS 1.3, through the library: every suite of it is forward-secret and AEAD.
    TcpPair pair;
    const int local = bridge->wrap(pair.accepted);
    ASSERT_GE(local, 0);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, pair.client);
    EXPECT_EQ(1, SSL_connect(ssl));
    SSL_free(ssl);
    SSL_CTX_free(context);
    close(local);
}

TEST(AdminTlsBridgeSetUp, CertificateFilesThatCannotBeUsedAreNamed) {
    testing_util::TempDir dir;
    testing_util::CertificateAuthority ca("set-up CA"), other("another CA");
    ca.issue("localhost", {"DNS:localhost"}, dir.file("lum.pem"), dir.file("lum.key"));
    other.issue("localhost", {"DNS:localhost"}, dir.file("other.pem"), dir.file("other.key"));
    ca.issueValid(-7200, -3600, "localhost", dir.file("expired.pem"), dir.file("expired.key"));
    ca.issueValid(3600, 7200, "localhost", dir.file("early.pem"), dir.file("early.key"));
    struct Case {
        std::string certificate, key;
        const char* reason;
    } cases[] = {
        {dir.file("missing.pem"), dir.file("lum.key"), ""},
        {dir.file("lum.pem"), dir.file("missing.key"), ""},
        {dir.file("lum.pem"), dir.file("other.key"), ""},  // a key that is not the certificate's
        {dir.file("expired.pem"), dir.file("expired.key"), "expired on "},
        {dir.file("early.pem"), dir.file("early.key"), "not valid before "},
    };
    for (const Case& c : cases) {
        try {
            LumAdminTlsBridge bridge(c.certificate, c.key, 1s, *LumAdminConnectionGate::instance());
            ADD_FAILURE() << c.certificate << " " << c.key << " were taken";
        } catch (const std::runtime_error& failure) {
            EXPECT_NE(std::string::npos, std::string(failure.what()).find(c.certificate)) << failure.what();
            EXPECT_NE(std::string::npos, std::string(failure.what()).find(c.reason)) << failure.what();
        }
    }
}

}  // namespace
