#include "messaging/aio/AsyncSocket.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/epoll.h>
#include <unistd.h>

namespace aio {

namespace {

// The read-ahead buffer of small reads.
const size_t AHEAD_SIZE = 16384;
const int MAX_IOV = IOV_MAX < 1024 ? IOV_MAX : 1024;

// Makes fd non-blocking and close-on-exec: 0, or the error number with fd
// closed (EBADF for no descriptor).
int prepareDescriptor(int fd) {
    if (fd < 0) return EBADF;
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    return 0;
}

}  // namespace

AsyncSocket* AsyncSocket::newReferenced(CompletionEngine* engine, int fd, int& err) {
    AsyncSocket* socket = new (std::nothrow) AsyncSocket(engine, fd);
    if (!socket) {
        err = ENOMEM;
        ::close(fd);
        return nullptr;
    }
    socket->incRef();
    return socket;
}

void AsyncSocket::closeUnregistered() {
    closed_ = true;
    open_ = false;
    ::close(fd_);
    fd_ = -1;
}

AsyncSocket* AsyncSocket::create(CompletionEngine* engine, int fd, int& err) {
    err = prepareDescriptor(fd);
    if (err != 0) return nullptr;
    AsyncSocket* socket = newReferenced(engine, fd, err);  // the creator's reference
    if (!socket) return nullptr;
    socket->armedIn_ = true;
    err = engine->registerSocket(socket, fd, socket->generation_, true, false);
    if (err != 0) {
        socket->closeUnregistered();
        if (socket->decRef() == 0) delete socket;
        return nullptr;
    }
    return socket;
}

AsyncSocket::~AsyncSocket() {
    if (fd_ >= 0) {
        engine_->unregisterSocket(fd_, generation_);
        ::close(fd_);
    }
    delete tls_.load();
}

std::string AsyncSocket::describe() const {
    char text[256];
    ReadLock rguard(*this);
    WriteGuard wguard(wr_.lock);
    sockaddr_in local{}, peer{};
    socklen_t ll = sizeof(local), pl = sizeof(peer);
    if (!closed_) {
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &ll);
        ::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &pl);
    }
    int pending = 0;
    if (!closed_) ioctl(fd_, FIONREAD, &pending);
    std::snprintf(text, sizeof(text),
                  "ports %u->%u unread=%d fd=%d closed=%d read(kind=%d ready=%d done=%zu/%zu) "
                  "write(kind=%d ready=%d done=%zu iov=%d/%d)",
                  ntohs(local.sin_port), ntohs(peer.sin_port), pending, fd_, closed_ ? 1 : 0, rd_.kind,
                  rd_.ready ? 1 : 0, rd_.done, rd_.length, wr_.kind, wr_.ready ? 1 : 0, wr_.done, wr_.index, wr_.count);
    return text;
}

bool AsyncSocket::isOpen() const { return open_.load(std::memory_order_acquire); }

int AsyncSocket::descriptor() const {
    ReadLock guard(*this);
    return closed_ ? -1 : fd_;
}

void AsyncSocket::deliver(const Completion& completion) {
    // The completion's own reference keeps the socket while it waits.
    incRef();
    engine_->post(completion);
}

void AsyncSocket::deliverFinished(const Completion& completion) {
    incRef();
    if (completion.kind == Completion::WRITE && completion.err == 0 && CallerCompletions::keep(completion)) return;
    engine_->post(completion);
}

Completion AsyncSocket::takeRead(int err, intptr_t value) {
    Completion c;
    c.socket = this;
    c.target = rd_.handler;
    c.kind = rd_.kind == OP_ACCEPT ? Completion::ACCEPT : Completion::READ;
    c.err = err;
    c.value = value;
    rd_.kind = NONE;
    rd_.handler = nullptr;
    rd_.buffer = nullptr;
    return c;
}

Completion AsyncSocket::takeWrite(int err, intptr_t value) {
    Completion c;
    c.socket = this;
    c.target = wr_.handler;
    c.kind = wr_.kind == OP_CONNECT ? Completion::CONNECT : Completion::WRITE;
    c.err = err;
    c.value = value;
    wr_.kind = NONE;
    wr_.handler = nullptr;
    wr_.iov = nullptr;
    return c;
}

namespace {

// On a busy machine (no processor idle), a read that starts this long after
// the socket was found drained asks the socket again before it arms: the
// thread has often been preempted meanwhile while the peer answered, and an
// arm would then wake another worker for bytes this thread can read at once.
// On an idle machine the answer comes a wake-up's latency later and the ask
// would cost a system call for nothing; a read that follows at once never asks.
const uint64_t ASK_AGAIN_AFTER_NS = 10000;
// An ask that found nothing (the peer answers only after this side's next
// write, as in a chain of calls one at a time) makes the next asks go
// unasked but one in this many: each would be a system call for nothing.
// An ask that finds bytes keeps the socket asking every time.
const uint8_t ASKS_SKIPPED_AFTER_A_MISS = 15;

}  // namespace

bool AsyncSocket::askAgain() {
    if (briefspin::nowNs() - rd_.drainedAtNs < ASK_AGAIN_AFTER_NS || engine_->processorIdle()) return false;
    if (rd_.asksToSkip == 0) return true;
    --rd_.asksToSkip;
    return false;
}

bool AsyncSocket::aheadBuffer() {
    if (!rd_.ahead) rd_.ahead.reset(new (std::nothrow) char[AHEAD_SIZE]);
    return rd_.ahead != nullptr;
}

// Under rd_.lock with a read-side operation pending.
AsyncSocket::Progress AsyncSocket::performRead(int& err, intptr_t& value) {
    if (tls_) return performTlsRead(err, value);
    if (rd_.kind == OP_ACCEPT) {
        for (;;) {
            if (!rd_.ready) return PENDING;
            int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                err = 0;
                value = fd;
                return DONE;
            }
            int e = errno;
            if (e == EINTR || e == ECONNABORTED || e == EPROTO) continue;
            if (e == EAGAIN || e == EWOULDBLOCK) {
                rd_.ready = false;
                return PENDING;
            }
            if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
                // Out of resources: report it, and let the next accept wait
                // for the next connection instead of spinning on this one.
                rd_.ready = false;
            }
            err = e;
            value = -1;
            return DONE;
        }
    }
    // Bytes read ahead by an earlier read come first.
    if (rd_.aheadEnd > rd_.aheadPos) {
        size_t take = rd_.aheadEnd - rd_.aheadPos;
        if (take > rd_.length - rd_.done) take = rd_.length - rd_.done;
        std::memcpy(rd_.buffer + rd_.done, rd_.ahead.get() + rd_.aheadPos, take);
        rd_.aheadPos += take;
        rd_.done += take;
        if (rd_.aheadPos == rd_.aheadEnd) rd_.aheadPos = rd_.aheadEnd = 0;
        if (rd_.done == rd_.length || !rd_.exact) {
            err = 0;
            value = static_cast<intptr_t>(rd_.done);
            return DONE;
        }
    }
    bool asked = false;
    while (rd_.done < rd_.length) {
        if (!rd_.ready) {
            if (!askAgain()) return waitForBytes(err, value);
            rd_.ready = true;
            asked = true;
        }
        size_t want = rd_.length - rd_.done;
        if (want > MAX_TRANSFER) want = MAX_TRANSFER;
        // The caller's room first, then the read-ahead buffer: one system
        // call serves several small exact reads (a frame header and its
        // body), and an answer shorter than both tells that the socket is
        // drained. Only a piece that ends the read may spill into the
        // read-ahead buffer: after a shorter piece the loop reads on into the
        // caller's room, and bytes parked meanwhile would come out of order.
        // A read of what is there takes none: its room is the caller's own
        // read-ahead, and bytes parked here would only be copied into it by
        // the next read.
        const bool readAhead = rd_.exact && want == rd_.length - rd_.done && aheadBuffer();
        iovec iov[2] = {{rd_.buffer + rd_.done, want}, {rd_.ahead.get(), readAhead ? AHEAD_SIZE : 0}};
        size_t ask = want + iov[1].iov_len;
        ssize_t n = ::readv(fd_, iov, readAhead ? 2 : 1);
        if (n > 0) {
            asked = false;
            size_t got = static_cast<size_t>(n);
            if (got > want) {
                rd_.done += want;
                rd_.aheadPos = 0;
                rd_.aheadEnd = got - want;
            } else {
                rd_.done += got;
            }
            // A short answer means the socket was drained: the rest of this
            // read, or the next read, arms at once instead of asking the
            // socket again only to hear that it has nothing (the arm still
            // reports bytes that came meanwhile). A read that is done does
            // not arm: the next one does, when it comes.
            if (got < ask) {
                rd_.ready = false;
                rd_.drainedAtNs = briefspin::nowNs();
            }
            if (!rd_.exact) break;
            if (got < ask && rd_.done < rd_.length) return waitForBytes(err, value);
            continue;
        }
        if (n == 0) {
            err = END_OF_STREAM;
            value = static_cast<intptr_t>(rd_.done);
            return DONE;
        }
        int e = errno;
        if (e == EINTR) continue;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            if (asked) rd_.asksToSkip = ASKS_SKIPPED_AFTER_A_MISS;
            if (rd_.exact || rd_.done == 0) return waitForBytes(err, value);
            break;
        }
        err = e;
        value = static_cast<intptr_t>(rd_.done);
        return DONE;
    }
    err = 0;
    value = static_cast<intptr_t>(rd_.done);
    return DONE;
}

bool AsyncSocket::progressRead(Completion& c) {
    int err;
    intptr_t value;
    if (performRead(err, value) == PENDING) return false;
    c = takeRead(err, value);
    return true;
}

bool AsyncSocket::progressWrite(Completion& c) {
    int err;
    if (performWrite(err) == PENDING) return false;
    c = takeWrite(err, static_cast<intptr_t>(wr_.done));
    return true;
}

// A large exact read asks the socket to report readable only once (nearly)
// all of its bytes are there, so that a message that arrives in several
// segments costs one wake-up, not one per segment; anything else waits for
// the first byte. The kernel still reports an end of stream, an error and a
// receive buffer under pressure at once. The mark is set before the wait is
// armed, as the arm checks the socket against it.
AsyncSocket::Progress AsyncSocket::waitForBytes(int& err, intptr_t& value) {
    size_t remaining = rd_.kind == OP_READ ? rd_.length - rd_.done : 0;
    int lowat = 1;
    if (rd_.exact && remaining > AHEAD_SIZE) {
        if (rd_.rcvbuf <= 0) {
            socklen_t len = sizeof(rd_.rcvbuf);
            if (::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rd_.rcvbuf, &len) != 0) rd_.rcvbuf = 0;
        }
        if (rd_.rcvbuf > 0) {
            size_t cap = static_cast<size_t>(rd_.rcvbuf) / 2;
            lowat = static_cast<int>(remaining < cap ? remaining : cap);
            if (lowat < 1) lowat = 1;
        }
    }
    if (lowat != rd_.lowat && ::setsockopt(fd_, SOL_SOCKET, SO_RCVLOWAT, &lowat, sizeof(lowat)) == 0)
        rd_.lowat = lowat;
    err = blockSide(rd_.ready, READ_SIDE, READ_IN);
    if (err == 0) return PENDING;
    value = static_cast<intptr_t>(rd_.done);
    return DONE;
}

int AsyncSocket::waitFor(uint8_t side, uint8_t bits) {
    std::lock_guard<tranzo::FutexMutex> guard(interestLock_);
    interest_ = static_cast<uint8_t>((interest_ & ~side) | bits);
    return armWanted();
}

int AsyncSocket::blockSide(bool& ready, uint8_t side, uint8_t bits) {
    ready = false;
    int err = waitFor(side, bits);
    if (err != 0) ready = true;
    return err;
}

int AsyncSocket::rearm() {
    std::lock_guard<tranzo::FutexMutex> guard(interestLock_);
    return armWanted();
}

uint8_t AsyncSocket::disarmed() {
    std::lock_guard<tranzo::FutexMutex> guard(interestLock_);
    armedIn_ = armedOut_ = false;
    return interest_;
}

int AsyncSocket::armWanted() {
    if (listening_) return 0;
    const bool in = (interest_ & (READ_IN | WRITE_IN)) != 0;
    const bool out = (interest_ & (READ_OUT | WRITE_OUT)) != 0;
    // An interest armed and no longer wanted stays: it costs one event at
    // most, which disarms it.
    if ((!in || armedIn_) && (!out || armedOut_)) return 0;
    // The arm checks the socket's state, so readiness that came before it
    // is reported too.
    int err = engine_->arm(fd_, generation_, in, out, true);
    if (err == 0) {
        armedIn_ = in;
        armedOut_ = out;
    }
    return err;
}

int AsyncSocket::listenMode() {
    std::lock_guard<tranzo::FutexMutex> guard(interestLock_);
    if (listening_) return 0;
    int err = engine_->arm(fd_, generation_, true, false, false);
    if (err == 0) listening_ = true;
    return err;
}

// Under wr_.lock: the pending write moved bytes on.
void AsyncSocket::advanceWrite(size_t bytes) {
    wr_.done += bytes;
    size_t left = bytes;
    while (wr_.index < wr_.count && left >= wr_.iov[wr_.index].iov_len) {
        left -= wr_.iov[wr_.index].iov_len;
        ++wr_.index;
    }
    if (left > 0) {
        wr_.iov[wr_.index].iov_base = static_cast<char*>(wr_.iov[wr_.index].iov_base) + left;
        wr_.iov[wr_.index].iov_len -= left;
    }
}

// Under wr_.lock with a write pending.
AsyncSocket::Progress AsyncSocket::performWrite(int& err) {
    if (tls_) return performTlsWrite(err);
    while (wr_.index < wr_.count) {
        iovec* iov = wr_.iov + wr_.index;
        int count = wr_.count - wr_.index;
        if (count > MAX_IOV) count = MAX_IOV;
        // At most MAX_TRANSFER bytes per call (but at least the first entry).
        size_t sum = 0;
        int use = 0;
        while (use < count && (use == 0 || sum + iov[use].iov_len <= MAX_TRANSFER)) sum += iov[use++].iov_len;
        // MSG_NOSIGNAL: a peer that went away is an error of this write, never a signal.
        msghdr message{};
        message.msg_iov = iov;
        message.msg_iovlen = static_cast<size_t>(use);
        ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
        if (n < 0) {
            int e = errno;
            if (e == EINTR) continue;
            if (e == EAGAIN || e == EWOULDBLOCK) {
                err = blockSide(wr_.ready, WRITE_SIDE, WRITE_OUT);
                return err == 0 ? PENDING : DONE;
            }
            err = e;
            return DONE;
        }
        advanceWrite(static_cast<size_t>(n));
    }
    err = 0;
    return DONE;
}

int AsyncSocket::read(char* buffer, size_t length, bool exact, IoHandler* handler) {
    Completion c;
    {
        ReadLock guard(*this);
        if (closed_) return EBADF;
        if (rd_.kind != NONE) return EBUSY;
        rd_.kind = OP_READ;
        rd_.handler = handler;
        rd_.buffer = buffer;
        rd_.length = length;
        rd_.done = 0;
        rd_.exact = exact;
        if (length == 0) {
            c = takeRead(0, 0);
        } else if (!progressRead(c)) {
            return 0;
        }
    }
    deliver(c);
    return 0;
}

int AsyncSocket::accept(IoHandler* handler) {
    Completion c;
    {
        ReadLock guard(*this);
        if (closed_) return EBADF;
        if (rd_.kind != NONE) return EBUSY;
        if (int err = listenMode()) return err;
        rd_.kind = OP_ACCEPT;
        rd_.handler = handler;
        if (!progressRead(c)) return 0;
    }
    deliver(c);
    return 0;
}

int AsyncSocket::write(iovec* iov, int count, IoHandler* handler) {
    Completion c;
    {
        WriteGuard guard(wr_.lock);
        if (closed_) return EBADF;
        if (wr_.kind != NONE) return EBUSY;
        wr_.kind = OP_WRITE;
        wr_.handler = handler;
        wr_.iov = iov;
        wr_.count = count;
        wr_.index = 0;
        wr_.done = 0;
        if (!wr_.ready || !progressWrite(c)) return 0;
    }
    deliverFinished(c);
    return 0;
}

AsyncSocket* AsyncSocket::connectNew(CompletionEngine* engine, int fd, const sockaddr* address, socklen_t length,
                                     IoHandler* handler, int& err) {
    err = prepareDescriptor(fd);
    if (err != 0) return nullptr;
    int r;
    do {
        r = ::connect(fd, address, length);
    } while (r != 0 && errno == EINTR);
    if (r != 0 && errno != EINPROGRESS) {
        err = errno;
        ::close(fd);
        return nullptr;
    }
    AsyncSocket* socket = newReferenced(engine, fd, err);  // the caller's reference
    if (!socket) return nullptr;
    Completion c;
    {
        WriteGuard guard(socket->wr_.lock);
        socket->wr_.kind = OP_CONNECT;
        socket->wr_.handler = handler;
        socket->wr_.ready = false;
        socket->interest_ = WRITE_OUT;
        socket->armedIn_ = socket->armedOut_ = true;
        err = engine->registerSocket(socket, fd, socket->generation_, true, true);
        if (err != 0) {
            socket->wr_.kind = NONE;
            socket->closeUnregistered();
        } else {
            // The connect may have ended before the registration: ask now.
            int result;
            if (socket->checkConnect(result) == PENDING) return socket;
            c = socket->takeWrite(result, 0);
        }
    }
    if (err != 0) {
        if (socket->decRef() == 0) delete socket;
        return nullptr;
    }
    socket->deliver(c);
    return socket;
}

AsyncSocket::Progress AsyncSocket::checkConnect(int& err) {
    // Event bits may be stale (an unconnected socket polls as writable and
    // hung up): ask the socket itself.
    int soError = 0;
    socklen_t len = sizeof(soError);
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
    if (soError == 0) {
        sockaddr_storage peer;
        socklen_t peerLen = sizeof(peer);
        if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            if (errno == ENOTCONN) {
                soError = blockSide(wr_.ready, WRITE_SIDE, WRITE_OUT);  // still connecting
                if (soError == 0) return PENDING;
            } else {
                soError = errno;
            }
        }
    }
    if (soError == 0) wr_.ready = true;
    err = soError;
    return DONE;
}

bool AsyncSocket::cancelRead() {
    Completion c;
    {
        ReadLock guard(*this);
        if (rd_.kind == NONE) return false;
        c = takeRead(ECANCELED, rd_.kind == OP_ACCEPT ? -1 : static_cast<intptr_t>(rd_.done));
    }
    deliver(c);
    return true;
}

bool AsyncSocket::cancelWrite() {
    Completion c;
    {
        WriteGuard guard(wr_.lock);
        if (wr_.kind == NONE) return false;
        c = takeWrite(ECANCELED, static_cast<intptr_t>(wr_.done));
    }
    deliver(c);
    return true;
}

void AsyncSocket::close() {
    Completion rc, wc;
    bool haveRead = false, haveWrite = false;
    int fd;
    uint32_t generation;
    {
        ReadLock rguard(*this);
        WriteGuard wguard(wr_.lock);
        if (closed_) return;
        closed_ = true;
        open_.store(false, std::memory_order_release);
        if (rd_.kind != NONE) {
            rc = takeRead(ECANCELED, rd_.kind == OP_ACCEPT ? -1 : static_cast<intptr_t>(rd_.done));
            haveRead = true;
        }
        if (wr_.kind != NONE) {
            wc = takeWrite(ECANCELED, static_cast<intptr_t>(wr_.done));
            haveWrite = true;
        }
        // The close notice goes out before the descriptor does.
        if (TlsStream* tls = tls_.load()) tls->shutdown();
        fd = fd_;
        generation = generation_;
        fd_ = -1;
        // Unregister before the number can be given to another descriptor.
        engine_->unregisterSocket(fd, generation);
        ::close(fd);
    }
    if (haveRead) deliver(rc);
    if (haveWrite) deliver(wc);
}

int AsyncSocket::setOption(int level, int name, const void* value, socklen_t length) {
    ReadLock guard(*this);
    if (closed_) {
        errno = EBADF;
        return -1;
    }
    if (level == SOL_SOCKET && name == SO_RCVBUF) rd_.rcvbuf = 0;  // read again when needed
    return ::setsockopt(fd_, level, name, value, length);
}

int AsyncSocket::getOption(int level, int name, void* value, socklen_t* length) {
    ReadLock guard(*this);
    if (closed_) {
        errno = EBADF;
        return -1;
    }
    return ::getsockopt(fd_, level, name, value, length);
}

int AsyncSocket::localAddress(sockaddr* address, socklen_t* length) {
    ReadLock guard(*this);
    if (closed_) {
        errno = EBADF;
        return -1;
    }
    return ::getsockname(fd_, address, length);
}

int AsyncSocket::peerAddress(sockaddr* address, socklen_t* length) {
    ReadLock guard(*this);
    if (closed_) {
        errno = EBADF;
        return -1;
    }
    return ::getpeername(fd_, address, length);
}

void AsyncSocket::ReadLock::unlock() {
    if (!owned_) return;
    owned_ = false;
    socket_.rd_.lock.unlock();
    socket_.handOnLeftEvents();
}

void AsyncSocket::handOnLeftEvents() const {
    // Pairs with the fence in onEvents: either the worker that left bits
    // sees the lock free, or this thread sees its bits.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (leftEvents_.load(std::memory_order_relaxed) == 0) return;
    const uint32_t events = leftEvents_.exchange(0);
    if (events == 0) return;
    AsyncSocket* self = const_cast<AsyncSocket*>(this);
    Completion c;
    c.kind = Completion::TASK;
    c.target = static_cast<Task*>(self);
    c.value = static_cast<intptr_t>(events);
    c.socket = self;
    self->deliver(c);
}

void AsyncSocket::runTask(intptr_t events) { onEvents(static_cast<uint32_t>(events)); }

// An event that comes while another thread holds the read side's lock (it
// armed the socket and the bytes were there, or it reads) is left to that
// thread, which hands it on when it lets go: on a worker it runs right after
// what that worker does, so the socket stays with it. Sleeping on the lock
// instead costs the later worker two context switches, and under load its
// holder's processor, which a woken worker often takes from it.
void AsyncSocket::onEvents(uint32_t events) {
    leftEvents_.fetch_or(events);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // The try-lock fails only while another thread holds it.
    ReadLock readSide(*this, std::try_to_lock);
    if (!readSide.owns()) return;
    events = leftEvents_.exchange(0);
    if (events == 0) return;
    const uint8_t waited = disarmed();
    if (tls_) {
        onTlsEvents(events, readSide);
        return;
    }
    {
        Completion c;
        bool have = false;
        if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && !closed_) {
            rd_.ready = true;
            waitFor(READ_SIDE, 0);
            if (rd_.kind != NONE) have = progressRead(c);
        }
        readSide.unlock();
        // On a worker, post() runs the completion right after this event.
        if (have) deliver(c);
    }
    // A readable event while the write side waits for nothing leaves that
    // side's lock alone: a sender may hold it, and nothing there needs
    // arming again (a write that starts to wait from now on arms itself).
    if (!(events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) && !(waited & WRITE_SIDE)) return;
    Completion c;
    bool have = false;
    {
        WriteGuard guard(wr_.lock);
        if (!closed_) {
            if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) {
                wr_.ready = true;
                waitFor(WRITE_SIDE, 0);
                if (wr_.kind == OP_CONNECT) {
                    int err;
                    if (checkConnect(err) == DONE) {
                        c = takeWrite(err, 0);
                        have = true;
                    }
                } else if (wr_.kind == OP_WRITE) {
                    have = progressWrite(c);
                }
            }
            // The event disarmed what the other side may still wait for.
            rearm();
        }
    }
    if (have) deliver(c);
}

}  // namespace aio
