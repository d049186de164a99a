// Blocking stream primitives over plain and TLS connections, and the thread,
// allocation and text helpers beside them.
#include "ank/base/tests/ChanPeers.h"
#include "ank/base/tests/InChild.h"
#include "ank/base/rud/packet_header.h"
#include "ank/base/support/rud_log.h"
#include "ank/base/sock/stream.h"
#include "ank/base/sys/sysprims.h"
#include "ank/base/sock/tls_params.h"

#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ankbase_test::StderrToFile;
using namespace chan_test;
using testing_util::CertificateAuthority;
using testing_util::TempDir;

// A test CA, a server certificate for "localhost" and a TLS server that
// serves connections one at a time with a script.
class TlsServer {
public:
    explicit TlsServer(const TempDir& dir) : ca_("Test CA") {
        caFile = dir.file("ca.pem");
        ca_.writeCertificate(caFile);
        ca_.issue("localhost", {"DNS:localhost"}, dir.file("server.pem"), dir.file("server.key"));
        context_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(context_, dir.file("server.pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context_, dir.file("server.key").c_str(), SSL_FILETYPE_PEM);
        listenLoopback(listener_);
    }
    ~TlsServer() { SSL_CTX_free(context_); }

    int port() const { return listener_.port; }

    // Accepts one connection, runs the handshake, then the script.
    void serveOne(const std::function<void(SSL*)>& script) {
        int conn = accept(listener_.fd, nullptr, nullptr);
        if (conn < 0) return;
        SSL* ssl = SSL_new(context_);
        SSL_set_fd(ssl, conn);
        if (SSL_accept(ssl) == 1 && script) script(ssl);
        SSL_shutdown(ssl);
        SSL_free(ssl);
        close(conn);
    }

    std::string caFile;

private:
    CertificateAuthority ca_;
    SSL_CTX* context_ = nullptr;
    Listener listener_;
};

// A client TLS handshake on a fresh connection to the port.
struct ClientHandshake {
    int sock = -1;
    SSL* ssl = nullptr;
    SSL_CTX* context = nullptr;
    int result = -2;

    ClientHandshake(const std::string& parameters, const char* hostNames, int port, int timeoutMs) {
        context = parseTransportSecurityParams_(parameters.c_str(), 0);
        if (!context) return;
        sock = connectLoopback(port);
        rud_errno = 0;
        result = chanSSLConnect(context, &ssl, parameters.c_str(), "service", hostNames, sock, timeoutMs);
    }
    ~ClientHandshake() {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (sock >= 0) close(sock);
        if (context) SSL_CTX_free(context);
    }
};

TEST(TlsParams, MalformedOrUnloadableParametersAreRefused) {
    TempDir dir;
    TlsServer server(dir);
    struct Case {
        std::string text;
        int serverSide;
        bool accepted;
    } cases[] = {
        {"ssl[CIPHER=,FILETYPE=PEM]", 0, true},
        {"SSL[]", 0, true},
        {"SSL[CAFILE=" + server.caFile + ",SERVER_AUTH=HOST]", 0, true},
        {"SSL[SERVER_AUTH={svc.example}]", 0, true},
        {"SSL[COLOR=blue]", 0, false},
        {"TLS[CIPHER=]", 0, false},
        {"SSL CIPHER=", 0, false},
        {"SSL[FILETYPE=DER]", 0, false},
        {"SSL[CAFILE=" + dir.file("missing.pem") + "]", 0, false},
        {"SSL[CIPHER=NO-SUCH-SUITE]", 0, false},
        {"SSL[SERVER_AUTH=sometimes]", 0, false},
        // Server side: its certificate and key, loaded with the file type.
        {"SSL[CERTIFICATE=" + dir.file("server.pem") + ",PRIVATE_KEY=" + dir.file("server.key") + "]", 1, true},
        {"SSL[CERTIFICATE=" + dir.file("server.pem") + ",PRIVATE_KEY=" + dir.file("server.key") +
             ",FILETYPE=ASN1]", 1, false},
        {"SSL[CERTIFICATE=" + dir.file("missing.pem") + "]", 1, false},
        {"SSL[CERTIFICATE=" + dir.file("server.pem") + ",PRIVATE_KEY=" + dir.file("other.key") + "]", 1, false},
        {"SSL[CIPHER=NO-SUCH-SUITE]", 1, false},
    };
    // A key of another certificate: the server context refuses the pair.
    CertificateAuthority other("Other CA");
    other.issue("other", {"DNS:other"}, dir.file("other.pem"), dir.file("other.key"));
    for (const Case& c : cases) {
        rud_errno = 0;
        SSL_CTX* context = parseTransportSecurityParams_(c.text.c_str(), c.serverSide);
        EXPECT_EQ(context != nullptr, c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_EQ(rud_errno, 85) << c.text;
        }
        if (context) SSL_CTX_free(context);
    }
}

TEST(ChanSSLConnect, ServerAuthenticationForms) {
    TempDir dir;
    TlsServer server(dir);
    const std::string ca = "CAFILE=" + server.caFile;
    struct Case {
        std::string parameters;
        const char* hostNames;
        int rudErrno;  // 0: accepted
    } cases[] = {
        {"SSL[" + ca + ",SERVER_AUTH=HOST]", "localhost", 0},
        {"SSL[" + ca + ",SERVER_AUTH=HOST]", "otherhost localhost.example.com", 0},  // the short form matches
        {"SSL[" + ca + ",SERVER_AUTH=HOST]", "otherhost localhostx", 84},
        {"SSL[" + ca + ",SERVER_AUTH={localhost}]", "anything", 0},
        {"SSL[" + ca + ",SERVER_AUTH={other}]", "localhost", 84},
        // No trusted CA: the chain does not verify inside the handshake, which
        // is a failed server authentication.
        {"SSL[SERVER_AUTH=HOST]", "localhost", 84},
        {"SSL[SERVER_AUTH=NONE]", "otherhost", 0},
    };
    for (const Case& c : cases) {
        Peer peer([&] { server.serveOne(nullptr); });
        ClientHandshake client(c.parameters, c.hostNames, server.port(), 5000);
        if (c.rudErrno == 0) {
            EXPECT_EQ(client.result, 0) << c.parameters << " " << c.hostNames << " rud_errno " << rud_errno;
            EXPECT_NE(client.ssl, nullptr);
        } else {
            EXPECT_EQ(client.result, -1) << c.parameters << " " << c.hostNames;
            EXPECT_EQ(rud_errno, c.rudErrno) << c.parameters << " " << c.hostNames;
            EXPECT_EQ(client.ssl, nullptr);
        }
        // Whatever the outcome, the client closes and the server finishes.
        if (client.ssl) {
            SSL_shutdown(client.ssl);
            SSL_free(client.ssl);
            client.ssl = nullptr;
        }
        close(client.sock);
        client.sock = -1;
    }
}

TEST(ChanSSLConnect, SilentPeerTimesOut) {
    Listener listener;
    listenLoopback(listener);
    int held = -1;
    Peer peer([&] {
        held = accept(listener.fd, nullptr, nullptr);  // accepts, never answers
    });
    SSL_CTX* context = parseTransportSecurityParams_("SSL[]", 0);
    ASSERT_NE(context, nullptr);
    int sock = connectLoopback(listener.port);
    ASSERT_GE(sock, 0);
    SSL* ssl = nullptr;
    Stopwatch watch;
    rud_errno = 0;
    EXPECT_EQ(chanSSLConnect(context, &ssl, "SSL[]", "service", "localhost", sock, 500), -1);
    const long long elapsed = watch.ms();
    EXPECT_EQ(rud_errno, 27);
    EXPECT_EQ(ssl, nullptr);
    EXPECT_GE(elapsed, 490);
    EXPECT_LT(elapsed, 5000);
    peer.join();
    close(held);
    close(sock);
    SSL_CTX_free(context);
}

TEST(SslFix, ReadsPiecesIntoOneBufferAndWritesWhole) {
    TempDir dir;
    TlsServer server(dir);
    std::string echoed;
    Peer peer([&] {
        server.serveOne([&](SSL* ssl) {
            SSL_write(ssl, std::string(60, 'a').data(), 60);
            SSL_write(ssl, std::string(40, 'b').data(), 40);
            char buffer[300];
            int done = 0;
            while (done < 300) {
                int got = SSL_read(ssl, buffer + done, 300 - done);
                if (got <= 0) break;
                done += got;
            }
            echoed.assign(buffer, static_cast<size_t>(done));
        });
    });
    const std::string parameters = "SSL[CAFILE=" + server.caFile + ",SERVER_AUTH=HOST]";
    ClientHandshake client(parameters, "localhost", server.port(), 5000);
    ASSERT_EQ(client.result, 0);
    // Non-blocking after a timed handshake; the fixed reads make it blocking.
    EXPECT_EQ(sslSetNonBlocking_(client.ssl), client.sock);
    EXPECT_TRUE(isNonBlocking(client.sock));
    EXPECT_EQ(SSL_get_mode(client.ssl) & SSL_MODE_AUTO_RETRY, 0u);
    char buffer[100];
    EXPECT_EQ(sslReadFix_(client.ssl, buffer, 100), 100);
    EXPECT_EQ(std::string(buffer, 100), std::string(60, 'a') + std::string(40, 'b'));
    EXPECT_FALSE(isNonBlocking(client.sock));
    EXPECT_NE(SSL_get_mode(client.ssl) & SSL_MODE_AUTO_RETRY, 0u);
    const std::string out(300, 'z');
    EXPECT_EQ(sslWriteFix_(client.ssl, out.data(), 300), 300);
    peer.join();
    EXPECT_EQ(echoed, out);
    // The server has gone: a further read fails.
    EXPECT_EQ(sslReadFix_(client.ssl, buffer, 10), -1);
}

TEST(SockFix, ExactTransfersAndEarlyClose) {
    Listener listener;
    listenLoopback(listener);
    int server = -1;
    Peer peer([&] { server = accept(listener.fd, nullptr, nullptr); });
    int sock = streamSocket_(2, 0);
    ASSERT_GE(sock, 0);
    const sockaddr_in address = loopback(listener.port);
    ASSERT_EQ(chanConnectSocket_(sock, reinterpret_cast<const sockaddr*>(&address), 2000), 0);
    EXPECT_FALSE(isNonBlocking(sock));
    peer.join();
    ASSERT_GE(server, 0);

    EXPECT_EQ(sockWaitReadable_(sock, 100), -1);
    ASSERT_TRUE(writeAll(server, "0123456789"));
    EXPECT_EQ(sockWaitReadable_(sock, 2000), 1);
    sockNonBlocking_(sock);
    char buffer[100];
    EXPECT_EQ(sockReadFix_(sock, buffer, 10), 10);
    EXPECT_FALSE(isNonBlocking(sock));
    EXPECT_EQ(sockWriteFix_(sock, "abc", 3), 3);
    char got[3];
    ASSERT_TRUE(readExactly(server, got, 3));

    ASSERT_TRUE(writeAll(server, std::string(10, 'x')));
    close(server);
    EXPECT_EQ(sockReadFix_(sock, buffer, 100), -1);
    close(sock);

    EXPECT_EQ(streamSocket_(1, 0), -1);
}

TEST(ChanConnectSocket, TimeOutAndRefusalLeaveTheSocketBlocking) {
    Listener full;
    std::vector<int> fillers;
    if (listenFull(full, fillers)) {
        int sock = streamSocket_(2, 0);
        const sockaddr_in address = loopback(full.port);
        Stopwatch watch;
        EXPECT_EQ(chanConnectSocket_(sock, reinterpret_cast<const sockaddr*>(&address), 500), -1);
        EXPECT_GE(watch.ms(), 490);
        EXPECT_LT(watch.ms(), 5000);
        EXPECT_FALSE(isNonBlocking(sock));
        close(sock);
    }
    for (int sock : fillers) close(sock);

    const sockaddr_in closed = loopback(closedPort());
    for (int timeout : {0, 500}) {
        int sock = streamSocket_(2, 0);
        EXPECT_EQ(chanConnectSocket_(sock, reinterpret_cast<const sockaddr*>(&closed), timeout), -1) << timeout;
        EXPECT_FALSE(isNonBlocking(sock));
        close(sock);
    }
}

TEST(MemAlloc, ImpossibleSizeIsLoggedWithTheCaller) {
    const std::string path = "/tmp/ankstream_mem_" + std::to_string(getpid());
    StderrToFile capture(path);
    ankbase_test::startLogAfresh("MemAlloc");
    void* block = memCalloc_(SIZE_MAX / 2, 4, "streamTest");
    const std::string log = capture.text();
    capture.restore();
    std::remove(path.c_str());
    EXPECT_EQ(block, nullptr);
    EXPECT_NE(log.find("streamTest:calloc() failed for count"), std::string::npos) << log;
    void* fine = memAlloc_(16, "streamTest");
    EXPECT_NE(fine, nullptr);
    fine = memRealloc_(fine, 32, "streamTest");
    EXPECT_NE(fine, nullptr);
    free(fine);
}

TEST(TextScan, SignificantLinesAndTokens) {
    TempDir dir;
    const std::string path = dir.file("conf");
    testing_util::writeFile(path, "\n   \n# comment\n   # indented comment\n  first line\n\t\nsecond\n");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    const char* line = readSignificantLine_(file);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), "first line\n");
    line = readSignificantLine_(file);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), "second\n");
    EXPECT_EQ(readSignificantLine_(file), nullptr);
    std::fclose(file);

    std::string text = "  alpha\tbeta   " + std::string(5000, 'w') + " ";
    char* cursor = &text[0];
    EXPECT_STREQ(nextToken_(&cursor), "alpha");
    EXPECT_STREQ(nextToken_(&cursor), "beta");
    const char* longWord = nextToken_(&cursor);
    ASSERT_NE(longWord, nullptr);
    EXPECT_EQ(std::string(longWord), std::string(4095, 'w'));
    EXPECT_EQ(nextToken_(&cursor), nullptr);
}

void* exitWith(void* argument) {
    int* counter = static_cast<int*>(argument);
    ++*counter;
    threadExit_(7);
}

void* returnNine(void*) { return reinterpret_cast<void*>(static_cast<intptr_t>(9)); }

TEST(Threads, CreateJoinExitCodesAndRecursiveLocks) {
    int counter = 0;
    pthread_t thread;
    ASSERT_EQ(threadCreate_(&thread, exitWith, &counter), 0);
    int code = 0;
    EXPECT_EQ(threadJoin_(thread, &code), 0);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(counter, 1);

    // The environment library's starter, with a stack below the minimum.
    intptr_t handle = startThread_(returnNine, 4096, nullptr);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(threadJoin_(static_cast<pthread_t>(handle), &code), 0);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(startThread_(nullptr, 0, nullptr), -1);

    pthread_mutex_t lock;
    EXPECT_EQ(mutexInit_(&lock), 0);
    EXPECT_EQ(mutexLock_(&lock), 0);
    EXPECT_EQ(mutexLock_(&lock), 0);  // taken again by its holder
    EXPECT_EQ(mutexUnlock_(&lock), 0);
    EXPECT_EQ(mutexUnlock_(&lock), 0);
    EXPECT_EQ(mutexDestroy_(&lock), 0);
    EXPECT_EQ(winsockStartup_(), 0);
}

TEST(LibLock, CreatedOnceForManyThreads) {
    static volatile int initialised = 0;
    static pthread_mutex_t lock;
    std::atomic<int> inside{0};
    std::atomic<int> overlap{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                ASSERT_NE(initLibLock_(&initialised, &lock), 0);
                pthread_mutex_lock(&lock);
                if (inside.fetch_add(1) != 0) overlap.fetch_add(1);
                inside.fetch_sub(1);
                pthread_mutex_unlock(&lock);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(overlap.load(), 0);
}

TEST(RudErrors, PerThreadNumberAndTexts) {
    rud_errno = 84;
    int seen = -1;
    std::thread other([&] { seen = rud_errno; });
    other.join();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(rud_errno, 84);
    struct Text {
        int number;
        const char* text;
    } texts[] = {{2, "Cannot allocate memory"},
                 {26, "A socket operation has failed"},
                 {27, "Operation timed out"},
                 {84, "SSL server certificate authentication fail"},
                 {85, "SSL configuration error"},
                 {86, "SSL API failed"},
                 {95, "Unknown ANK error"},
                 {-1, "Unknown ANK error"}};
    for (const Text& t : texts) EXPECT_STREQ(rud_strerror(t.number), t.text) << t.number;
}

TEST(PacketHeaderCoder, SevenWordsInOrder) {
    PacketHeader header;
    header.opCode = 99;
    header.reserved3 = 12;
    initPacketHeader_(&header);
    header.opCode = 7;
    header.status = 3;
    char bytes[PACKET_HEADER_SIZE + 4];
    XDR xdrs;
    xdrmem_create(&xdrs, bytes, sizeof(bytes), XDR_ENCODE);
    ASSERT_EQ(xdr_packetHeader_(&xdrs, &header), 1);
    const unsigned char expected[PACKET_HEADER_SIZE] = {0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0,
                                                        0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::string(bytes, PACKET_HEADER_SIZE), std::string(reinterpret_cast<const char*>(expected), 28));

    PacketHeader decoded;
    xdrmem_create(&xdrs, bytes, PACKET_HEADER_SIZE, XDR_DECODE);
    ASSERT_EQ(xdr_packetHeader_(&xdrs, &decoded), 1);
    EXPECT_EQ(decoded.version, 5);
    EXPECT_EQ(decoded.opCode, 7);
    EXPECT_EQ(decoded.status, 3);
    // A header cut short does not decode.
    xdrmem_create(&xdrs, bytes, PACKET_HEADER_SIZE - 4, XDR_DECODE);
    EXPECT_EQ(xdr_packetHeader_(&xdrs, &decoded), 0);
}

}  // namespace
