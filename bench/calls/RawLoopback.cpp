/*
 * Opens loopback TCP sockets and moves fixed-size messages over blocking streams. The send and
 * receive loops work through the RawStream interface, so they run unchanged on any stream type. No
 * message framing goes on the wire: both ends must agree on size and count beforehand, or they
 * lose their place in the byte stream.
 */
#include "bench/calls/RawLoopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace bench {

int listenLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0 the real number exists only after bind, so it is read back from the socket.
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

void noDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

int connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        ::close(fd);
        return -1;
    }
    noDelay(fd);
    return fd;
}

bool rawPair(int& client, int& server) {
    int port = 0;
    int l = listenLoopback(port);
    if (l < 0) return false;
    // One thread can do both ends: the kernel completes the handshake into the listen backlog, so
    // connect returns before accept4 is called.
    client = connectLoopback(port);
    server = ::accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(l);
    if (client < 0 || server < 0) return false;
    noDelay(server);
    return true;
}

// A stream that ends before n bytes counts as failure, even if some bytes were already stored in
// p.
bool RawStream::readAll(char* p, size_t n) {
    while (n > 0) {
        ssize_t r = readSome(p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The stream owns the descriptor it was given; callers must not close it themselves.
RawSocketStream::~RawSocketStream() { ::close(fd_); }

ssize_t RawSocketStream::readSome(char* p, size_t n) {
    for (;;) {
        ssize_t r = ::read(fd_, p, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

bool RawSocketStream::writeAll(const char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::write(fd_, p, n);
        // An interrupted write that returns -1 has moved no bytes, so repeating it duplicates
        // nothing.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool RawSocketStream::writeBatch(const char* batch, size_t size, int count) {
    // writev rejects more than IOV_MAX entries, so larger batches go out in several calls.
    const int most = IOV_MAX < 1024 ? IOV_MAX : 1024;
    std::vector<iovec> iov(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) iov[i] = {const_cast<char*>(batch) + size * static_cast<size_t>(i), size};
    size_t first = 0;
    while (first < iov.size()) {
        const int use = static_cast<int>(iov.size() - first < static_cast<size_t>(most) ? iov.size() - first : most);
        ssize_t r = ::writev(fd_, &iov[first], use);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        // A short write can end inside a message. With three 100-byte entries and r = 250, the
        // loop skips two entries and leaves 50, so the third restarts at offset 50 with 50 bytes
        // to go. Testing left > 0 first keeps the loop from reading past the last entry when
        // everything was written.
        size_t left = static_cast<size_t>(r);
        while (left > 0 && left >= iov[first].iov_len) left -= iov[first++].iov_len;
        if (left > 0) {
            iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

bool sendMessages(RawStream& stream, size_t size, int count, int batch) {
    if (batch <= 1) {
        std::vector<char> message(size, 't');
        for (int i = 0; i < count; ++i)
            if (!stream.writeAll(message.data(), size)) return false;
        return true;
    }
    std::vector<char> messages(size * static_cast<size_t>(batch), 't');
    // The last batch may be smaller: 300 messages in batches of 128 go out as 128, 128 and 44.
    for (int sent = 0; sent < count; sent += batch)
        if (!stream.writeBatch(messages.data(), size, count - sent < batch ? count - sent : batch)) return false;
    return true;
}

bool receiveMessages(RawStream& stream, size_t size, int count, bool bulk) {
    if (!bulk) {
        std::vector<char> message(size);
        for (int i = 0; i < count; ++i)
            if (!stream.readAll(message.data(), size)) return false;
        return true;
    }
    const size_t CHUNK = 262144;
    std::vector<char> chunk(CHUNK);
    // Bulk reads ignore message borders and only count bytes. Capping each read at what is left
    // keeps it from consuming bytes that follow this run.
    size_t left = size * static_cast<size_t>(count);
    while (left > 0) {
        ssize_t r = stream.readSome(chunk.data(), left < CHUNK ? left : CHUNK);
        if (r <= 0) return false;
        left -= static_cast<size_t>(r);
    }
    return true;
}

}  // namespace bench
