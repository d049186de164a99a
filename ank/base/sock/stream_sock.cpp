// Stream sockets of the orchestration client's connections.
#include "ank/base/sock/stream.h"

#include "ank/base/rud/rud_log.h"
#include "ank/base/sock/sock_internal.h"
#include "ank/base/sock/sockerr.h"

#include "common/net/crv_net.h"
#include "ank/base/log/qrt_log.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Bounds the loops of sockReadFix_ and sockWriteFix_; an interrupted call counts as well.
const int kMaxCalls = 3000;

// "port@address", the form the connection logs use.
std::string portAtAddress(const sockaddr* address) {
    char text[64];
    const char* numeric = crv_sockaddrToString(address, text, sizeof(text));
    // The port arrives in network order, hence ntohs. An address that cannot be formatted leaves
    // the part after "@" empty, since appending a null pointer would be undefined.
    return std::to_string(ntohs(static_cast<uint16_t>(crv_sockaddrGetPort(address)))) + "@" + (numeric ? numeric : "");
}

bool commAndTrace() {
    // Comparing with the full mask requires both bits; a plain non-zero test would be satisfied by
    // either one.
    return (rud_logclass & (RUD_LC_COMM | RUD_LC_TRACE)) == (RUD_LC_COMM | RUD_LC_TRACE);
}

}  // namespace

extern "C" int streamSocket_(int family, int ignored) {
    (void)ignored;
    // The system's 23, or this system's own AF_INET6 (what
    // getPreferredFamily_ gives here).
    if (family == 23) family = AF_INET6;
    // Refused before any system call, so errno tells nothing about this failure.
    if (family != AF_INET && family != AF_INET6) return -1;
    // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
    // exec could inherit the socket.
    return socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

extern "C" int chanConnectSocket_(int sock, const struct sockaddr* address, int timeoutMs) {
    const socklen_t length = static_cast<socklen_t>(crv_sockaddrLength(address));
    // Exactly 0 takes the plain connect; a negative value goes to connectWithin_ like a positive
    // one.
    if (timeoutMs == 0) {
        if (connect(sock, address, length) < 0) {
            rud_logMessage(LOG_DEBUG, "chanConnect_: connected failed with error=%d, socket=%d timeout_ms=%d",
                           qsockError_(errno), sock, timeoutMs);
            return -1;
        }
    } else {
        int error = 0;
        // The outcomes differ in their log text alone: everything but CONNECT_DONE returns -1, and
        // the socket stays open for the caller to close.
        switch (connectWithin_(sock, address, length, timeoutMs, &error)) {
        case CONNECT_DONE:
            break;
        case CONNECT_FAILED_LATE:
            // The system this came from found a failed attempt in the
            // exception set of its select.
            rud_logMessage(LOG_DEBUG,
                           "chanConnect_: connected failed in select with FD_ISSET(error), socket=%d timeout_ms=%d",
                           sock, timeoutMs);
            return -1;
        case CONNECT_FAILED:
            rud_logMessage(LOG_DEBUG, "chanConnect_: connected failed with error=%d, socket=%d timeout_ms=%d", error,
                           sock, timeoutMs);
            return -1;
        default:  // time-out or a failed wait
            rud_logMessage(LOG_DEBUG,
                           "chanConnect_: connected failed in select with error=%d, socket=%d timeout_ms=%d", error,
                           sock, timeoutMs);
            return -1;
        }
        if (commAndTrace())
            rud_logMessage(LOG_DEBUG1, "chanConnect_: select return succeed with socket=%d timeout_ms=%d", sock,
                           timeoutMs);
    }
    // Testing the log classes first spares the getsockname call and the string building when
    // nothing would be logged.
    if (commAndTrace()) {
        sockaddr_storage local{};
        socklen_t size = sizeof(local);
        std::string localText;
        // A failure here leaves the local part of the message empty and does not affect the
        // connection, which is already made.
        if (getsockname(sock, reinterpret_cast<sockaddr*>(&local), &size) == 0)
            localText = portAtAddress(reinterpret_cast<sockaddr*>(&local));
        rud_logMessage(LOG_DEBUG1, "chanConnect_: connected to %s local(%s)", portAtAddress(address).c_str(),
                       localText.c_str());
    }
    return 0;
}

extern "C" int sockNonBlocking_(int sock) {
    int on = 1;
    // FIONBIO changes the non-blocking flag by itself, so the other file status flags need not be
    // read and written back.
    return ioctl(sock, FIONBIO, &on);
}

extern "C" int sockBlocking_(int sock) {
    int off = 0;
    return ioctl(sock, FIONBIO, &off);
}

extern "C" int sockWaitReadable_(int sock, int timeoutMs) {
    // poll, not select: the socket may be numbered above FD_SETSIZE.
    pollfd wait{sock, POLLIN | POLLPRI, 0};
    int ready;
    do {
        // poll would wait without limit on a negative value, so that becomes an immediate check.
        // After a signal the full time-out starts over.
        ready = poll(&wait, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // poll reports POLLERR and POLLHUP unasked, so a broken or closed connection also gives 1 and
    // the following read reveals it.
    return ready > 0 ? 1 : -1;
}

extern "C" int sockReadFix_(int sock, char* buffer, int n) {
    // Needed because an empty non-blocking socket would make recv fail with EAGAIN, which the loop
    // treats as an error. The socket stays blocking after the return.
    sockBlocking_(sock);
    int done = 0;
    for (int calls = 0; done < n && calls < kMaxCalls; ++calls) {
        ssize_t got = recv(sock, buffer + done, static_cast<size_t>(n - done), 0);
        if (got < 0 && errno == EINTR) continue;
        // A close in the middle of the data gives -1, and the number of bytes already placed in
        // buffer is not reported.
        if (got <= 0) return -1;
        done += static_cast<int>(got);
    }
    return done;
}

extern "C" int sockWriteFix_(int sock, const char* data, int n) {
    sockBlocking_(sock);
    int done = 0;
    for (int calls = 0; done < n && calls < kMaxCalls; ++calls) {
        // send may accept part of the data, so each call resumes at done. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a signal.
        ssize_t sent = send(sock, data + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return -1;
        done += static_cast<int>(sent);
    }
    // Less than n means the calls ran out, so callers must compare the result with n and not just
    // test for -1.
    return done;
}
