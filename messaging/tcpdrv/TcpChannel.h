#ifndef MESSAGING_TCPDRV_TCPCHANNEL_H
#define MESSAGING_TCPDRV_TCPCHANNEL_H

#include "common/sync/BriefSpinMutex.h"
#include "common/sync/CacheLine.h"
#include "common/sync/FutexMutex.h"
#include "messaging/aio/AsyncSocket.h"
#include "messaging/driver/tranzodrv.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tranzoTcpDrv {

class IoNode;
class TcpDriver;

// The TCP driver's channel on the completion engine: exact-length reads
// and reads of what is there, queued sends written as one gathered write per batch, send callbacks
// in send order, time-outs per operation, options from TRANZODRV_TCP_*.
// No callback ever runs while a lock of the channel is held.
class TcpChannel : public tranzodrv::Channel, private aio::IoHandler, private aio::TimerHandler, private aio::Task {
public:
    TcpChannel(TcpDriver* driver, int32_t accepted);

    // tranzodrv::Channel
    void destroy() override;
    int32_t send(int32_t count, const char* const buffers[], const size_t lengths[], tranzodrv::Handler* handler,
                 int32_t timeoutMs, void* act) override;
    int32_t cancelSend(void* act) override;
    int32_t receive(char* buffer, size_t length, tranzodrv::Handler* handler, int32_t timeoutMs) override;
    int32_t receiveAvailable(char* buffer, size_t length, tranzodrv::Handler* handler, int32_t timeoutMs) override;
    int32_t cancelReceive() override;
    const char* getOption(const char* name) override;
    bool option(const char* name, const char* value) override;
    int32_t getAddresses(sockaddr_in& local, sockaddr_in& remote) override;

    // Opens the channel on a connected socket (after an accept or a connect):
    // keep-alive on, then the default options, then the driver's stream
    // (peerHost: the host a connect went to). Takes over the caller's
    // reference on the socket. 0, or an errno value (ECANCELED when the
    // channel was destroyed meanwhile; the socket is then closed).
    int open(aio::AsyncSocket* socket, const std::string& peerHost = std::string());
    int open(int fd);

    int32_t reference();
    int32_t release();
    // Closes the socket; messages still queued fail with -995 (err 0 or -1)
    // or minus |err|, after the batch being written.
    void closeChannel(int32_t err);

    int32_t accepted() const { return accepted_; }
    TcpDriver* driver() const { return driver_; }
    // The socket's descriptor, -1 before open and after close.
    int handle() const override;
    aio::AsyncSocket* socket() const { return socket_.load(std::memory_order_acquire); }

    // True when another thread could take the send lock now (tests only).
    bool sendLockFree();

    // Timer bookkeeping of the channel's I/O nodes.
    int32_t startNodeTimer(IoNode* node);
    void stopNodeTimer(IoNode* node);

private:
    ~TcpChannel() override;

    // aio::IoHandler
    void readDone(aio::AsyncSocket* socket, int err, size_t bytes) override;
    void writeDone(aio::AsyncSocket* socket, int err, size_t bytes) override;
    // aio::TimerHandler
    void timerExpired(long timerId, const void* act) override;
    // aio::Task: writes what is queued, on a worker (a deferred send, or the
    // send side resumed after a failed start).
    void runTask(intptr_t arg) override;

    bool isOpen() const;
    void storeOption(int index, const char* text);
    int32_t startReceive(char* buffer, size_t length, bool exact, tranzodrv::Handler* handler, int32_t timeoutMs);
    // Writes batchIov_, the pieces of the batch's messages.
    int32_t sendCurrent(IoNode* batch, size_t messages, size_t bytes);
    // Under sendLock_: empties the queue, its pieces dropped; its first node.
    IoNode* dropQueue();
    void afterBatch();
    // Ends each message of the list, in order: its send_CB with code (0 once
    // written), then its node goes.
    void completeList(IoNode* list, int32_t code);
    // The code of a batch whose write failed: the close's once the channel
    // was closed (a write that met the closed socket), as the messages
    // queued behind it get, else the failure's own.
    int32_t closeCodeOr(int32_t code);
    // Logs why the channel's TLS session ended, when it failed.
    void logStreamFailure(const char* where);
    void closeSocket();

    TcpDriver* driver_;
    int32_t accepted_;
    std::atomic<int32_t> refs_{1};
    std::atomic<aio::AsyncSocket*> socket_{nullptr};  // set once by open, one reference
    std::atomic<bool> handshakeRefusalLogged_{false};
    std::mutex openLock_;
    bool destroyed_ = false;  // under openLock_

    // Send side, under sendLock_. busy: a batch is being written or its
    // callbacks are being delivered; queued nodes exist only while busy.
    // Held for a few instructions by the senders and the worker that
    // completes the batch: spun on before sleeping. Its lines start at the
    // lock, away from the channel's other members.
    alignas(tranzo::CACHE_LINE) tranzo::BriefSpinMutex sendLock_;
    bool sendBusy_ = false;
    bool sendClosed_ = false;
    bool cancelRequested_ = false;
    bool streaming_ = false;  // the last batch from the queue held several messages
    int32_t closeCode_ = 995;
    IoNode* current_ = nullptr;    // the batch (chained through next)
    IoNode* queueHead_ = nullptr;  // waiting messages (chained through next)
    IoNode* queueTail_ = nullptr;
    size_t queuedMessages_ = 0;
    size_t queuedBytes_ = 0;  // of the queue's messages
    // The queue's pieces in send order, added by each sender: the next batch
    // takes them in one swap instead of a walk over its nodes, each one a
    // miss in the writer's cache.
    std::vector<iovec> queueIov_;
    // Used only by the one batch in flight, on a line of its own: the writer
    // takes the queue's pieces into it while the senders change the queue's line.
    alignas(tranzo::CACHE_LINE) std::vector<iovec> batchIov_;

    // Receive side, under recvLock_, used by the reading thread: apart from
    // the send side. Held across the socket's read, which may read at once.
    alignas(tranzo::CACHE_LINE) tranzo::FutexMutex recvLock_;
    IoNode* currentRecv_ = nullptr;
    bool currentRecvExact_ = true;  // false: any count of bytes completes it

    // Option texts: TCP_SEND_BUFFER_SIZE, TCP_RECV_BUFFER_SIZE,
    // TCP_KEEP_ALIVE_TIME, TCP_NODELAY (fixed buffers: getOption's pointer
    // stays valid for the channel's life).
    std::mutex optionLock_;
    char optionText_[4][32] = {};
};

}  // namespace tranzoTcpDrv

#endif
