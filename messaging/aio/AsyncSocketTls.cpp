// The TLS half of AsyncSocket: reads and writes through the socket's TLS
// session, each side blocked on what the session asked for and woken by
// that readiness event (a read may wait for room, a write for bytes).
#include "messaging/aio/AsyncSocket.h"

#include <cerrno>
#include <sys/epoll.h>

namespace aio {

// Takes ownership of stream whatever the outcome: a failed start deletes it, a successful one
// publishes it in tls_. Both side locks are held, so no read or write can begin between the check
// that neither is pending and the switch to TLS.
int AsyncSocket::startTls(TlsStream* stream) {
    ReadLock rguard(*this);
    WriteGuard wguard(wr_.lock);
    int err = 0;
    if (closed_)
        err = EBADF;
    else if (tls_.load() || rd_.kind != NONE || wr_.kind != NONE)
        err = EBUSY;
    else
        err = stream->attach(fd_);
    if (err != 0) {
        delete stream;
        return err;
    }
    // Both sides start out ready, so the first TLS operation tries the session at once instead of
    // waiting for an event.
    rd_.ready = wr_.ready = true;
    rd_.tlsWait = wr_.tlsWait = TlsWait::NONE;
    waitFor(READ_SIDE | WRITE_SIDE, 0);
    // Stored last, with release order: the failure getters load it with acquire and no lock, and
    // must see a fully attached stream.
    tls_.store(stream, std::memory_order_release);
    return 0;
}

std::string AsyncSocket::tlsFailure() const {
    TlsStream* tls = tls_.load(std::memory_order_acquire);
    return tls ? tls->failure() : std::string();
}

std::string AsyncSocket::tlsHandshakeFailure() const {
    TlsStream* tls = tls_.load(std::memory_order_acquire);
    return tls ? tls->handshakeFailure() : std::string();
}

// Under rd_.lock with a read pending.
AsyncSocket::Progress AsyncSocket::performTlsRead(int& err, intptr_t& value) {
    // Relaxed is enough here, since startTls stores the pointer while holding this same lock.
    TlsStream* tls = tls_.load(std::memory_order_relaxed);
    while (rd_.done < rd_.length) {
        // The session already reported that it is blocked; onTlsEvents sets ready again when the
        // awaited event comes.
        if (!rd_.ready) return PENDING;
        size_t want = rd_.length - rd_.done;
        if (want > MAX_TRANSFER) want = MAX_TRANSFER;
        TlsStep step = tls->read(rd_.buffer + rd_.done, want);
        if (step.bytes > 0) {
            rd_.done += step.bytes;
            // A plain read ends with the first bytes that arrive; an exact one loops until length
            // is filled, or ends early below with the count so far.
            if (!rd_.exact) break;
            continue;
        }
        if (step.wait == TlsWait::NONE) {
            err = step.err;
            value = static_cast<intptr_t>(rd_.done);
            return DONE;
        }
        err = blockSide(rd_.ready, READ_SIDE, step.wait == TlsWait::WRITABLE ? READ_OUT : READ_IN);
        if (err != 0) {
            value = static_cast<intptr_t>(rd_.done);
            return DONE;
        }
        // Kept for onTlsEvents, which wakes this side only for the matching event.
        rd_.tlsWait = step.wait;
        return PENDING;
    }
    err = 0;
    value = static_cast<intptr_t>(rd_.done);
    return DONE;
}

// Under wr_.lock with a write pending.
AsyncSocket::Progress AsyncSocket::performTlsWrite(int& err) {
    TlsStream* tls = tls_.load(std::memory_order_relaxed);
    while (wr_.index < wr_.count) {
        // Empty buffers are stepped over, so with lengths 0 and 5 the session is handed only the
        // second, and a write of nothing but empty buffers completes with err 0.
        if (wr_.iov[wr_.index].iov_len == 0) {
            ++wr_.index;
            continue;
        }
        if (!wr_.ready) return PENDING;
        TlsStep step = tls->write(wr_.iov + wr_.index, wr_.count - wr_.index);
        if (step.bytes > 0) {
            advanceWrite(step.bytes);
            continue;
        }
        if (step.wait == TlsWait::NONE) {
            err = step.err;
            return DONE;
        }
        err = blockSide(wr_.ready, WRITE_SIDE, step.wait == TlsWait::WRITABLE ? WRITE_OUT : WRITE_IN);
        if (err != 0) return DONE;
        wr_.tlsWait = step.wait;
        return PENDING;
    }
    err = 0;
    return DONE;
}

void AsyncSocket::onTlsEvents(uint32_t events, ReadLock& readSide) {
    // A hang-up or error counts as both readable and writable, so a blocked side retries whichever
    // event it was waiting for.
    bool readable = events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR);
    bool writable = events & (EPOLLOUT | EPOLLHUP | EPOLLERR);
    {
        Completion c;
        bool have = false;
        {
            if (!closed_) {
                // The wait decides, not the side: a read waiting for WRITABLE stays blocked on
                // EPOLLIN alone and resumes on EPOLLOUT.
                if (!rd_.ready && ((readable && rd_.tlsWait == TlsWait::READABLE) ||
                                   (writable && rd_.tlsWait == TlsWait::WRITABLE))) {
                    rd_.ready = true;
                    rd_.tlsWait = TlsWait::NONE;
                    waitFor(READ_SIDE, 0);
                }
                int err;
                intptr_t value;
                if (rd_.kind == OP_READ && rd_.ready && performTlsRead(err, value) == DONE) {
                    c = takeRead(err, value);
                    have = true;
                }
            }
        }
        // Released before delivery and before the write lock is taken, so the read's completion is
        // delivered under neither lock.
        readSide.unlock();
        if (have) deliver(c);
    }
    {
        Completion c;
        bool have = false;
        {
            WriteGuard guard(wr_.lock);
            // Checked again because the socket may have been closed after the read lock was
            // released.
            if (!closed_) {
                if (!wr_.ready && ((readable && wr_.tlsWait == TlsWait::READABLE) ||
                                   (writable && wr_.tlsWait == TlsWait::WRITABLE))) {
                    wr_.ready = true;
                    wr_.tlsWait = TlsWait::NONE;
                    waitFor(WRITE_SIDE, 0);
                }
                int err;
                if (wr_.kind == OP_WRITE && wr_.ready && performTlsWrite(err) == DONE) {
                    c = takeWrite(err, static_cast<intptr_t>(wr_.done));
                    have = true;
                }
                // The event disarmed what is still waited for.
                rearm();
            }
        }
        if (have) deliver(c);
    }
}

}  // namespace aio
