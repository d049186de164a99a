#include "ank/base/tests/InChild.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockerr.h"
#include "ank/base/sock/sockets.h"
#include "ank/base/mox/mox_client.h"

#include "testing/FreePort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using ankbase_test::runInChild;
using ankbase_test::StderrToFile;

std::string logPath(const char* tag) { return "/tmp/ankbase_sock_" + std::string(tag) + "_" + std::to_string(getpid()); }

int localPort(int sock) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) < 0) return -1;
    return address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

bool isListening(int sock) {
    int on = 0;
    socklen_t length = sizeof(on);
    return getsockopt(sock, SOL_SOCKET, SO_ACCEPTCONN, &on, &length) == 0 && on == 1;
}

bool closeOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// A test listener on every address of the port; -1 when it is taken.
int holdPort(int port) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0 || listen(sock, 4) < 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// Three consecutive held ports; the first is returned.
int holdThreeConsecutive(std::vector<int>& held) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int first = testing_util::freeLoopbackPort();
        if (first > 65533) continue;
        held.clear();
        for (int p = first; p < first + 3; ++p) {
            int sock = holdPort(p);
            if (sock < 0) break;
            held.push_back(sock);
        }
        if (held.size() == 3) return first;
        for (int sock : held) close(sock);
    }
    held.clear();
    return -1;
}

// A connected loopback pair: the client and the accepted peer.
struct Pair {
    int client = -1;
    int peer = -1;
    ~Pair() {
        if (client >= 0) close(client);
        if (peer >= 0) close(peer);
    }
};

void connectPair(Pair& pair) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    pair.client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(pair.client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    pair.peer = accept(listener, nullptr, nullptr);
    close(listener);
    ASSERT_GE(pair.peer, 0);
}

// The peer resets the connection; returns once the reset has come.
void resetByPeer(Pair& pair) {
    linger abort{1, 0};
    setsockopt(pair.peer, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    close(pair.peer);
    pair.peer = -1;
    pollfd wait{pair.client, POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 10000), 1);
}

// A non-blocking client with small buffers sends 1 MiB through send while
// the peer reads it all: the sender meets a full buffer at once and waits.
void sendPastAFullBuffer(int (*send)(int, const char*, int), int readerDelayMs) {
    Pair pair;
    connectPair(pair);
    ASSERT_EQ(setNonBlocking_(pair.client), 0);
    const int small = 64 << 10;
    setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    std::vector<char> data(1 << 20, 'w');
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(readerDelayMs));
        std::vector<char> buffer(1 << 16);
        size_t got = 0;
        for (ssize_t n; got < data.size() && (n = read(pair.peer, buffer.data(), buffer.size())) > 0;)
            got += static_cast<size_t>(n);
        EXPECT_EQ(got, data.size());
    });
    EXPECT_EQ(send(pair.client, data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
    shutdown(pair.client, SHUT_WR);  // the reader ends even when the send failed
    reader.join();
}

// A non-blocking read from a silent peer fails with QSOCK_TIMEDOUT; the
// seconds it took.
double silentPeerTimeOut(int (*read)(int, char*, int)) {
    Pair pair;
    connectPair(pair);
    EXPECT_EQ(setNonBlocking_(pair.client), 0);
    char buffer[10];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read(pair.client, buffer, 10), -1);
    EXPECT_EQ(errno, QSOCK_TIMEDOUT);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Sockets, CreationOverPortsAndRanges) {
    runInChild([] {
        setenv("QRT_NON_PRIVILEGED_PORTS", "Y", 1);
        qserrno = 0;
        EXPECT_EQ(CreateSock_(0, SOCK_STREAM), -1);
        EXPECT_EQ(qserrno, 3);

        // Without privileged ports the system chooses the port.
        int any = CreateSock_(AF_INET, SOCK_STREAM);
        ASSERT_GE(any, 0);
        EXPECT_GE(localPort(any), 1024);
        EXPECT_TRUE(closeOnExec(any));
        close(any);

        const struct {
            uint16_t low, high;
        } systemChosen[] = {{0, 0}, {6000, 5000}};
        for (const auto& c : systemChosen) {
            int sock = createSock2PortRange(AF_INET, c.low, c.high);
            ASSERT_GE(sock, 0) << c.low << "-" << c.high;
            EXPECT_TRUE(isListening(sock));
            EXPECT_GT(localPort(sock), 0);
            EXPECT_TRUE(closeOnExec(sock));
            close(sock);
        }

        std::vector<int> held;
        int first = holdThreeConsecutive(held);
        ASSERT_GT(first, 0);
        std::string path = logPath("range");
        {
            StderrToFile log(path);
            EXPECT_EQ(createSock2PortRange(AF_INET, static_cast<uint16_t>(first), static_cast<uint16_t>(first + 2)), -1);
            std::string line = "All ports in the range <" + std::to_string(first) + "-" + std::to_string(first + 2) +
                               "> are in use. Set a different port range with QRT_NIOS_PORT_RANGE in qrt.conf.";
            EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
        }
        for (int sock : held) close(sock);

        // The walk ends at 65535 (a 16-bit counter would wrap to port 0
        // and listen there).
        int top = holdPort(65535);
        if (top >= 0) {
            StderrToFile log(path);
            EXPECT_EQ(createSock2PortRange(AF_INET, 65535, 65535), -1);
            EXPECT_NE(log.text().find("<65535-65535>"), std::string::npos);
            close(top);
        }
        std::remove(path.c_str());
    });
}

TEST(Sockets, ServerSocketRecord) {
    runInChild([] {
        svrsock* record = svrsockCreate_(0, 0, nullptr, reinterpret_cast<void*>(0x5));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->backlog, 1024);
        EXPECT_EQ(record->port, localPort(record->sock));
        EXPECT_GT(record->port, 0);
        EXPECT_TRUE(isListening(record->sock));
        EXPECT_EQ(record->userData, reinterpret_cast<void*>(0x5));

        char* text = svrsockToString_(record);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), std::string(qs_getmyhostname2()) + ":" + std::to_string(record->port));
        std::free(text);

        int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(record->port);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 0);
        int accepted = svrsockAccept_(record);
        EXPECT_GE(accepted, 0);
        close(accepted);
        close(client);
        svrsockDestroy_(record);

        qserrno = 0;
        EXPECT_EQ(svrsockAccept_(nullptr), -1);
        EXPECT_EQ(qserrno, 3);
    });
}

TEST(Sockets, PoolTriesFifteenForCountsOutOfRange) {
    runInChild([] {
        setenv("QRT_NON_PRIVILEGED_PORTS", "Y", 1);
        logclass = LC_COMM;
        std::string path = logPath("pool");
        for (int wanted : {0, 300}) {
            StderrToFile log(path);
            EXPECT_EQ(opensocks_(wanted), 15) << wanted;
            EXPECT_NE(log.text().find("opensocks_: try to allocate num <15> of socks"), std::string::npos);
            EXPECT_NE(log.text().find("opensocks_: returning num=<15>"), std::string::npos);
        }
        EXPECT_EQ(isReservedSock_(0), 0);
        std::remove(path.c_str());
    });
}

// The privileged-port search binds below 1024: it runs in a network
// namespace of its own (as root, or as root of a new user namespace) so
// that it neither needs nor disturbs the host's ports.
TEST(Sockets, PrivilegedPortsDescendAndWrap) {
    std::fflush(stdout);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(77);
        unsetenv("QRT_NON_PRIVILEGED_PORTS");
        unsetenv("QRT_AUTH");
        unsetenv("ANK_SIMPLIFIED_WEM");
        std::vector<int> first;
        for (int i = 0; i < 12; ++i) {
            int sock = CreateSock_(AF_INET, SOCK_STREAM);
            if (sock < 0) _exit(2);
            first.push_back(sock);
        }
        for (size_t i = 1; i < first.size(); ++i) {
            int previous = localPort(first[i - 1]);
            int expected = previous == 512 ? 1023 : previous - 1;
            if (localPort(first[i]) != expected) _exit(3);
        }
        if (localPort(first[0]) < 512 || localPort(first[0]) > 1023) _exit(4);
        for (int sock : first) close(sock);
        // Walk the cursor down to 512: the socket after it takes 1023.
        bool at512 = false;
        for (int i = 0; i < 520 && !at512; ++i) {
            int sock = CreateSock_(AF_INET, SOCK_STREAM);
            if (sock < 0) _exit(5);
            at512 = localPort(sock) == 512;
            close(sock);
        }
        if (!at512) _exit(6);
        int after = CreateSock_(AF_INET, SOCK_STREAM);
        _exit(after >= 0 && localPort(after) == 1023 ? 0 : 7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace may be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed step " << WEXITSTATUS(status);
}

TEST(Sockets, ExactTransfers) {
    runInChild([] {
        setenv("QRT_IO_TIMEOUT", "2", 1);
        {  // a peer closing after half of the bytes
            Pair pair;
            connectPair(pair);
            ASSERT_EQ(write(pair.peer, "12345", 5), 5);
            close(pair.peer);
            pair.peer = -1;
            char buffer[10];
            EXPECT_EQ(b_read_fix(pair.client, buffer, 10), -1);
            EXPECT_EQ(errno, QSOCK_CONNRESET);
        }
        {  // a silent peer: the I/O time-out of 2 seconds
            const double seconds = silentPeerTimeOut(nb_read_fix);
            EXPECT_GE(seconds, 2.0);
            EXPECT_LT(seconds, 15.0);  // 2 to 3 s on an idle machine
            EXPECT_EQ(getIoTimeout_(), 2000);
        }
        {  // a peer that reset the connection, then a broken pipe
            Pair pair;
            connectPair(pair);
            resetByPeer(pair);
            qserrno = 0;
            EXPECT_EQ(nb_write_fix(pair.client, "data", 4), -1);
            EXPECT_EQ(errno, QSOCK_CONNRESET);
            EXPECT_EQ(nb_write_fix(pair.client, "data", 4), -1);
            EXPECT_EQ(errno, 32);
            EXPECT_EQ(qserrno, 42);
        }
        // a full send buffer of a non-blocking socket waits for the slow reader
        sendPastAFullBuffer(nb_write_fix, 200);
        {  // a pipe whose reader is gone
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            close(fds[0]);
            qserrno = 0;
            EXPECT_EQ(nb_write_fix(fds[1], "data", 4), -1);
            EXPECT_EQ(errno, 32);
            EXPECT_EQ(qserrno, 42);
            close(fds[1]);
        }
        {  // a pipe fed 5 and later 5 more bytes
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
            std::thread writer([&] {
                EXPECT_EQ(write(fds[1], "abcde", 5), 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                EXPECT_EQ(write(fds[1], "fghij", 5), 5);
            });
            char buffer[11] = {};
            EXPECT_EQ(nb_read_fix(fds[0], buffer, 10), 10);
            writer.join();
            EXPECT_STREQ(buffer, "abcdefghij");
            // The end of the pipe is a closed connection.
            close(fds[1]);
            EXPECT_EQ(nb_read_fix(fds[0], buffer, 1), -1);
            EXPECT_EQ(errno, QSOCK_CONNRESET);
            close(fds[0]);
        }
        {  // one short write of a full pipe
            int fds[2];
            ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
            std::vector<char> data(1 << 20, 'x');
            logclass = LC_COMM;
            std::string path = logPath("short");
            StderrToFile log(path);
            EXPECT_EQ(b_write_fix(fds[1], data.data(), static_cast<int>(data.size())), -1);
            std::string text = log.text();
            EXPECT_NE(text.find("9 7.02 b_write_fix(): sent "), std::string::npos) << text;
            EXPECT_NE(text.find(" bytes out of 1048576 bytes, errno = "), std::string::npos) << text;
            log.restore();
            std::remove(path.c_str());
            logclass = 0;
            close(fds[0]);
            close(fds[1]);
        }
    });
}

// The non-blocking socket transfers: every byte, however it comes; a closed
// or reset peer and a silent one each fail with their own code.
TEST(Sockets, NonBlockingSendAndReceive) {
    runInChild([] {
        setenv("QRT_IO_TIMEOUT", "1", 1);
        {  // bytes in two parts, then the peer's close
            Pair pair;
            connectPair(pair);
            ASSERT_EQ(setNonBlocking_(pair.client), 0);
            std::thread writer([&] {
                EXPECT_EQ(write(pair.peer, "abcde", 5), 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                EXPECT_EQ(write(pair.peer, "fghij", 5), 5);
            });
            char buffer[11] = {};
            EXPECT_EQ(nb_recv_fix(pair.client, buffer, 10), 10);
            writer.join();
            EXPECT_STREQ(buffer, "abcdefghij");
            close(pair.peer);
            pair.peer = -1;
            EXPECT_EQ(nb_recv_fix(pair.client, buffer, 1), -1);
            EXPECT_EQ(errno, QSOCK_CONNRESET);
        }
        // a silent peer: the I/O time-out of 1 second
        EXPECT_GE(silentPeerTimeOut(nb_recv_fix), 1.0);
        // a full send buffer waits for the slow reader
        sendPastAFullBuffer(nb_send_fix, 200);
        {  // a peer that reset the connection: a broken pipe
            Pair pair;
            connectPair(pair);
            resetByPeer(pair);
            qserrno = 0;
            EXPECT_EQ(nb_send_fix(pair.client, "data", 4), -1);
            EXPECT_EQ(errno, EPIPE);
            EXPECT_EQ(qserrno, 42);
        }
    });
}

TEST(Sockets, ConnectWithTimeOut) {
    runInChild([] {
        timeval limit{10, 0};
        qserrno = 0;
        EXPECT_EQ(connectTimeout_("no-such-host.invalid", 80, &limit), -1);
        EXPECT_EQ(qserrno, 46);

        int closedPort = testing_util::freeLoopbackPort();
        qserrno = 0;
        EXPECT_EQ(connectTimeout_("127.0.0.1", closedPort, &limit), -1);
        EXPECT_EQ(qserrno, 70);

        int listener = holdPort(0);
        ASSERT_GE(listener, 0);
        int sock = connectTimeout_("127.0.0.1", localPort(listener), &limit);
        ASSERT_GE(sock, 0);
        EXPECT_TRUE(fcntl(sock, F_GETFL) & O_NONBLOCK);
        EXPECT_TRUE(closeOnExec(sock));
        close(sock);

        // A readiness wait that expires.
        Pair pair;
        connectPair(pair);
        qserrno = 0;
        EXPECT_EQ(waitReadableSecs_(pair.client, 1), -1);
        EXPECT_EQ(qserrno, 12);
        ASSERT_EQ(write(pair.peer, "x", 1), 1);
        EXPECT_EQ(waitReadableSecs_(pair.client, 0), 0);
        char c;
        EXPECT_EQ(timedRead_(pair.client, &c, 1, 5), 1);
        close(listener);
    });
}

}  // namespace
