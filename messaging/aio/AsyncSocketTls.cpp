// The TLS half of AsyncSocket: reads and writes through the socket's TLS
// session, each side blocked on what the session asked for and woken by
// that readiness event (a read may wait for room, a write for bytes).
#include "messaging/aio/AsyncSocket.h"

#include <cerrno>
#include <sys/epoll.h>

namespace aio {

int AsyncSocket::startTls(TlsStream* stream) {
    std::lock_guard<std::mutex> rguard(rd_.lock);
    std::lock_guard<std::mutex> wguard(wr_.lock);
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
    rd_.ready = wr_.ready = true;
    rd_.tlsWait = wr_.tlsWait = TlsWait::NONE;
    tls_.store(stream, std::memory_order_release);
    return 0;
}

std::string AsyncSocket::tlsFailure() const {
    TlsStream* tls = tls_.load(std::memory_order_acquire);
    return tls ? tls->failure() : std::string();
}

// Under rd_.lock with a read pending.
AsyncSocket::Progress AsyncSocket::performTlsRead(int& err, intptr_t& value) {
    TlsStream* tls = tls_.load(std::memory_order_relaxed);
    while (rd_.done < rd_.length) {
        if (!rd_.ready) return PENDING;
        size_t want = rd_.length - rd_.done;
        if (want > MAX_TRANSFER) want = MAX_TRANSFER;
        TlsStep step = tls->read(rd_.buffer + rd_.done, want);
        if (step.bytes > 0) {
            rd_.done += step.bytes;
            if (!rd_.exact) break;
            continue;
        }
        if (step.wait == TlsWait::NONE) {
            err = step.err;
            value = static_cast<intptr_t>(rd_.done);
            return DONE;
        }
        rd_.ready = false;
        rd_.tlsWait = step.wait;
        if (step.wait == TlsWait::WRITABLE) {
            // Set before the watch: the write side keeps watching for it.
            readWaitsForRoom_.store(true);
            std::lock_guard<std::mutex> guard(wr_.lock);
            int w = watchForRoom();
            if (w != 0) {
                err = w;
                value = static_cast<intptr_t>(rd_.done);
                return DONE;
            }
        }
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
        wr_.ready = false;
        wr_.tlsWait = step.wait;
        if (step.wait == TlsWait::WRITABLE) {
            int w = watchForRoom();
            if (w != 0) {
                err = w;
                return DONE;
            }
        }
        return PENDING;
    }
    err = 0;
    return DONE;
}

void AsyncSocket::onTlsEvents(uint32_t events) {
    bool readable = events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR);
    bool writable = events & (EPOLLOUT | EPOLLHUP | EPOLLERR);
    {
        Completion c;
        bool have = false;
        {
            std::lock_guard<std::mutex> guard(rd_.lock);
            if (!closed_) {
                if (!rd_.ready && ((readable && rd_.tlsWait == TlsWait::READABLE) ||
                                   (writable && rd_.tlsWait == TlsWait::WRITABLE))) {
                    rd_.ready = true;
                    rd_.tlsWait = TlsWait::NONE;
                    readWaitsForRoom_.store(false);
                }
                int err;
                intptr_t value;
                if (rd_.kind == OP_READ && rd_.ready && performTlsRead(err, value) == DONE) {
                    c = takeRead(err, value);
                    have = true;
                }
            }
        }
        if (have) deliver(c);
    }
    {
        Completion c;
        bool have = false;
        {
            std::lock_guard<std::mutex> guard(wr_.lock);
            if (!closed_) {
                if (!wr_.ready && ((readable && wr_.tlsWait == TlsWait::READABLE) ||
                                   (writable && wr_.tlsWait == TlsWait::WRITABLE))) {
                    wr_.ready = true;
                    wr_.tlsWait = TlsWait::NONE;
                }
                int err;
                if (wr_.kind == OP_WRITE) {
                    if (wr_.ready && performTlsWrite(err) == DONE) {
                        c = takeWrite(err, static_cast<intptr_t>(wr_.done));
                        have = true;
                    }
                } else if (wr_.watching && (events & EPOLLOUT) && !readWaitsForRoom_.load()) {
                    // Nothing waits for room any more: stop the reports.
                    if (engine_->watchWritable(fd_, generation_, false) == 0) wr_.watching = false;
                }
            }
        }
        if (have) deliver(c);
    }
}

}  // namespace aio
