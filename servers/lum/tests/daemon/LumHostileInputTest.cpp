// The real lum program under hostile input from peers without any
// credential: attacks on the administration port while a good request must
// still be served within a second, frames announcing 1 GiB on its messaging
// ports (LargeFrameProbe.h), and a flood of connections whose memory must be given back.
#include "servers/lum/tests/AdminRequests.h"
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/tests/LargeFrameProbe.h"
#include "messaging/core/Protocol.h"
#include "servers/lum/tests/LumStack.h"
#include "testing/ProcessMemory.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace lum_test;
using Clock = std::chrono::steady_clock;

// An attacking connection lasts until the director's idle time or request
// deadline ends it. A good request served meanwhile is not waiting for the
// attack to end: its bound is well below the idle time, with a margin for a
// loaded machine. A sanitized director runs several times slower (the build
// gives its tests four times the time).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
const int kIdleSeconds = kSanitized ? 6 : 3;
const int kDeadlineSeconds = kIdleSeconds + 1;
const int64_t kServedWithinMs = kSanitized ? kIdleSeconds * 1000 * 2 / 3 : 1000;

int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A socket the test closes when it goes.
struct Socket {
    explicit Socket(int descriptor) : fd(descriptor) {}
    ~Socket() {
        if (fd >= 0) close(fd);
    }
    int fd;
};

// What the peer wrote until it closed the connection ("" when it did not close in time).
std::string readToClose(int fd, int timeoutMs) {
    std::string answer;
    char chunk[4096];
    const Clock::time_point start = Clock::now();
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int left = timeoutMs - static_cast<int>(msSince(start));
        if (left <= 0 || poll(&ready, 1, left) != 1) return "";
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return answer.empty() ? std::string("closed") : answer;
        answer.append(chunk, static_cast<size_t>(got));
    }
}

// The process's open descriptors (-1 when it is gone).
int openDescriptors(pid_t pid) {
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder) return -1;
    int count = 0;
    while (dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++count;
    closedir(folder);
    return count;
}

class LumHostileInputTest : public LumStackTest {
protected:
    // extra: settings added or changed.
    void startDirector(const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> env = {{"LUM_ADMIN_PORT", std::to_string(adminPort)},
                                                  {"LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort())},
                                                  {"LUM_ADMIN_REQUEST_DEADLINE", std::to_string(kDeadlineSeconds)},
                                                  {"LUM_ADMIN_IO_TIMEOUT", std::to_string(kIdleSeconds)}};
        for (const auto& setting : extra) env[setting.first] = setting.second;
        start({}, env);
        ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    }

    // Milliseconds until a request without credential got its fault.
    int64_t msToServeAGoodRequest() {
        const Clock::time_point start = Clock::now();
        AdminCall call(adminPort, adminPost({"<kelo:lumFoo/>"}));
        const std::string answer = call.answer(5000);
        EXPECT_NE(std::string::npos, answer.find("faultcode")) << answer;
        return msSince(start);
    }

    testing_util::ProcessMemory memory() const { return testing_util::processMemory(lum->pid()); }

    void expectIdleConnectionsMakeWay(bool tls);

    int adminPort = testing_util::freeLoopbackPort();
};

TEST_F(LumHostileInputTest, AttacksOnTheAdminPortLeaveAGoodRequestServedBeforeTheyEnd) {
    startDirector();
    const std::string request = adminPost({"<kelo:lumFoo/>"});
    struct Attack {
        const char* name;
        int connections;
        // What each attacking connection sends first, and in each round after.
        std::string first;
        std::string eachRound;
        // What the director answers the attack before it closes the connection.
        const char* answer;
    } attacks[] = {
        {"slow senders", 8, request.substr(0, 1), "P", "HTTP/1.1 408 "},
        {"silent keep-alive connections", 8, "", "", "closed"},
        {"clients that never read", 8, request + request + request, "", "HTTP/1.1 500 "},
        {"200 idle connections", 200, "", "", "closed"},
        {"a 20-digit length", 8, "POST / HTTP/1.1\r\nContent-Length: 12345678901234567890\r\n\r\n<", "",
         "HTTP/1.1 413 "},
        {"a length that is not a number", 8, "POST / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n", "",
         "HTTP/1.1 400 "},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        std::vector<std::unique_ptr<Socket>> attackers;
        for (int i = 0; i < attack.connections; ++i) {
            attackers.emplace_back(new Socket(connectTo(adminPort)));
            ASSERT_GE(attackers.back()->fd, 0);
            ASSERT_TRUE(coretest::writeAll(attackers.back()->fd, attack.first));
        }
        for (int round = 0; round < 3; ++round) {
            EXPECT_LE(msToServeAGoodRequest(), kServedWithinMs) << "round " << round;
            for (auto& attacker : attackers) coretest::writeAll(attacker->fd, attack.eachRound);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Each attack ends within the deadline or the idle time,
        // whatever it keeps sending.
        for (auto& attacker : attackers) {
            const std::string answer = readToClose(attacker->fd, (kDeadlineSeconds + 2) * 1000);
            EXPECT_EQ(0u, answer.find(attack.answer)) << answer.substr(0, 200);
        }
    }
    EXPECT_EQ(0, kill(lum->pid(), 0)) << "the director is still running";
}

// A profile of nested entities: each level refers to the one below ten
// times, so the document's 2.4 KB expand to 10^levels copies of "lol".
std::string nestedEntityProfile(int levels) {
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Profile [\n<!ENTITY l0 \"lol\">\n";
    for (int level = 1; level <= levels; ++level) {
        text += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) text += "&l" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<Profile><Consumer>&l" + std::to_string(levels) + ";</Consumer></Profile>";
}

std::string largeEntityProfile(size_t entityBytes, int uses) {
    std::string text = "<!DOCTYPE Profile [<!ENTITY big \"" + std::string(entityBytes, 'x') + "\">]>\n<Profile>";
    for (int i = 0; i < uses; ++i) text += "<Consumer>&big;</Consumer>";
    return text + "</Profile>";
}

std::string deeplyNestedProfile(int depth) {
    std::string text = "<Profile>";
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text + "</Profile>";
}

std::string queryAppRequest(const std::string& profile) {
    AdminEnvelope envelope;
    envelope.body = "<kelo:lumQueryApp><appProfile>" + base64(profile) +
                    "</appProfile><xmlQuery>/Profile/Consumer</xmlQuery></kelo:lumQueryApp>";
    return adminPost(envelope);
}

// Profiles sent to the query without credential that would cost the
// director its memory or a worker for long: each is refused with the
// validation's fault, while a good request is served within a second and
// the director's memory stays near its start.
// The XML library is not built with the sanitizer, whose runtime then takes
// each of its allocations: a refused profile of nested entities costs a
// sanitized director seconds of a worker (milliseconds in the plain build).
// There one attack at a time leaves workers for the good request, and the
// attacks' own time is bounded in the plain build only.
const int kAttackCalls = kSanitized ? 1 : 4;

TEST_F(LumHostileInputTest, ProfilesThatExpandOrNestWithoutBoundGetAFaultAndCostLittle) {
    startDirector();
    msToServeAGoodRequest();
    const uint64_t start = memory().resident;
    ASSERT_GT(start, 0u);
    struct Attack {
        const char* name;
        std::string profile;
        // The bound the fault names.
        const char* bound;
    } attacks[] = {
        {"entities nested six deep (10^6 expansions)", nestedEntityProfile(6), "entity expansions"},
        {"entities nested eight deep", nestedEntityProfile(8), "entity expansions"},
        {"an entity of 64 KB used 300 times", largeEntityProfile(64 << 10, 300), "characters of content"},
        {"elements nested 200,000 deep", deeplyNestedProfile(200000), "nests elements deeper"},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        std::vector<std::unique_ptr<AdminCall>> calls;
        const Clock::time_point sent = Clock::now();
        for (int i = 0; i < kAttackCalls; ++i) calls.emplace_back(new AdminCall(adminPort, queryAppRequest(attack.profile)));
        EXPECT_LE(msToServeAGoodRequest(), kServedWithinMs);
        for (auto& call : calls) {
            const std::string answer = call->answer(30000);
            EXPECT_NE(std::string::npos, answer.find("<faultstring>60001:")) << answer.substr(0, 1000);
            EXPECT_NE(std::string::npos, answer.find(attack.bound)) << answer.substr(0, 1000);
        }
        const int64_t took = msSince(sent);
        const uint64_t resident = memory().resident;
        std::printf("%s: %d answered in %lld ms, resident %llu MB (start %llu MB)\n", attack.name, kAttackCalls,
                    static_cast<long long>(took), static_cast<unsigned long long>(resident >> 20),
                    static_cast<unsigned long long>(start >> 20));
        // Unbounded, six levels took the four 21 s and eight levels minutes;
        // bounded they take tens of milliseconds, and up to about a second on
        // two busy cores: 5 s tells the two apart on any machine.
        if (!kSanitized) {
            EXPECT_LE(took, 5000);
        }
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(resident, start + (50u << 20));
#endif
    }
}

// A request the director cannot use gets a status and, where the request
// got as far as a SOAP body, a fault saying why; never an empty reply.
TEST_F(LumHostileInputTest, RequestsTheDirectorCannotUseAreAnsweredWithAStatus) {
    startDirector();
    auto post = [](const std::string& body) {
        return "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/xml\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::string request;
        const char* status;
        bool fault;
    } cases[] = {
        {"a body that is not XML", post("hello"), "HTTP/1.1 400 ", true},
        {"an empty body", post(""), "HTTP/1.1 400 ", true},
        {"an envelope that does not end",
         post("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"),
         "HTTP/1.1 400 ", true},
        {"XML that is not an envelope", post("<a/>"), "HTTP/1.1 400 ", true},
        {"a binary request line", std::string("\x16\x03\x01\x02\x00\x01\x00\xfc\r\n\r\n", 12), "HTTP/1.1 400 ", false},
        {"a request line without a version", "POST /\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 ", false},
        {"a request line of one word", "GARBAGE\r\n\r\n", "HTTP/1.1 400 ", false},
        {"an unknown operation", adminPost({"<kelo:lumFoo/>"}), "HTTP/1.1 500 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminCall call(adminPort, c.request);
        const std::string answer = call.answer(10000);
        EXPECT_EQ(0u, answer.find(c.status)) << answer.substr(0, 600);
        if (c.fault) {
            EXPECT_NE(std::string::npos, answer.find("<faultcode>SOAP-ENV:Client</faultcode>")) << answer;
        }
    }
    EXPECT_LE(msToServeAGoodRequest(), 1000);
}

// Whatever a request carries in its security header, a fault does not
// send it back: the answer goes to whoever sent the request.
TEST_F(LumHostileInputTest, FaultsNeverEchoTheClientsTokenOrCredential) {
    startDirector();
    const std::string secret = "S3CRET-credential-value";
    const std::string token = "T0KEN-value-not-a-token";
    for (const std::string& body :
         {std::string("<kelo:lumFoo/>"), std::string("<kelo:lumShutDown><force>false</force></kelo:lumShutDown>"),
          std::string("<kelo:lumQueryApp><xmlQuery>/a</xmlQuery></kelo:lumQueryApp>"),
          std::string("<kelo:lumViewApp><appName>a</appName></kelo:lumViewApp>"), std::string("<kelo:lumViewApp>")}) {
        SCOPED_TRACE(body);
        for (const AdminEnvelope& envelope : {AdminEnvelope{body, "", secret}, AdminEnvelope{body, token, secret}}) {
            AdminCall call(adminPort, adminPost(envelope));
            const std::string answer = call.answer(10000);
            EXPECT_NE(std::string::npos, answer.find("faultcode")) << answer;
            EXPECT_EQ(std::string::npos, answer.find(secret)) << answer;
            EXPECT_EQ(std::string::npos, answer.find(token)) << answer;
        }
    }
}

// The memory a flood of connections took is given back once they are gone.
TEST_F(LumHostileInputTest, AFloodOfConnectionsLeavesTheDirectorsMemoryNearItsStart) {
    startDirector();
    // One request first, so that what serving needs once is in the start figure.
    msToServeAGoodRequest();
    const uint64_t start = memory().resident;
    ASSERT_GT(start, 0u);
    const int descriptors = openDescriptors(lum->pid());
    // The director has closed the connections of the round before: a busy
    // machine may have it still hold them as the next round comes, and the
    // two together would pass the per-address limit.
    auto closedTheRoundBefore = [&] {
        return eventually([&] { return openDescriptors(lum->pid()) <= descriptors; }, 30000);
    };
    const std::string half = adminPost({"<kelo:lumFoo/>"}).substr(0, 100);
    uint64_t peak = start;
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(closedTheRoundBefore()) << openDescriptors(lum->pid()) << " descriptors, " << descriptors
                                            << " at the start";
        // Held open together (below the per-address limit), half of them
        // with half a request in the director's buffers.
        std::vector<std::unique_ptr<Socket>> flood;
        for (int i = 0; i < 250; ++i) {
            flood.emplace_back(new Socket(connectTo(adminPort)));
            if (i % 2) coretest::writeAll(flood.back()->fd, half);
        }
        EXPECT_LE(msToServeAGoodRequest(), kServedWithinMs);
        peak = std::max(peak, memory().resident);
    }
    ASSERT_TRUE(closedTheRoundBefore());
    EXPECT_LE(msToServeAGoodRequest(), kServedWithinMs);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer holds freed memory back from reuse for a while
    EXPECT_TRUE(eventually([&] { return memory().resident < start + (8u << 20); }, 10000))
        << start << " then " << memory().resident << " (peak " << peak << ")";
#endif
}

// Connections that come faster than the accept thread takes them wait in
// the listening socket's queue: a flood held there must leave room for a good
// client's handshake, which a full queue would drop for a second or more.
// The director is stopped so that it takes none while they come.
TEST_F(LumHostileInputTest, AFloodThatComesWhileTheDirectorIsBusyLeavesRoomForAGoodClient) {
    startDirector();
    msToServeAGoodRequest();
    ASSERT_EQ(0, kill(lum->pid(), SIGSTOP));
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{lum->pid()};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(adminPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The flood, below the per-address limit, and the good client last.
    std::vector<std::unique_ptr<Socket>> flood;
    std::vector<pollfd> connecting;
    for (int i = 0; i < 251; ++i) {
        flood.emplace_back(new Socket(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)));
        ASSERT_GE(flood.back()->fd, 0);
        const int rc = connect(flood.back()->fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS) << std::strerror(errno);
        connecting.push_back({flood.back()->fd, POLLOUT, 0});
    }
    // Each handshake ends in the queue at once or, dropped, not while the
    // director takes nothing.
    const Clock::time_point start = Clock::now();
    size_t connected = 0;
    while (connected < connecting.size() && msSince(start) < 10000) {
        if (poll(connecting.data(), connecting.size(), 100) < 0) break;
        connected = 0;
        for (const pollfd& entry : connecting) {
            int error = -1;
            socklen_t length = sizeof error;
            if ((entry.revents & POLLOUT) && getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                error == 0)
                ++connected;
        }
    }
    EXPECT_EQ(connecting.size(), connected) << "connections whose handshake the full queue dropped";
    kill(lum->pid(), SIGCONT);
    // The good client's connection is the last in the queue.
    const int good = flood.back()->fd;
    fcntl(good, F_SETFL, fcntl(good, F_GETFL) & ~O_NONBLOCK);
    coretest::writeAll(good, adminPost({"<kelo:lumFoo/>"}));
    EXPECT_NE(std::string::npos, readToClose(good, 10000).find("faultcode"));
}

// Before the name handshake a frame may hold a name and no more; after it a
// large frame's memory comes as its bytes do.
TEST_F(LumHostileInputTest, FramesAnnouncingAGibibyteTakeNoMemoryOnTheMessagingPorts) {
    startDirector();
    for (const char* listener : {"ORK", "SDK"}) {
        SCOPED_TRACE(listener);
        const int port = listenerPort(listener);
        ASSERT_GT(port, 0) << log();
        coretest::expectLargeFramesTakeNoMemory(port, [&] { return memory().resident; });
    }
    EXPECT_EQ(0, kill(lum->pid(), 0)) << "the director is still running";
}

// lumUpdateApp answers without a credential: clients that ask for a 5 MB
// answer (near the most a profile's bounds allow) and never read it cannot keep its memory, nor delay a good request.
TEST_F(LumHostileInputTest, ClientsThatNeverReadLargeAnswersLeaveTheDirectorsMemoryNearItsStart) {
    // The answers pile up past their bound only while the first still wait
    // within the idle time: under the thread sanitizer the director makes
    // them so slowly that the first were closed as idle before the thirteenth
    // that the bound needs was made.
#ifdef __SANITIZE_THREAD__
    const int idleSeconds = 60;
#else
    const int idleSeconds = kIdleSeconds;
#endif
    startDirector({{"LUM_ADMIN_IO_TIMEOUT", std::to_string(idleSeconds)},
                   {"LUM_ADMIN_REQUEST_DEADLINE", std::to_string(idleSeconds + 1)}});
    msToServeAGoodRequest();
    const uint64_t start = memory().resident;
    ASSERT_GT(start, 0u);
    const int descriptors = openDescriptors(lum->pid());
    // 3.9 MB of content: its base64 answer is 5.2 MB.
    const std::string profile =
        "<Profile><Consumer>a</Consumer><Pad>" + std::string((4u << 20) - (100u << 10), 'p') + "</Pad></Profile>";
    AdminEnvelope envelope;
    envelope.body = "<kelo:lumUpdateApp><appProfile>" + base64(profile) +
                    "</appProfile><xmlQuery>/Profile/Consumer</xmlQuery><newValue>b</newValue></kelo:lumUpdateApp>";
    const std::string request = adminPost(envelope);
    {
        AdminCall reading(adminPort, request);
        const std::string answer = reading.answer(30000);
        EXPECT_EQ(0u, answer.find("HTTP/1.1 200 ")) << answer.substr(0, 600);
        EXPECT_GT(answer.size(), 5u << 20);
    }
    std::vector<std::unique_ptr<Socket>> readers;
    uint64_t peak = start;
    int64_t slowest = 0;
    for (int i = 0; i < 16; ++i) {
        // A small receive window, so that the answer waits in the director.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int window = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(adminPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
        readers.emplace_back(new Socket(fd));
        ASSERT_TRUE(coretest::writeAll(fd, request));
        if (i % 4 == 3) {
            slowest = std::max(slowest, msToServeAGoodRequest());
            peak = std::max(peak, memory().resident);
        }
    }
    for (int round = 0; round < 3; ++round) {
        slowest = std::max(slowest, msToServeAGoodRequest());
        peak = std::max(peak, memory().resident);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LE(slowest, kServedWithinMs);
    // The answers waiting hold at most 64 MB: the stalest made way.
    EXPECT_TRUE(eventually([&] { return log().find("answers not taken hold") != std::string::npos; }, 10000));
    // The director ends each connection whose answer is not taken.
    EXPECT_TRUE(eventually([&] { return openDescriptors(lum->pid()) <= descriptors; },
                           (idleSeconds + 1 + 10) * 1000))
        << openDescriptors(lum->pid()) << " descriptors, " << descriptors << " at the start";
    [[maybe_unused]] const bool nearStart = eventually([&] { return memory().resident < start + (50u << 20); }, 10000);
    std::printf("16 clients that never read 5 MB answers: good request within %lld ms, resident %llu MB at the "
                "start, %llu MB at the peak, %llu MB after\n",
                static_cast<long long>(slowest), static_cast<unsigned long long>(start >> 20),
                static_cast<unsigned long long>(peak >> 20), static_cast<unsigned long long>(memory().resident >> 20));
#ifndef __SANITIZE_ADDRESS__
    EXPECT_TRUE(nearStart) << start << " then " << memory().resident;
#endif
    EXPECT_EQ(0, kill(lum->pid(), 0)) << "the director is still running";
}

// A peer that completed the name handshake with a made-up name and pushes
// 64 MiB: the memory its frame took is given back once it has gone.
TEST_F(LumHostileInputTest, AMessagePushedAfterTheHandshakeLeavesNoMemoryOnceItsPeerHasGone) {
    startDirector();
    const int port = listenerPort("ORK");
    ASSERT_GT(port, 0) << log();
    const uint64_t start = memory().resident;
    ASSERT_GT(start, 0u);
    uint64_t peak = start;
    for (int round = 0; round < 2; ++round) {
        coretest::ProbePeer peer(port);
        ASSERT_GE(peer.fd, 0);
        ASSERT_TRUE(coretest::completeNameHandshake(peer.fd, "made-up-" + std::to_string(round)));
        const uint32_t length = 64u << 20;
        (void)coretest::writeAll(peer.fd, coretest::header(0, length, tranzo::typeHash("T::a")) +
                                              std::string(length, 'x'));
        peak = std::max(peak, memory().resident);
    }
    [[maybe_unused]] const bool nearStart = eventually([&] { return memory().resident < start + (16u << 20); }, 10000);
    std::printf("64 MiB pushed after a made-up handshake, twice: resident %llu MB at the start, %llu MB at the "
                "peak, %llu MB after\n",
                static_cast<unsigned long long>(start >> 20), static_cast<unsigned long long>(peak >> 20),
                static_cast<unsigned long long>(memory().resident >> 20));
#ifndef __SANITIZE_ADDRESS__
    EXPECT_TRUE(nearStart) << start << " then " << memory().resident;
#endif
    EXPECT_LE(msToServeAGoodRequest(), kServedWithinMs);
}

// A TLS client of the administration port that checks the director's certificate.
struct TlsAdminClient {
    TlsAdminClient(int port, const std::string& caFile) : fd(connectTo(port)) {
        context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        SSL_set1_host(ssl, "localhost");
        shaken = fd >= 0 && SSL_connect(ssl) == 1;
    }
    ~TlsAdminClient() {
        SSL_free(ssl);
        SSL_CTX_free(context);
        if (fd >= 0) close(fd);
    }
    // The answer to the request, read until the director closes ("" when none came).
    std::string ask(const std::string& request) {
        if (!shaken || SSL_write(ssl, request.data(), static_cast<int>(request.size())) <= 0) return "";
        std::string answer;
        char piece[4096];
        for (int got; (got = SSL_read(ssl, piece, sizeof piece)) > 0;) answer.append(piece, static_cast<size_t>(got));
        return answer;
    }
    // True when the director ended the connection within the time.
    bool endedWithin(int timeoutMs) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1) return false;
        char piece[256];
        return SSL_read(ssl, piece, sizeof piece) <= 0;
    }
    int fd;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    bool shaken = false;
};

// The per-address limit of the administration port full of idle
// connections: the oldest idle one makes way for a new client, which is
// served at once. Under TLS the director learns the peer's address across
// its TLS bridge.
void LumHostileInputTest::expectIdleConnectionsMakeWay(bool tls) {
    testing_util::CertificateAuthority ca("hostile test CA");
    ca.writeCertificate(stack.file("ca.pem"));
    ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, stack.file("lum.pem"), stack.file("lum.key"));
    const int port = adminPort;
    std::map<std::string, std::string> extra = {{"LUM_ADMIN_MAX_PEER_CONNECTIONS", "16"}};
    if (tls)
        extra["KELO_ADMIN_TLS"] = "CERTIFICATE=" + stack.file("lum.pem") + ",PRIVATE_KEY=" + stack.file("lum.key");
    startDirector(extra);
    if (HasFatalFailure()) return;
    const std::string request = adminPost({"<kelo:lumFoo/>"});
    std::vector<std::unique_ptr<TlsAdminClient>> tlsIdle;
    std::vector<std::unique_ptr<Socket>> plainIdle;
    for (int i = 0; i < 16; ++i) {
        if (tls) {
            tlsIdle.emplace_back(new TlsAdminClient(port, stack.file("ca.pem")));
            ASSERT_TRUE(tlsIdle.back()->shaken);
        } else {
            plainIdle.emplace_back(new Socket(connectTo(port)));
            ASSERT_GE(plainIdle.back()->fd, 0);
        }
    }
    // The new client takes the place of the oldest idle connection.
    {
        const Clock::time_point start = Clock::now();
        std::string answer;
        if (tls) {
            TlsAdminClient client(port, stack.file("ca.pem"));
            answer = client.ask(request);
        } else {
            AdminCall call(port, request);
            answer = call.answer(5000);
        }
        const int64_t took = msSince(start);
        std::printf("%s, 16 idle connections at the address limit: a new client served in %lld ms\n",
                    tls ? "TLS" : "plain HTTP", static_cast<long long>(took));
        EXPECT_NE(std::string::npos, answer.find("faultcode")) << answer.substr(0, 300);
        EXPECT_LE(took, kServedWithinMs);
        if (tls)
            EXPECT_TRUE(tlsIdle.front()->endedWithin(3000)) << "the oldest idle connection made way";
        else
            EXPECT_EQ("closed", readToClose(plainIdle.front()->fd, 3000)) << "the oldest idle connection made way";
    }
}

TEST_F(LumHostileInputTest, IdleConnectionsAtTheAddressLimitMakeWayForANewClient) {
    expectIdleConnectionsMakeWay(false);
}

TEST_F(LumHostileInputTest, IdleTlsConnectionsAtTheAddressLimitMakeWayForANewClient) {
    expectIdleConnectionsMakeWay(true);
}

// Milliseconds until a new peer of the port got the director's handshake
// (-1 when it did not within 5 s).
int64_t msToGreet(int port) {
    const Clock::time_point start = Clock::now();
    coretest::ProbePeer peer(port);
    char greeting[tranzo::Protocol::HEADER_SIZE];
    pollfd ready{peer.fd, POLLIN, 0};
    if (peer.fd < 0 || poll(&ready, 1, 5000) != 1) return -1;
    if (recv(peer.fd, greeting, sizeof greeting, MSG_WAITALL) != static_cast<ssize_t>(sizeof greeting)) return -1;
    return msSince(start);
}

// Well inside the 5 s handshake deadline, so that the greeting shows the
// oldest connection making way, not the attackers' expiry.
const int64_t kGreetedWithinMs = kSanitized ? 2500 : 1000;

// Peers that open connections and never finish the name handshake cannot
// lock the real clients of their address out of a messaging port: the
// oldest unfinished connection makes way for a new one.
TEST_F(LumHostileInputTest, UnfinishedHandshakesDoNotLockOutTheClientsOfTheirAddress) {
    startDirector();
    [[maybe_unused]] const uint64_t start = memory().resident;
    struct Attack {
        const char* name;
        int connections;
        std::string sent;
    } attacks[] = {
        {"200 silent connections", 200, ""},
        {"200 connections holding half a handshake frame", 200, std::string(8, '\0')},
    };
    for (const char* listener : {"ORK", "SDK"}) {
        const int port = listenerPort(listener);
        ASSERT_GT(port, 0) << log();
        for (const Attack& attack : attacks) {
            SCOPED_TRACE(std::string(listener) + ": " + attack.name);
            std::vector<std::unique_ptr<coretest::ProbePeer>> attackers;
            for (int i = 0; i < attack.connections; ++i) {
                attackers.emplace_back(new coretest::ProbePeer(port));
                ASSERT_GE(attackers.back()->fd, 0);
                coretest::writeAll(attackers.back()->fd, attack.sent);
            }
            const int64_t took = msToGreet(port);
            std::printf("%s, %s: a new peer greeted in %lld ms\n", listener, attack.name, static_cast<long long>(took));
            EXPECT_GE(took, 0);
            EXPECT_LE(took, kGreetedWithinMs);
            // The oldest made way.
            EXPECT_TRUE(attackers.front()->closedWithin(3000));
        }
    }
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(memory().resident, start + (50u << 20)) << start;
#endif
    EXPECT_EQ(0, kill(lum->pid(), 0)) << "the director is still running";
}

}  // namespace
