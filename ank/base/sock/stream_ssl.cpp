// TLS client streams: the handshake with a time-out and exact transfers.
#include "ank/base/sock/stream.h"

#include "ank/base/support/rud_log.h"
#include "ank/base/sock/tls_params.h"

#include <openssl/err.h>
#include <poll.h>
#include <time.h>

#include <cerrno>

namespace {

// The elapsed time of the handshake; a monotonic clock, so that a change of
// the time of day neither ends nor stretches it.
long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// SSL_set_fd attaches the socket without handing over ownership, so SSL_free leaves it open and
// the caller still has to close it.
int failHandshake(SSL* connection, int error) {
    SSL_free(connection);
    rud_errno = error;
    return -1;
}

}  // namespace

extern "C" int chanSSLConnect(SSL_CTX* context, SSL** connection, const char* parameters, const char* serviceName,
                              const char* hostNames, int sock, int timeoutMs) {
    // With a limit the socket must not block, or SSL_connect could sit in a read past the
    // deadline; non-blocking, it returns and the poll below does the waiting.
    if (timeoutMs > 0)
        sockNonBlocking_(sock);
    else
        sockBlocking_(sock);
    long long start = nowMs();
    long long remaining = timeoutMs;

    SSL* ssl = SSL_new(context);
    if (!ssl) {
        rud_errno = 2;
        return -1;
    }
    if (SSL_set_fd(ssl, sock) != 1) return failHandshake(ssl, 86);

    for (;;) {
        // SSL_get_error also looks at this thread's error queue, so an entry left by an earlier
        // call could make a good result look like a failure.
        ERR_clear_error();
        const int rc = SSL_connect(ssl);
        const int reason = SSL_get_error(ssl, rc);
        if (reason == SSL_ERROR_NONE) {
            // The server is checked before *connection is set, so the caller never receives a
            // connection that failed the check.
            if (checkServerAuth_(ssl, parameters, serviceName, hostNames) != 0) return failHandshake(ssl, 84);
            *connection = ssl;
            return 0;
        }
        short events;
        if (reason == SSL_ERROR_WANT_READ)
            events = POLLIN | POLLPRI;
        else if (reason == SSL_ERROR_WANT_WRITE)
            events = POLLIN | POLLPRI | POLLOUT;
        // A server whose chain does not verify failed server authentication,
        // not the handshake as such.
        else if (SSL_get_verify_mode(ssl) != SSL_VERIFY_NONE && SSL_get_verify_result(ssl) != X509_V_OK)
            return failHandshake(ssl, 84);
        else
            return failHandshake(ssl, 86);
        pollfd wait{sock, events, 0};
        const int waitMs = remaining > 0x7fffffff ? 0x7fffffff : static_cast<int>(remaining > 0 ? remaining : 0);
        const int ready = poll(&wait, 1, waitMs);
        // An interrupted poll is no failure; it falls through to the time accounting. POLLHUP is
        // not tested either, so the next SSL_connect gets to report the cause.
        if ((ready < 0 && errno != EINTR) || (ready > 0 && (wait.revents & (POLLERR | POLLNVAL))))
            return failHandshake(ssl, 26);
        const long long now = nowMs();
        // Each round pays for its handshake step and its wait: of 5000 ms, a round of 1200 leaves
        // 3800. The test follows even a successful poll, so a server sending in small pieces
        // cannot stretch the limit.
        remaining -= now - start;
        if (remaining <= 0) return failHandshake(ssl, 27);
        start = now;
    }
}

extern "C" int sslSetBlocking_(SSL* connection) {
    const int sock = SSL_get_fd(connection);
    sockBlocking_(sock);
    // Without partial writes a blocking SSL_write returns once all its data is written. Automatic
    // retry lets a read carry on past records that hold no application data.
    SSL_clear_mode(connection, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_mode(connection, SSL_MODE_AUTO_RETRY);
    return sock;
}

extern "C" int sslSetNonBlocking_(SSL* connection) {
    const int sock = SSL_get_fd(connection);
    sockNonBlocking_(sock);
    // A write may now stop after some records, and a repeated write may pass the same data from a
    // different address.
    SSL_set_mode(connection, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // On by default since OpenSSL 1.1.1: cleared explicitly.
    SSL_clear_mode(connection, SSL_MODE_AUTO_RETRY);
    return sock;
}

extern "C" int sslWriteFix_(SSL* connection, const char* data, int n) {
    sslSetBlocking_(connection);
    int done = 0;
    while (done < n) {
        ERR_clear_error();
        const int rc = SSL_write(connection, data + done, n - done);
        // Any failure gives -1 without telling how much was already written.
        if (SSL_get_error(connection, rc) != SSL_ERROR_NONE || rc <= 0) return -1;
        done += rc;
    }
    return n;
}

extern "C" int sslReadFix_(SSL* connection, char* buffer, int n) {
    sslSetBlocking_(connection);
    int done = 0;
    while (done < n) {
        ERR_clear_error();
        // One call yields at most one record's data, 16384 bytes, so reading 40000 takes at least
        // three calls.
        const int rc = SSL_read(connection, buffer + done, n - done);
        // The peer's orderly TLS shutdown also ends up here, since fewer than n bytes arrived.
        if (SSL_get_error(connection, rc) != SSL_ERROR_NONE || rc <= 0) return -1;
        done += rc;
    }
    return n;
}
