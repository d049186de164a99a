// Server-side TLS on completion-port connections, against a TLS client on
// the test's side whose records the test hands to the socket itself.
#include "ank/base/tests/IocpPeers.h"

#include "ank/base/tests/ChanPeers.h"
#include "testing/FreePort.h"
#include "testing/TempDir.h"
#include "testing/TestCertificates.h"
#include "ank/base/support/rud_log.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

using namespace iocp_test;

namespace {

char* iocpTlsTestCopyOf(const std::string& bytes) {
    char* data = static_cast<char*>(std::malloc(bytes.size()));
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

// A test CA's server certificate and the listener parameters naming it.
struct ServerFiles {
    testing_util::TempDir dir;
    testing_util::CertificateAuthority ca{"Test CA"};
    std::string parameters;
    ServerFiles() {
        ca.writeCertificate(dir.file("ca.pem"));
        ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, dir.file("server.pem"), dir.file("server.key"));
        parameters = "SSL[CERTIFICATE=" + dir.file("server.pem") + ",PRIVATE_KEY=" + dir.file("server.key") + "]";
    }
};

// A TLS client over memory buffers: the test decides how its records go
// onto the socket (here: in pieces of a chosen size).
class TlsClient {
public:
    TlsClient(int port, const std::string& caFile) {
        fd_ = chan_test::connectLoopback(port);
        int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        ssl_ = SSL_new(context_);
        SSL_set_bio(ssl_, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
        SSL_set_connect_state(ssl_);
    }
    ~TlsClient() {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }

    // Drives the handshake, writing records in pieces of piece bytes; calls
    // between() after each round. True when it completed.
    bool handshake(size_t piece, const std::function<void()>& between = nullptr) {
        for (int round = 0; round < 100; ++round) {
            const int rc = SSL_do_handshake(ssl_);
            if (!flush(piece)) return false;
            if (rc == 1) return true;
            if (SSL_get_error(ssl_, rc) != SSL_ERROR_WANT_READ) return false;
            if (between) between();
            if (!fill()) return false;
        }
        return false;
    }
    bool send(const std::string& bytes) {
        return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0 && flush(1 << 20);
    }
    // Exactly n decrypted bytes.
    bool receive(std::string& out, size_t n) {
        out.clear();
        char buffer[16384];
        while (out.size() < n) {
            const int got = SSL_read(ssl_, buffer, static_cast<int>(std::min(sizeof(buffer), n - out.size())));
            if (got > 0) {
                out.append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (SSL_get_error(ssl_, got) != SSL_ERROR_WANT_READ || !flush(1 << 20) || !fill()) return false;
        }
        return true;
    }

private:
    bool flush(size_t piece) {
        BIO* out = SSL_get_wbio(ssl_);
        char buffer[4096];
        while (BIO_ctrl_pending(out) > 0) {
            const int got = BIO_read(out, buffer, static_cast<int>(std::min(sizeof(buffer), piece)));
            if (got <= 0) return false;
            if (!chan_test::writeAll(fd_, std::string(buffer, static_cast<size_t>(got)))) return false;
            // Separate pieces, so that the server's reads see them apart.
            if (piece < sizeof(buffer)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool fill() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 30000) != 1) return false;
        char buffer[16384];
        const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        if (got <= 0) return false;
        BIO_write(SSL_get_rbio(ssl_), buffer, static_cast<int>(got));
        return true;
    }

    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
};

struct TlsListener {
    int port = 0;
    IocpChannel* channel = nullptr;
    explicit TlsListener(const std::string& parameters) {
        startLayer();
        port = testing_util::freeLoopbackPort();
        const int number = _chanSSLServerSocket_(port, parameters.c_str());
        EXPECT_GE(number, 0) << rud_errno;
        pollUntil([&] { return (channel = findChannel(number)) != nullptr; }, 1000);
    }
    ~TlsListener() {
        if (channel) closeAndWait(channel);
    }
    static IocpChannel* findChannel(int number) {
        DList* active = nullptr;
        _chanPoll_(nullptr, nullptr, &active, 0);
        for (DListElem* e = active->forw; e != reinterpret_cast<DListElem*>(active); e = e->forw)
            if (reinterpret_cast<IocpChannel*>(e)->chanNo == number) return reinterpret_cast<IocpChannel*>(e);
        return nullptr;
    }
};

}  // namespace

TEST(IocpTls, HandshakeAndAFramedRoundTrip) {
    ServerFiles files;
    TlsListener listener(files.parameters);
    ASSERT_NE(listener.channel, nullptr);
    EXPECT_EQ(_chanIsSSL_(listener.channel), 1);
    std::unique_ptr<TlsClient> client(new TlsClient(listener.port, files.dir.file("ca.pem")));
    IocpChannel* channel = acceptNext(listener.channel);
    ASSERT_NE(channel, nullptr);

    // The handshake runs on the test's thread while the layer serves it on
    // the worker; the test's polls take in the results afterwards.
    ASSERT_TRUE(client->handshake(1 << 20));
    ASSERT_TRUE(client->send(framed("ping over tls")));
    std::vector<std::string> got;
    ASSERT_TRUE(pollUntil([&] {
        for (const std::string& m : drain(channel)) got.push_back(m);
        return !got.empty();
    }));
    EXPECT_EQ(got, std::vector<std::string>{framed("ping over tls")});
    const std::string reply = framed("pong", 2);
    ASSERT_EQ(chanEnqueBuf(channel, iocpTlsTestCopyOf(reply), static_cast<int>(reply.size())), 0);
    std::string read;
    ASSERT_TRUE(client->receive(read, reply.size()));
    EXPECT_EQ(read, reply);
    client.reset();
    closeAndWait(channel);
}

TEST(IocpTls, HandshakeInSmallPiecesDeliversNothingBeforeItEnds) {
    ServerFiles files;
    TlsListener listener(files.parameters);
    ASSERT_NE(listener.channel, nullptr);
    TlsClient client(listener.port, files.dir.file("ca.pem"));
    IocpChannel* channel = acceptNext(listener.channel);
    ASSERT_NE(channel, nullptr);
    bool early = false;
    ASSERT_TRUE(client.handshake(10, [&] {
        DList* active = nullptr;
        _chanPoll_(nullptr, nullptr, &active, 0);
        early = early || channel->recv->count != 0 || (channel->events & CHAN_EV_ERROR);
    }));
    EXPECT_FALSE(early);
    ASSERT_TRUE(client.send(framed("after the handshake")));
    std::vector<std::string> got;
    ASSERT_TRUE(pollUntil([&] {
        for (const std::string& m : drain(channel)) got.push_back(m);
        return !got.empty();
    }));
    EXPECT_EQ(got, std::vector<std::string>{framed("after the handshake")});
    EXPECT_EQ(channel->events & CHAN_EV_ERROR, 0);
    closeAndWait(channel);
}

TEST(IocpTls, MessagesQueuedBeforeTheHandshakeEndsFollowItInOrder) {
    ServerFiles files;
    TlsListener listener(files.parameters);
    ASSERT_NE(listener.channel, nullptr);
    TlsClient client(listener.port, files.dir.file("ca.pem"));
    IocpChannel* channel = acceptNext(listener.channel);
    ASSERT_NE(channel, nullptr);
    // Queued while the client has not even begun: held at the head.
    const std::string first = framed(std::string(100000, 'a'), 1);
    const std::string second = framed(std::string(70000, 'b'), 2);
    ASSERT_EQ(chanEnqueBuf(channel, iocpTlsTestCopyOf(first), static_cast<int>(first.size())), 0);
    ASSERT_EQ(chanEnqueBuf(channel, iocpTlsTestCopyOf(second), static_cast<int>(second.size())), 0);
    ASSERT_TRUE(client.handshake(1 << 20));
    std::string read;
    ASSERT_TRUE(client.receive(read, first.size() + second.size()));
    EXPECT_TRUE(read == first + second);
    closeAndWait(channel);
}

TEST(IocpTls, PlainAndTlsListenersSideBySide) {
    ServerFiles files;
    TlsListener secure(files.parameters);
    ListenerChannel plain;
    ASSERT_NE(secure.channel, nullptr);
    ASSERT_NE(plain.channel, nullptr);
    EXPECT_EQ(_chanIsSSL_(plain.channel), 0);
    TlsClient tlsClient(secure.port, files.dir.file("ca.pem"));
    AcceptedPair plainPair(plain);
    IocpChannel* tlsChannel = acceptNext(secure.channel);
    ASSERT_NE(tlsChannel, nullptr);
    ASSERT_NE(plainPair.channel, nullptr);
    EXPECT_EQ(_chanIsSSL_(tlsChannel), 1);
    EXPECT_EQ(_chanIsSSL_(plainPair.channel), 0);
    ASSERT_TRUE(tlsClient.handshake(1 << 20));
    ASSERT_TRUE(tlsClient.send(framed("secure")));
    ASSERT_TRUE(chan_test::writeAll(plainPair.client, framed("plain")));
    std::vector<std::string> secureGot, plainGot;
    ASSERT_TRUE(pollUntil([&] {
        for (const std::string& m : drain(tlsChannel)) secureGot.push_back(m);
        for (const std::string& m : drain(plainPair.channel)) plainGot.push_back(m);
        return !secureGot.empty() && !plainGot.empty();
    }));
    EXPECT_EQ(secureGot, std::vector<std::string>{framed("secure")});
    EXPECT_EQ(plainGot, std::vector<std::string>{framed("plain")});
    closeAndWait(tlsChannel);
}

TEST(IocpTls, APlainClientOnATlsListenerGetsAnError) {
    ServerFiles files;
    TlsListener listener(files.parameters);
    ASSERT_NE(listener.channel, nullptr);
    const int client = chan_test::connectLoopback(listener.port);
    IocpChannel* channel = acceptNext(listener.channel);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(chan_test::writeAll(client, framed("not a handshake")));
    EXPECT_TRUE(pollUntil([&] { return (channel->events & CHAN_EV_ERROR) != 0; }));
    EXPECT_EQ(channel->recv->count, 0);
    close(client);
    closeAndWait(channel);
}

TEST(IocpTls, BadParametersMakeNoListener) {
    startLayer();
    ServerFiles files;
    const std::string cases[] = {
        "SSL[CERTIFICATE=" + files.dir.file("missing.pem") + ",PRIVATE_KEY=" + files.dir.file("server.key") + "]",
        "SSL[CERTIFICATE=" + files.dir.file("server.pem") + ",PRIVATE_KEY=" + files.dir.file("missing.key") + "]",
        "SSL[NOT_A_KEY=1]",
    };
    for (const std::string& parameters : cases) {
        rud_errno = 0;
        EXPECT_EQ(_chanSSLServerSocket_(testing_util::freeLoopbackPort(), parameters.c_str()), -1) << parameters;
        EXPECT_EQ(rud_errno, 85) << parameters;
    }
    DList* active = nullptr;
    _chanPoll_(nullptr, nullptr, &active, 0);
    EXPECT_EQ(active->count, 0);
}
