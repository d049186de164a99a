// Blocking transfers on channels and the request/reply exchange.
#include "ank/base/chan/chan_internal.h"

#include "ank/base/support/qrt_log.h"
#include "ank/base/sock/sockerr.h"
#include "ank/base/sock/sockets.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Transfers move an exact number of bytes over a stream channel's socket, going around the
// channel's queues, and give up after this many system calls. The request/reply exchange builds on
// them: it writes the request and an optional extra buffer, waits for the socket to become
// readable, decodes the header and then reads as many bytes as the header announces. The counted
// transfers do not change the socket's mode, so on a non-blocking socket they fail as soon as it
// would have to wait.
const int kMaxCalls = 3000;
// The longest reply a peer may announce; more is refused unallocated.
const long long kMaxReply = 268435456;

// Looks at type and handle but not at state, so a disabled or still connecting stream passes too.
bool isStream(int chfd) {
    return chanimpl::inRange(chfd) && chans_[chfd].type == CH_STREAM && chans_[chfd].handle >= 0;
}

// Reads up to n bytes in at most 3000 receives; *done holds the bytes read.
// n, or -1 (a socket error, the peer's close, or the calls used up).
int readCounted(int chfd, char* buffer, int n, int* done) {
    *done = 0;
    if (!isStream(chfd)) {
        qserrno = 83;
        return -1;
    }
    const int sock = chans_[chfd].handle;
    // An interrupted receive also counts as a call. If 6000 bytes arrive one at a time, the loop
    // ends with *done at 3000 and the result is -1.
    for (int calls = 0; *done < n && calls < kMaxCalls; ++calls) {
        ssize_t got = recv(sock, buffer + *done, static_cast<size_t>(n - *done), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            errno = qsockError_(errno);
            qserrno = 7;
            return -1;
        }
        // A closed connection can give nothing more.
        if (got == 0) {
            // A close before n bytes is reported like a reset, because recv sets no errno when it
            // returns 0.
            errno = QSOCK_CONNRESET;
            qserrno = 7;
            return -1;
        }
        *done += static_cast<int>(got);
    }
    return *done == n ? n : -1;
}

const char* const kRpc = "chanRpc_()";

}  // namespace

// Also serves as the reader that chanRpc_ hands to readDecodeHdr_, so its signature must match
// what that call expects.
extern "C" int chanReadAll_(int chfd, char* buffer, int n) {
    int done = 0;
    return readCounted(chfd, buffer, n, &done);
}

// A result of -1 does not mean that nothing was sent: part of the data may already be on its way.
// chanFlush_ therefore makes the socket blocking first.
extern "C" int chanWriteAll_(int chfd, const char* data, int n) {
    if (!isStream(chfd)) return -1;
    const int sock = chans_[chfd].handle;
    int done = 0;
    for (int calls = 0; done < n && calls < kMaxCalls; ++calls) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that could end the process.
        ssize_t sent = send(sock, data + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) {
            errno = qsockError_(errno);
            return -1;
        }
        done += static_cast<int>(sent);
    }
    return done == n ? n : -1;
}

extern "C" int chanReadNonBlock_(int chfd, char* buffer, int n, int timeoutSecs) {
    if (!isStream(chfd)) {
        qserrno = 83;
        return -1;
    }
    // The socket stays non-blocking after the call.
    if (setNonBlocking_(chans_[chfd].handle) < 0) {
        logMessage_(LOG_ERR, "%s: %s() failed, %m.", "chanReadNonBlock_", "io_nonblock_");
        qserrno = 69;
        return -1;
    }
    return timedRead_(chans_[chfd].handle, buffer, n, timeoutSecs);
}

// Either half can be left out: a null request goes straight to waiting, and a null reply returns 0
// after sending. On success the caller owns reply->data, which comes from malloc.
extern "C" int chanRpc_(int chfd, ChanBuffer* request, ChanBuffer* reply, struct QrtHeader* replyHeader,
                        int timeoutMs) {
    if (logclass & LC_COMM) logMessage_(LOG_DEBUG1, "%s: Entering ... chfd=%d", kRpc, chfd);
    if (!isStream(chfd)) {
        qserrno = 83;
        return -1;
    }
    if (request) {
        logMessage_(LOG_DEBUG1, "%s: sending %d bytes", kRpc, request->len);
        if (chanWriteAll_(chfd, request->data, request->len) != request->len) return -1;
        ChanBuffer* extra = request->forw;
        // A lone buffer links to itself or to null. Only one linked buffer is sent, even if the
        // chain is longer.
        if (extra && extra != request) {
            logMessage_(LOG_DEBUG1, "%s: sending %d extra bytes", kRpc, extra->len);
            const uint32_t length = static_cast<uint32_t>(extra->len);
            // The extra buffer is preceded by its length, most significant byte first: 258 goes
            // out as 0, 0, 1, 2.
            const char word[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                  static_cast<char>(length >> 8), static_cast<char>(length)};
            if (chanWriteAll_(chfd, word, 4) != 4) return -1;
            if (chanWriteAll_(chfd, extra->data, extra->len) != extra->len) return -1;
        }
    }
    if (!reply) return 0;

    logMessage_(LOG_DEBUG2, "%s: waiting for reply timeout=%d ms", kRpc, timeoutMs);
    // 1500 ms becomes 1 s and 500000 us. The limit covers just this wait, not the reads that
    // follow it.
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int ready = waitReadable_(chanHandle_(chfd), timeoutMs > 0 ? &limit : nullptr);
    if (ready == 0) {
        qserrno = 12;
        return -1;
    }
    if (ready < 0) {
        qserrno = 71;
        return -1;
    }

    logMessage_(LOG_DEBUG2, "%s: reading reply header", kRpc);
    char raw[QRT_HEADER_MAX];
    XDR xdrs;
    xdrmem_create(&xdrs, raw, sizeof(raw), XDR_DECODE);
    QrtHeader header{};
    int rc = readDecodeHdr_(chfd, raw, chanReadAll_, &xdrs, &header);
    if (xdrs.x_ops && xdrs.x_ops->x_destroy) xdrs.x_ops->x_destroy(&xdrs);
    if (rc < 0) return -1;
    // Checked before allocating, as the length comes from the peer. Exactly 268435456 is still
    // accepted.
    if (static_cast<int32_t>(header.length) < 0 || header.length > kMaxReply) {
        qserrno = 84;
        return -1;
    }
    const int length = static_cast<int>(header.length);

    logMessage_(LOG_DEBUG2, "%s: reading reply size=%d", kRpc, length);
    reply->len = length;
    // An earlier data pointer is overwritten, not freed. A reply of length 0 succeeds with data
    // left null.
    reply->data = nullptr;
    if (length > 0) {
        reply->data = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
        if (!reply->data) {
            qserrno = 23;
            return -1;
        }
        int done = 0;
        if (readCounted(chfd, reply->data, length, &done) != length) {
            std::free(reply->data);
            reply->data = nullptr;
            reply->len = 0;
            logMessage_(LOG_DEBUG2, "%s: read only %d bytes", kRpc, done);
            // Replaces the qserrno set by readCounted, so a broken-off body can be told from a
            // failed header.
            qserrno = 2;
            return -1;
        }
    }
    // Filled in only on success; after a failure the caller's header is unchanged.
    if (replyHeader) *replyHeader = header;
    logMessage_(LOG_DEBUG1, "%s: Leaving...repy_size=%d", kRpc, length);
    return 0;
}
