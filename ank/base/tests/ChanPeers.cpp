/*
 * Builds the far ends that the channel tests talk to, from plain sockets on 127.0.0.1. Ports are
 * chosen by the system and read back, so tests do not collide over fixed numbers. The transfer
 * helpers repeat short reads and writes until the whole count is done, and the header helper uses
 * the library's own encoder, so its bytes match what a channel expects. A static object sets the
 * process-wide conditions first.
 */
#include "ank/base/tests/ChanPeers.h"

#include "ank/base/msg/qrt_header.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

// Privileged local ports need root: elsewhere the library is told not to
// use them (read once, before any socket is made). A peer writing to a
// closed connection gets EPIPE, as in every process of the system.
struct ProcessPolicy {
    // Runs while g_processPolicy is initialized, before main and so before the first test.
    ProcessPolicy() {
        if (geteuid() != 0) setenv("QRT_NON_PRIVILEGED_PORTS", "Y", 1);
        signal(SIGPIPE, SIG_IGN);
    }
} g_processPolicy;

}  // namespace

namespace chan_test {

Listener::~Listener() {
    if (fd >= 0) close(fd);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Binding to port 0 makes the system pick a free port, and getsockname then tells which one.
// Connections complete in the backlog, even before anybody calls accept.
void listenLoopback(Listener& listener, int backlog) {
    listener.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener.fd, backlog);
    socklen_t length = sizeof(address);
    getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length);
    listener.port = ntohs(address.sin_port);
}

// Connects without blocking until an attempt stays pending for 300 ms, which shows that the queue
// takes no more. It gives up after 16 attempts.
bool listenFull(Listener& listener, std::vector<int>& fillers) {
    listenLoopback(listener, 0);
    const sockaddr_in address = loopback(listener.port);
    for (int i = 0; i < 16; ++i) {
        int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Stored before the connect, so the caller gets the pending socket too and must close them
        // all.
        fillers.push_back(sock);
        connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        pollfd wait{sock, POLLOUT, 0};
        if (poll(&wait, 1, 300) == 0) return true;  // this one is left pending
    }
    return false;
}

int closedPort() {
    // A port just released by a socket bound to it; nothing listens there.
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    close(sock);
    return ntohs(address.sin_port);
}

int connectLoopback(int port) {
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0) {
        close(sock);
        return -1;
    }
    return sock;
}

// One recv may return part of the data, so it loops until n bytes are in. False means the peer
// closed or an error came first; the buffer may then be partly filled.
bool readExactly(int fd, char* buffer, int n) {
    int done = 0;
    while (done < n) {
        ssize_t got = recv(fd, buffer + done, static_cast<size_t>(n - done), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<int>(got);
    }
    return true;
}

// MSG_NOSIGNAL turns a write to a closed connection into a false result.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

// The length is merely announced and no body is added, so a test can promise more than it sends.
std::string headerBytes(uint32_t length, int16_t opCode) {
    QrtHeader header{};
    initHeader_(&header);
    header.opCode = opCode;
    header.length = length;
    std::string bytes(static_cast<size_t>(getHdrSize_()), '\0');
    encodeMsgHeader_(&bytes[0], &header);
    return bytes;
}

bool isNonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

}  // namespace chan_test
