// Connect with a time-out and the readiness waits.
#include "ank/base/sock/sockets.h"

#include "common/net/crv_net.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/sock/sock_internal.h"
#include "ank/base/sock/sockerr.h"

#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstring>

namespace {

// Milliseconds of a time-out; -1 (no limit) for none.
int toMs(const struct timeval* timeout) {
    if (!timeout) return -1;
    long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + timeout->tv_usec / 1000;
    if (ms < 0) ms = 0;
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

int failConnect(int sock, int error) {
    close(sock);
    qserrno = error;
    return -1;
}

}  // namespace

extern "C" int connectTimeout_(const char* host, int port, const struct timeval* timeout) {
    addrinfo* list = host ? ns_getAddrinfoByName_(host) : nullptr;
    if (!list || !list->ai_addr) {
        ns_freeAddrList_(list);
        qserrno = 46;
        return -1;
    }
    sockaddr_storage address{};
    int length = crv_sockaddrLength(list->ai_addr);
    std::memcpy(&address, list->ai_addr, length > 0 ? static_cast<size_t>(length) : 0);
    ns_freeAddrList_(list);
    sockaddr* target = reinterpret_cast<sockaddr*>(&address);
    crv_sockaddrSetPort(target, htons(static_cast<uint16_t>(port)));
    int sock = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) {
        qserrno = 7;
        return -1;
    }
    if (setNonBlocking_(sock) < 0) return failConnect(sock, 86);
    if (connect(sock, target, static_cast<socklen_t>(length)) < 0) {
        int error = qsockError_(errno);
        if (error != QSOCK_WOULDBLOCK && error != QSOCK_INPROGRESS) return failConnect(sock, 70);
    }
    pollfd wait{sock, POLLOUT, 0};
    for (int interrupted = 0;;) {
        int ready = poll(&wait, 1, toMs(timeout));
        if (ready > 0) break;
        if (ready == 0) return failConnect(sock, 12);
        if (errno != EINTR) return failConnect(sock, 71);
        if (++interrupted > 2) return sock;
    }
    // A failed connect is also writable here (the original system reported
    // it apart from writability): its pending error makes it a failed connect.
    int pending = 0;
    socklen_t size = sizeof(pending);
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &pending, &size) < 0 || pending != 0) {
        errno = qsockError_(pending);
        return failConnect(sock, 70);
    }
    return sock;
}

extern "C" int waitReadable_(int sock, const struct timeval* timeout) {
    // poll, not select: descriptors may lie above FD_SETSIZE.
    pollfd wait{sock, POLLIN, 0};
    for (;;) {
        int ready = poll(&wait, 1, toMs(timeout));
        if (ready >= 0 || errno != EINTR) return ready;
    }
}

extern "C" int waitReadableSecs_(int sock, int seconds) {
    timeval limit{seconds, 0};
    int ready = waitReadable_(sock, seconds > 0 ? &limit : nullptr);
    if (ready > 0) return 0;
    qserrno = ready == 0 ? 12 : 71;
    return -1;
}

extern "C" int connectWithin_(int sock, const struct sockaddr* address, socklen_t length, int timeoutMs, int* error) {
    *error = 0;
    if (setNonBlocking_(sock) < 0) {
        *error = qsockError_(errno);
        return CONNECT_FAILED;
    }
    int outcome = CONNECT_DONE;
    if (connect(sock, address, length) < 0) {
        int code = qsockError_(errno);
        if (code != QSOCK_WOULDBLOCK && code != QSOCK_INPROGRESS) {
            *error = code;
            outcome = CONNECT_FAILED;
        } else {
            outcome = -1;  // waiting
        }
    }
    if (outcome == -1) {
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        pollfd wait{sock, POLLOUT, 0};
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
            long long left = timeoutMs - elapsed;
            int ready = poll(&wait, 1, left > 0 ? static_cast<int>(left) : 0);
            if (ready > 0) break;
            if (ready == 0) {
                outcome = CONNECT_TIMEDOUT;
                break;
            }
            if (errno != EINTR) {
                *error = errno;
                outcome = CONNECT_WAIT_FAILED;
                break;
            }
        }
        if (outcome == -1) {
            // Writable also when the connect failed: the pending error tells.
            int pending = 0;
            socklen_t size = sizeof(pending);
            if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &pending, &size) < 0) pending = errno;
            *error = pending ? qsockError_(pending) : 0;
            outcome = pending ? CONNECT_FAILED_LATE : CONNECT_DONE;
        }
    }
    // An abandoned attempt stays with the socket, which the caller owns;
    // nothing of this call outlives it.
    setBlocking_(sock);
    return outcome;
}
