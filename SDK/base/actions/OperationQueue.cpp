#include "SDK/base/actions/OperationQueue.h"

#include "common/sync/BriefSpinWait.h"

#include <new>

namespace kelo {

void OperationQueue::makeRoom() {
    const std::size_t count = count_.load(std::memory_order_relaxed);
    if (count < ring_.size()) return;
    std::vector<IOperation*> larger(ring_.empty() ? 16 : ring_.size() * 2);
    for (std::size_t i = 0; i < count; ++i) larger[i] = ring_[(head_ + i) % ring_.size()];
    ring_.swap(larger);
    head_ = 0;
}

bool OperationQueue::push(IOperation* operation, bool urgent) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_.load(std::memory_order_relaxed)) return false;
        try {
            makeRoom();
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::size_t size = ring_.size();
        if (urgent) {
            head_ = (head_ + size - 1) % size;
            ring_[head_] = operation;
        } else {
            ring_[(head_ + count_.load(std::memory_order_relaxed)) % size] = operation;
        }
        count_.fetch_add(1, std::memory_order_seq_cst);
    }
    // After the count: a consumer about to sleep either sees the operation
    // or is seen asleep.
    consumer_.wakeIfAsleep();
    return true;
}

IOperation* OperationQueue::takeLocked() {
    if (count_.load(std::memory_order_relaxed) == 0) return nullptr;
    IOperation* operation = ring_[head_];
    ring_[head_] = nullptr;
    head_ = (head_ + 1) % ring_.size();
    count_.fetch_sub(1, std::memory_order_relaxed);
    return operation;
}

IOperation* OperationQueue::take() {
    std::lock_guard<std::mutex> guard(lock_);
    return takeLocked();
}

bool OperationQueue::queuedOrClosed() const {
    return count_.load(std::memory_order_seq_cst) != 0 || closed_.load(std::memory_order_seq_cst);
}

IOperation* OperationQueue::pop() {
    for (;;) {
        // An empty queue is seen without the lock: an operation queued
        // meanwhile is found by the wait that follows.
        if (count_.load(std::memory_order_acquire) != 0) {
            std::lock_guard<std::mutex> guard(lock_);
            if (closed_.load(std::memory_order_relaxed)) return nullptr;
            if (IOperation* operation = takeLocked()) return operation;
        }
        if (isClosed()) return nullptr;
        briefspin::spinThenSleep(
            briefspin::ofThisThread(), [&] { return queuedOrClosed(); },
            [&] { return consumer_.sleepUntil([&] { return queuedOrClosed(); }, nullptr); });
    }
}

void OperationQueue::close() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_.store(true, std::memory_order_seq_cst);
    }
    consumer_.wakeAll();
}

}  // namespace kelo
