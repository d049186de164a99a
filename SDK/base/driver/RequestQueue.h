#ifndef SDK_BASE_REQUESTQUEUE_H
#define SDK_BASE_REQUESTQUEUE_H

#include "common/sync/WaitingRing.h"

#include <cstdint>

namespace si {
class BasicServiceRequest;
}

namespace kelo {

// The service worker's requests in arrival order, each with its opcode, on a
// ring its one consumer waits on (common/sync/WaitingRing.h). The queue owns
// what it holds. Once closed, it takes no more requests and hands out none
// of those it still holds.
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
    bool push(const Entry& entry) { return ring_.push(entry); }
    // The next request, waited for while the queue is open; false once it is closed.
    bool pop(Entry& entry) { return ring_.pop(entry); }
    // Takes requests again (a new queue is open).
    void open() { ring_.open(); }
    // Refuses further requests and wakes a waiting pop.
    void close() { ring_.close(); }
    bool isClosed() const { return ring_.isClosed(); }
    // Frees the requests still queued, unserved.
    void freeQueued();

private:
    futexword::WaitingRing<Entry> ring_;
};

}  // namespace kelo

#endif
