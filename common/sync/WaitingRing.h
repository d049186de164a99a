#ifndef COMMON_WAITINGRING_H
#define COMMON_WAITINGRING_H

#include "common/sync/BriefSpinWait.h"
#include "common/sync/FutexMutex.h"
#include "common/sync/SleepingConsumer.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace futexword {

// A queue of items handed to one consumer thread, in a ring that keeps its
// room: queuing one allocates nothing once the ring has grown to the longest
// run of waiting items (a block per item, and a general queue's locking and
// clock readings, cost more than the hand-off itself).
//
// The consumer waits in pop: it looks for an item a moment
// (common/sync/BriefSpinWait.h) before it sleeps on a futex word, and a
// producer wakes it only while it sleeps, once the lock is let go. Once
// closed, the ring takes no more items and pop hands out none of those it
// still holds; take still does, to let them go. The ring never looks into
// what it holds.
template <class Item>
class WaitingRing {
public:
    WaitingRing() = default;
    WaitingRing(const WaitingRing&) = delete;
    WaitingRing& operator=(const WaitingRing&) = delete;

    // At the tail, or at the head (the last one so pushed first). false, the
    // item still the caller's, once closed or when memory for a larger ring
    // runs out.
    bool push(const Item& item, bool atHead = false) {
        {
            std::lock_guard<tranzo::FutexMutex> guard(lock_);
            if (closed_.load(std::memory_order_relaxed)) return false;
            try {
                makeRoom();
            } catch (const std::bad_alloc&) {
                return false;
            }
            const std::size_t size = ring_.size();
            if (atHead) {
                head_ = (head_ + size - 1) % size;
                ring_[head_] = item;
            } else {
                ring_[(head_ + count_.load(std::memory_order_relaxed)) % size] = item;
            }
            count_.fetch_add(1, std::memory_order_seq_cst);
        }
        // After the count: a consumer about to sleep either sees the item or
        // is seen asleep.
        consumer_.wakeIfAsleep();
        return true;
    }

    // The next item, waited for while open; false once closed.
    bool pop(Item& item) {
        for (;;) {
            // An empty ring is seen without the lock: an item queued
            // meanwhile is found by the wait that follows.
            if (count_.load(std::memory_order_acquire) != 0) {
                std::lock_guard<tranzo::FutexMutex> guard(lock_);
                if (closed_.load(std::memory_order_relaxed)) return false;
                if (takeLocked(item)) return true;
            }
            if (isClosed()) return false;
            briefspin::spinThenSleep(
                briefspin::ofThisThread(), [&] { return queuedOrClosed(); },
                [&] { return consumer_.sleepUntil([&] { return queuedOrClosed(); }, nullptr); });
        }
    }

    // The next item without waiting, closed or not; false when none is queued.
    bool take(Item& item) {
        std::lock_guard<tranzo::FutexMutex> guard(lock_);
        return takeLocked(item);
    }

    std::size_t size() const { return count_.load(std::memory_order_acquire); }

    // Takes items again.
    void open() {
        std::lock_guard<tranzo::FutexMutex> guard(lock_);
        closed_.store(false, std::memory_order_seq_cst);
    }
    // Refuses further items and wakes a waiting pop.
    void close() {
        {
            std::lock_guard<tranzo::FutexMutex> guard(lock_);
            closed_.store(true, std::memory_order_seq_cst);
        }
        consumer_.wakeAll();
    }
    bool isClosed() const { return closed_.load(std::memory_order_acquire); }

private:
    // Under lock_: room for one more item.
    void makeRoom() {
        const std::size_t count = count_.load(std::memory_order_relaxed);
        if (count < ring_.size()) return;
        std::vector<Item> larger(ring_.empty() ? 16 : ring_.size() * 2);
        for (std::size_t i = 0; i < count; ++i) larger[i] = ring_[(head_ + i) % ring_.size()];
        ring_.swap(larger);
        head_ = 0;
    }

    // Under lock_.
    bool takeLocked(Item& item) {
        if (count_.load(std::memory_order_relaxed) == 0) return false;
        item = ring_[head_];
        ring_[head_] = Item();
        head_ = (head_ + 1) % ring_.size();
        count_.fetch_sub(1, std::memory_order_relaxed);
        return true;
    }

    bool queuedOrClosed() const {
        return count_.load(std::memory_order_seq_cst) != 0 || closed_.load(std::memory_order_seq_cst);
    }

    // Taken by every push and every take, briefly: in line while nobody waits.
    tranzo::FutexMutex lock_;
    std::vector<Item> ring_;
    std::size_t head_ = 0;
    // Changed under lock_; read without it by the waiting consumer.
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> closed_{false};
    SleepingConsumer consumer_;
};

}  // namespace futexword

#endif
