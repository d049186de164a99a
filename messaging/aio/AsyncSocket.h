#ifndef MESSAGING_AIO_ASYNCSOCKET_H
#define MESSAGING_AIO_ASYNCSOCKET_H

#include "messaging/aio/CompletionEngine.h"
#include "base/Referable.h"
#include "common/sync/FutexMutex.h"
#include "messaging/aio/TlsStream.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/uio.h>

// One non-blocking socket registered with a completion engine (one-shot
// epoll events, armed for what a side waits for). At most one read-side operation (read or accept) and one write-side
// operation (gathered write or connect) are pending at a time. An operation
// that can finish at once is still reported through a completion on a worker
// thread (a write's at the end of the caller's CallerCompletions scope, when
// one is open), never from inside the call that started it. close() aborts the
// pending operations (they complete with ECANCELED) and closes the descriptor;
// every system call on the descriptor runs under the socket's locks, so a
// closed descriptor number is never used again by this object.
//
// System calls per message are kept few: an exact read also fills a 16 KiB
// read-ahead buffer (one call serves a frame header and its body), while a
// read of what is there fills only the caller's room; a large
// exact read sets SO_RCVLOWAT so that the socket reports readable once the
// bytes are there; a read that got less than it asked for drained the
// socket, so the next read arms readable events at once instead of asking
// the socket again; readable events are armed only while a read waits for
// bytes, and writable events only while a write waits for room, so that
// bytes that come while a worker still handles the last ones wake no other
// worker: they wait for that worker's next read.
namespace aio {

class AsyncSocket : public Referable, private Task {
public:
    // Registers fd (made non-blocking and close-on-exec here). Null with err
    // set when the engine refuses it; fd is then closed.
    static AsyncSocket* create(CompletionEngine* engine, int fd, int& err);

    // Starts a connect on fd, then registers the socket (an unconnected
    // socket would report a stale "writable, hung up" state) and checks once
    // whether the connect already ended. The socket (one reference for the caller) with connectDone to come, or
    // null with err set (fd closed, no completion).
    static AsyncSocket* connectNew(CompletionEngine* engine, int fd, const sockaddr* address, socklen_t length,
                                   IoHandler* handler, int& err);

    // The largest transfer of one system call (the driver's 512 KiB per operation).
    static constexpr size_t MAX_TRANSFER = 524288;

    // From now on reads and writes go through the TLS session, which the
    // socket owns from here on (also when it refuses: closed, or an
    // operation pending). 0 or an errno value.
    int startTls(TlsStream* stream);
    // Why the TLS session ended ("" without TLS or without a failure).
    std::string tlsFailure() const;
    // The TLS failure when it ended the handshake, else "".
    std::string tlsHandshakeFailure() const;

    CompletionEngine* engine() const { return engine_; }
    bool isOpen() const;
    // The descriptor, -1 once closed (for diagnostics and tests).
    int descriptor() const;

    // Reads into buffer: exactly length bytes when exact, else as soon as at
    // least one byte came. readDone(err, bytes) reports the bytes read so far.
    // 0 when started; EBADF when closed, EBUSY when a read-side op is pending.
    int read(char* buffer, size_t length, bool exact, IoHandler* handler);
    // Writes every byte of the iovec array (the caller's; the engine advances
    // it in place and the caller keeps it valid until writeDone).
    int write(iovec* iov, int count, IoHandler* handler);
    // Accepts one connection on a listening socket.
    int accept(IoHandler* handler);

    // Abort the pending read-side / write-side operation; true when there was one.
    bool cancelRead();
    bool cancelWrite();
    void close();

    // Socket-option and address access under the socket's lock; -1 with
    // errno (EBADF when closed).
    int setOption(int level, int name, const void* value, socklen_t length);
    int getOption(int level, int name, void* value, socklen_t* length);
    int localAddress(sockaddr* address, socklen_t* length);
    int peerAddress(sockaddr* address, socklen_t* length);

    // A one-line description of the socket's state (diagnostics).
    std::string describe() const;

    // Called by the engine with the epoll event bits.
    void onEvents(uint32_t events);

    ~AsyncSocket() override;

private:
    enum OpKind : uint8_t { NONE, OP_READ, OP_ACCEPT, OP_WRITE, OP_CONNECT };
    enum Progress { PENDING, DONE };

    struct ReadSide {
        // Taken by every read and event, held across its system call.
        mutable tranzo::FutexMutex lock;
        bool ready = true;
        OpKind kind = NONE;
        IoHandler* handler = nullptr;
        char* buffer = nullptr;
        size_t length = 0;
        size_t done = 0;
        bool exact = true;
        int lowat = 1;        // the socket's SO_RCVLOWAT
        uint64_t drainedAtNs = 0;  // when a read last found the socket drained (briefspin::nowNs)
        uint8_t asksToSkip = 0;    // asks of a drained socket still to skip after one found nothing
        int rcvbuf = 0;       // its SO_RCVBUF as last read (0: unknown)
        TlsWait tlsWait = TlsWait::NONE;  // what a blocked TLS read waits for
        // Bytes received beyond what the last read asked for.
        std::unique_ptr<char[]> ahead;
        size_t aheadPos = 0;
        size_t aheadEnd = 0;
    };
    struct WriteSide {
        // Taken by every write, held across its system call.
        mutable tranzo::FutexMutex lock;
        bool ready = true;
        OpKind kind = NONE;
        IoHandler* handler = nullptr;
        TlsWait tlsWait = TlsWait::NONE;  // what a blocked TLS write waits for
        iovec* iov = nullptr;
        int count = 0;
        int index = 0;
        size_t done = 0;
    };

    typedef std::lock_guard<tranzo::FutexMutex> WriteGuard;

    // The read side's lock. A worker whose event finds it taken leaves the
    // event's bits with the socket instead of sleeping on the lock (see
    // onEvents), so whoever lets go of it hands on what was left.
    class ReadLock {
    public:
        explicit ReadLock(const AsyncSocket& socket) : socket_(socket), owned_(true) { socket_.rd_.lock.lock(); }
        ReadLock(const AsyncSocket& socket, std::try_to_lock_t)
            : socket_(socket), owned_(socket.rd_.lock.try_lock()) {}
        ~ReadLock() { unlock(); }
        ReadLock(const ReadLock&) = delete;
        ReadLock& operator=(const ReadLock&) = delete;
        bool owns() const { return owned_; }
        void unlock();

    private:
        const AsyncSocket& socket_;
        bool owned_;
    };

    AsyncSocket(CompletionEngine* engine, int fd) : engine_(engine), fd_(fd) {}
    // Events left by workers that found the read side's lock taken, as a
    // completion of this thread's (a worker's own queue) or of the engine's.
    void handOnLeftEvents() const;
    // Task: the events handed on.
    void runTask(intptr_t events) override;
    // A socket on a prepared fd with one reference for the caller; null with
    // err set (ENOMEM) and fd closed.
    static AsyncSocket* newReferenced(CompletionEngine* engine, int fd, int& err);
    // After the engine refused the registration: closed, the descriptor too.
    void closeUnregistered();

    Progress performRead(int& err, intptr_t& value);
    // Under rd_.lock: the read-ahead buffer, made at its first use; false
    // when memory ran out (the read then takes only the caller's room).
    bool aheadBuffer();
    // Under rd_.lock: the socket was found drained long enough ago, on a
    // busy machine, that bytes may have come since, and the last asks did
    // not keep finding nothing: ask it before arming.
    bool askAgain();
    // Under rd_.lock: the pending read waits for more bytes (PENDING), or
    // fails (DONE, err set) when the wait cannot be armed.
    Progress waitForBytes(int& err, intptr_t& value);
    // Under wr_.lock: whether the connect ended (err set) or is still going.
    Progress checkConnect(int& err);
    Progress performWrite(int& err);
    void advanceWrite(size_t bytes);
    // Readiness interest. Under the side's lock with the socket open: the
    // side (READ_SIDE or WRITE_SIDE) now waits for the readiness in bits
    // (none: for nothing), and what is waited for and not armed is armed.
    // 0 or errno.
    int waitFor(uint8_t side, uint8_t bits);
    // The same, with the side's ready flag cleared while it waits (and left
    // set when the wait cannot be armed).
    int blockSide(bool& ready, uint8_t side, uint8_t bits);
    // Under a side's lock with the socket open: arms what either side waits
    // for and is not armed. 0 or errno.
    int rearm();
    // An event came: it disarmed the registration. What the sides waited for.
    uint8_t disarmed();
    // Under interestLock_ and a side's lock with the socket open.
    int armWanted();
    // Under rd_.lock: accepting sockets keep edge-triggered readable events
    // (a connection that cannot be taken for want of descriptors would
    // else be reported again and again). 0 or errno.
    int listenMode();
    // The TLS halves (AsyncSocketTls.cpp).
    Progress performTlsRead(int& err, intptr_t& value);
    Progress performTlsWrite(int& err);
    void onTlsEvents(uint32_t events, ReadLock& readSide);
    // Under the side's lock: carry the pending operation on; true with its
    // completion in c once it is done.
    bool progressRead(Completion& c);
    bool progressWrite(Completion& c);
    Completion takeRead(int err, intptr_t value);
    Completion takeWrite(int err, intptr_t value);
    void deliver(const Completion& completion);
    // The completion of a write that finished inside the call that started
    // it: kept by the caller's CallerCompletions scope when it succeeded and
    // one is open, else delivered.
    void deliverFinished(const Completion& completion);

    CompletionEngine* engine_;
    int fd_;  // guarded by both locks: read under either, changed under both
    uint32_t generation_ = 0;
    bool closed_ = false;  // guarded like fd_
    std::atomic<bool> open_{true};  // advisory copy of !closed_ for isOpen
    std::atomic<TlsStream*> tls_{nullptr};  // set once, before any read or write
    ReadSide rd_;
    WriteSide wr_;
    // Event bits that a worker left for the read side lock's holder.
    mutable std::atomic<uint32_t> leftEvents_{0};

    // What each side waits for and what the registration has armed.
    enum Interest : uint8_t { READ_IN = 1, READ_OUT = 2, WRITE_IN = 4, WRITE_OUT = 8 };
    static constexpr uint8_t READ_SIDE = READ_IN | READ_OUT;
    static constexpr uint8_t WRITE_SIDE = WRITE_IN | WRITE_OUT;
    tranzo::FutexMutex interestLock_;  // taken last, under a side's lock
    uint8_t interest_ = 0;
    bool armedIn_ = false;
    bool armedOut_ = false;
    bool listening_ = false;
};

}  // namespace aio

#endif
