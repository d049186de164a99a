#include "SDK/base/driver/RequestQueue.h"

#include "common/sync/BriefSpinWait.h"
#include "interfaces/instance/SiRequests.h"

#include <ctime>
#include <new>

namespace kelo {

RequestQueue::~RequestQueue() { freeQueued(); }

void RequestQueue::append(const Entry& entry) {
    const std::size_t count = count_.load(std::memory_order_relaxed);
    if (count == ring_.size()) {
        std::vector<Entry> larger(ring_.empty() ? 16 : ring_.size() * 2);
        for (std::size_t i = 0; i < count; ++i) larger[i] = ring_[(head_ + i) % ring_.size()];
        ring_.swap(larger);
        head_ = 0;
    }
    ring_[(head_ + count) % ring_.size()] = entry;
}

bool RequestQueue::push(const Entry& entry) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_.load(std::memory_order_relaxed)) return false;
        try {
            append(entry);
        } catch (const std::bad_alloc&) {
            return false;
        }
        count_.fetch_add(1, std::memory_order_seq_cst);
    }
    // After the count: a consumer about to sleep either sees the request or
    // is seen asleep.
    consumer_.wakeIfAsleep();
    return true;
}

bool RequestQueue::takeIfQueued(Entry& entry) {
    // An empty queue is seen without the lock: a request queued meanwhile is
    // found by the wait that follows.
    if (count_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_.load(std::memory_order_relaxed) || count_.load(std::memory_order_relaxed) == 0) return false;
    entry = ring_[head_];
    ring_[head_] = Entry();
    head_ = (head_ + 1) % ring_.size();
    count_.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

bool RequestQueue::queuedOrClosed() const {
    return count_.load(std::memory_order_seq_cst) != 0 || closed_.load(std::memory_order_seq_cst);
}

bool RequestQueue::pop(Entry& entry) {
    for (;;) {
        if (takeIfQueued(entry)) return true;
        if (isClosed()) return false;
        briefspin::spinThenSleep(
            briefspin::ofThisThread(), [&] { return queuedOrClosed(); }, [&] { return consumer_.sleepUntil([&] { return queuedOrClosed(); }, nullptr); });
    }
}

void RequestQueue::open() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_.store(false, std::memory_order_seq_cst);
}

void RequestQueue::close() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_.store(true, std::memory_order_seq_cst);
    }
    consumer_.wakeAll();
}

void RequestQueue::freeQueued() {
    std::lock_guard<std::mutex> guard(lock_);
    const std::size_t count = count_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = ring_[(head_ + i) % ring_.size()];
        delete entry.request;
        entry = Entry();
    }
    head_ = 0;
    count_.store(0, std::memory_order_relaxed);
}

}  // namespace kelo
