#ifndef SDK_BASE_OPERATIONQUEUE_H
#define SDK_BASE_OPERATIONQUEUE_H

#include "common/sync/SleepingConsumer.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

namespace kelo {

class IOperation;

// The operation thread's queue of operations, each with the reference the
// manager took for it, in a ring that keeps its room: queuing one allocates
// nothing once the ring has grown to the longest run of waiting operations
// (a message block per operation, and the general queue's locking and
// clock readings, cost more than the hand-off itself).
//
// One consumer thread waits in pop: it looks for an operation a moment
// (common/sync/BriefSpinWait.h) before it sleeps on a futex word, and a
// producer wakes it only while it sleeps, once the lock is let go. Once
// closed, the queue takes no more operations and pop hands out none of those
// it still holds; take still does, to release them.
class OperationQueue {
public:
    OperationQueue() = default;
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // At the head when urgent (the last urgent first), else at the tail.
    // false, the operation still the caller's, once the queue is closed or
    // when memory for a larger ring runs out.
    bool push(IOperation* operation, bool urgent);
    // The next operation, waited for while the queue is open; null once it
    // is closed.
    IOperation* pop();
    // The next operation without waiting, closed or not; null when none is queued.
    IOperation* take();
    std::size_t size() const { return count_.load(std::memory_order_acquire); }
    // Refuses further operations and wakes a waiting pop.
    void close();
    bool isClosed() const { return closed_.load(std::memory_order_acquire); }

private:
    // Under lock_: room for one more entry.
    void makeRoom();
    IOperation* takeLocked();
    bool queuedOrClosed() const;

    std::mutex lock_;
    std::vector<IOperation*> ring_;
    std::size_t head_ = 0;
    // Changed under lock_; read without it by the waiting consumer.
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> closed_{false};
    futexword::SleepingConsumer consumer_;
};

}  // namespace kelo

#endif
