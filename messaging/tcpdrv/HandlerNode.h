#ifndef MESSAGING_TCPDRV_HANDLERNODE_H
#define MESSAGING_TCPDRV_HANDLERNODE_H

#include "common/memory/RecyclingPool.h"
#include "messaging/aio/CompletionEngine.h"
#include "messaging/driver/tranzodrv.h"

#include <cstddef>
#include <cstdint>

namespace tranzoTcpDrv {

class TcpChannel;

// A time budget scheduled on the engine. Stopping subtracts the time that
// passed since the start, so a restart continues the same budget.
class Timer {
public:
    explicit Timer(int32_t milliseconds) : remainingNs_(static_cast<int64_t>(milliseconds) * 1000000LL) {}
    // 0, or minus errno when the engine refuses the timer.
    int32_t start(aio::CompletionEngine* engine, aio::TimerHandler* handler, const void* act);
    // True when the scheduled timer was removed before it fired (its holder
    // then gives up what the timer held).
    bool stop(aio::CompletionEngine* engine);
    bool scheduled() const { return id_ != -1; }
    long id() const { return id_; }
    int64_t remainingMs() const { return remainingNs_ / 1000000LL; }

private:
    int64_t remainingNs_;
    int64_t startedAt_ = 0;
    long id_ = -1;
};

// One send message or one receive (an "I/O node"). A receive holds one
// reference on its channel, which deleting it releases; a send message needs
// none, as the channel's busy send side holds one for all its messages (two
// atomic operations per message fewer, on a count that the sending thread
// and the worker that completes the write would pass between them).
// Deleting a node stops its timer without callbacks.
class IoNode final {
public:
    RECYCLED_ALLOCATION(IoNode)

    // A receive into buffer.
    IoNode(TcpChannel* channel, tranzodrv::Handler* handler, char* buffer, size_t length, int32_t timeoutMs);
    // A send of a message in pieces buffers of total bytes (the pieces
    // themselves wait in the channel's queue).
    IoNode(TcpChannel* channel, tranzodrv::Handler* handler, int32_t pieces, size_t total, int32_t timeoutMs,
           void* act);
    ~IoNode();
    IoNode(const IoNode&) = delete;
    IoNode& operator=(const IoNode&) = delete;

    // Starts / stops this node's timer on the channel (see TcpChannel).
    int32_t startTimer();
    void stopTimer();

    tranzodrv::Handler* handler;
    TcpChannel* channel;
    void* act;
    Timer* timer;  // null without a time-out
    uint64_t seq;  // identifies the node to its timer (0 without one: no shared counter per message)
    char* buffer;  // receive
    size_t length;
    IoNode* next;  // the next node of the same queue or write batch

    int32_t pieces() const { return pieces_; }
    size_t total() const { return total_; }

private:
    bool holdsChannel_ = true;
    int32_t pieces_ = 0;
    size_t total_ = 0;
};

}  // namespace tranzoTcpDrv

#endif
