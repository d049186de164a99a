#ifndef SDK_BASE_REQUESTQUEUE_H
#define SDK_BASE_REQUESTQUEUE_H

#include "common/sync/SleepingConsumer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace si {
class BasicServiceRequest;
}

namespace kelo {

// The service worker's requests in arrival order, each with its opcode, in a
// ring that keeps its room: queuing one allocates nothing once the ring has
// grown to the longest run of waiting requests. The queue owns what it holds.
//
// One consumer thread waits in pop: it looks for a request a moment
// (common/sync/BriefSpinWait.h) before it sleeps on a futex word, and a
// producer wakes it only while it sleeps, once the lock is let go. Once
// closed, the queue takes no more requests and hands out none of those it
// still holds.
class RequestQueue {
public:
    struct Entry {
        uint32_t opCode = 0;
        si::BasicServiceRequest* request = nullptr;
    };

    RequestQueue() = default;
    // Frees what is still queued.
    ~RequestQueue();
    RequestQueue(const RequestQueue&) = delete;
    RequestQueue& operator=(const RequestQueue&) = delete;

    // false, the request still the caller's, once the queue is closed or
    // when memory for a larger ring runs out.
    bool push(const Entry& entry);
    // The next request, waited for while the queue is open; false once it is closed.
    bool pop(Entry& entry);
    // Takes requests again (a new queue is open).
    void open();
    // Refuses further requests and wakes a waiting pop.
    void close();
    bool isClosed() const { return closed_.load(std::memory_order_acquire); }
    // Frees the requests still queued, unserved.
    void freeQueued();

private:
    // Under lock_.
    void append(const Entry& entry);
    bool takeIfQueued(Entry& entry);
    bool queuedOrClosed() const;

    mutable std::mutex lock_;
    std::vector<Entry> ring_;
    std::size_t head_ = 0;
    // Changed under lock_; read without it by the waiting consumer.
    std::atomic<std::size_t> count_{0};
    std::atomic<bool> closed_{false};
    futexword::SleepingConsumer consumer_;
};

}  // namespace kelo

#endif
