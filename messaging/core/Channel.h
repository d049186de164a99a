#ifndef MESSAGING_CHANNEL_H
#define MESSAGING_CHANNEL_H

#include "common/sync/BriefSpinMutex.h"
#include "common/sync/CacheLine.h"
#include "common/sync/RecursiveFutexMutex.h"
#include "messaging/core/CompletionHandler.h"
#include "messaging/core/Protocol.h"
#include "messaging/core/SendRecord.h"
#include "messaging/driver/tranzodrv.h"

#include <ace/SString.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ACE_Message_Block;

namespace tranzo {

class IODriver;

// One logical connection to another process, on one driver channel: send
// frames a message under the hash of its type name; the read loop reads
// frame after frame (several per read when they came together) and hands
// each body, in order, to the handler bound to its type (unbound types are
// dropped). Made unconnected; connected when an acceptor
// or connector attaches the driver channel after the name handshake was
// sent; closed on a connection failure, a refused frame, destroy(), or when
// only the read loop still holds it. On close every bound handler gets
// receive_CB(code, type, no body) once and the bindings are gone.
//
// Counted: made with one reference (its creator's); a connected channel
// also holds one for its read loop and one per send in flight.
// Handlers' receive_CB runs with no lock of the channel held, so a handler
// may bind, unbind, send and close on this channel from inside it, and other
// threads may bind, unbind and send meanwhile. Only the end of the binding a
// message is being handed to waits: cancelReceive of that type, or close,
// from another thread returns once its receive_CB has returned (after it, the
// handler hears nothing more). Lock order: a thread that cancels a binding or
// closes a channel must hold no lock that the binding's handler takes in
// receive_CB. The channel's own locks are taken in the order receive, send;
// the binding lock is never taken while either is held, and nothing is
// called under it.
class Channel : public tranzodrv::Handler {
public:
    // name: this process's own name, sent to every peer in the handshake.
    Channel(const char* name, IODriver* io);

    // Driver callbacks: accept_CB and connect_CB attach a driver channel
    // (code 0) and start the read loop; a failure code closes the channel.
    void accept_CB(int32_t code, tranzodrv::Channel* driverChannel) override;
    void connect_CB(int32_t code, tranzodrv::Channel* driverChannel) override;
    void receive_CB(int32_t code, char* buffer, size_t length, tranzodrv::Channel* driverChannel) override;
    void send_CB(void* act, int32_t code, tranzodrv::Channel* driverChannel) override;

    // close(-1), then release(); the result is release's.
    virtual int destroy();
    // Frames the body (not copied; the caller keeps its reference) under the
    // type's hash and hands it to the driver. 0: the handler gets exactly one
    // send_CB(act, ...). Otherwise no callback: -9 never connected, the
    // close's code once closed (as the sends the close ended get), -1 no
    // memory, or the driver's refusal.
    virtual int send(const char* typeName, const ACE_Message_Block* body, CompletionHandler* handler, void* act,
                     int32_t timeoutMs);
    // As send, for a caller that keeps the body and its blocks unchanged
    // until the handler's send_CB (a proxy, whose call owns its body until
    // then), and that gives the send's record in its own memory: no
    // reference is taken on the body's blocks and nothing is allocated,
    // which saves the sending thread and the writer a turn each of the
    // shared lock of block counts per block and a recycled allocation. As
    // with send, a block that counts without a lock gets the shared one, as
    // the body's owner may let go of it on the writer's thread. typeHash is
    // typeHash(typeName), which a caller that sends the same types often
    // keeps instead of hashing the name per send.
    virtual int sendKept(const char* typeName, uint32_t typeHash, const ACE_Message_Block* body, SendRecord& record,
                         CompletionHandler* handler, void* act, int32_t timeoutMs);
    // Cancels the pending sends (they end through send_CB); -1 unconnected.
    virtual int cancelSend(void* act);
    // Binds a handler to a message type (the time-out is not used). 0, or
    // -61008 when a binding with the same hash exists (it stays), or a
    // negative errno when the table refused the entry.
    virtual int receive(const char* typeName, CompletionHandler* handler, int32_t timeoutMs);
    // Removes the binding of the type without calling its handler: 0, or -1.
    virtual int cancelReceive(const char* typeName);
    // This end's and the peer's address of the connection (IPv4): 0, -9
    // when not connected, or the driver's refusal.
    virtual int32_t getAddresses(sockaddr_in& local, sockaddr_in& remote);

    Channel* reference();
    // The remaining count: 0 when the channel was deleted. Falling to 1 while
    // connected leaves only the read loop: the channel closes itself (-1).
    int release();
    // Closes with the code (0 changes nothing and returns 0): -1 when not connected.
    int close(int32_t code);

    // Sends this channel's handshake frame (type handshakeType(), body its
    // name) on a driver channel that is not attached yet, with this channel
    // as the act, and starts the handshake clock: until handshakeDone(), the
    // channel's reads carry what is left of handshakeTimeLimitMs(), so a
    // silent peer is closed, and a frame above handshakeFrameLimit() closes
    // the connection. The driver's send result.
    int32_t sendHandshake(tranzodrv::Channel* driverChannel, tranzodrv::Handler* handler);
    void handshakeDone();

protected:
    ~Channel() override;

private:
    struct TypeBinding;
    struct SendContext;

    // Writes the header into the record and hands the frame to the driver
    // with the record as its act; on a refusal the record holds nothing.
    int sendFrame(uint32_t typeHash, const ACE_Message_Block* body, SendRecord& record, CompletionHandler* handler,
                  void* act, int32_t timeoutMs);
    void attach(const char* where, int32_t code, tranzodrv::Channel* driverChannel);
    bool readArrived(size_t length);
    int takeFrame(uint32_t& hash, ACE_Message_Block*& body);
    int32_t startNextRead();
    int32_t readTimeLimit() const;
    // True when the handshake's deadline has passed (a WARN line says so, at
    // most one per 10 s in the process).
    bool warnIfHandshakeExpired();
    void dispatch(uint32_t hash, ACE_Message_Block* body);
    // With the binding lock held: until the message being handed to the
    // binding (to any, for null) on another thread has been handed.
    void awaitDispatchOf(std::unique_lock<BriefSpinMutex>& binding, const TypeBinding* ending);
    // The read loop's, once the message was handed: wakes the waiters, if any.
    void endDispatch();
    void endReadLoop();
    const char* driverText(int32_t code) const;

    ACE_CString name_;
    std::vector<char> handshakeHeader_;
    std::vector<char> handshakeBody_;
    tranzodrv::Channel* driverChannel_;
    typedef std::map<uint32_t, std::shared_ptr<TypeBinding>> BindingTable;
    BindingTable bindings_;
    // Held for a look-up or a change of the table, never across a call.
    BriefSpinMutex bindingLock_;
    // The binding the read loop is handing a message to, and on which
    // thread: both set under the binding lock; the binding is cleared
    // without it once handed. A thread that waits for that counts itself in
    // awaitingDispatch_ under the lock first, and only then does the read
    // loop take the lock to wake it through dispatchEnded_.
    std::atomic<const TypeBinding*> dispatching_{nullptr};
    std::thread::id dispatcher_;
    std::atomic<int32_t> awaitingDispatch_{0};
    std::condition_variable_any dispatchEnded_;  // waited on with the binding lock
    // The read loop's state, under the receive lock. Reads take what the
    // connection holds into the inbox, and every whole frame there is
    // handed on before the next read; a piece larger than the inbox is read
    // straight into the reader. The inbox is the connection's only
    // read-ahead (a read of what is there parks nothing in the socket): a
    // burst of frames takes one system call per inbox.
    static const size_t INBOX_SIZE = 32 * 1024;
    Protocol reader_;
    uint32_t expectedLength_;  // the piece the reader asked for last
    uint32_t pieceHave_;       // bytes of it already in the reader
    std::unique_ptr<char[]> inbox_;
    size_t inboxStart_;
    size_t inboxEnd_;
    bool readIntoInbox_;  // what the pending read fills
    bool readPending_;
    IODriver* io_;
    // Held across the driver's read calls, which may read the socket.
    RecursiveFutexMutex receiveLock_;
    RecursiveFutexMutex sendLock_;
    // The code the channel was closed with (send lock); 0 while it never was.
    int32_t closeCode_ = 0;
    // Taken by every send and dropped by the writer once it was written: on
    // a line of its own, away from the send lock.
    alignas(CACHE_LINE) std::atomic<int32_t> references_;
    std::atomic<int64_t> handshakeDeadlineMs_;
    int32_t handshakeLimitMs_;
    std::atomic<bool> handshakePending_;
};

}  // namespace tranzo

#endif
