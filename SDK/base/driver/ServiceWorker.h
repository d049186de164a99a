#ifndef SDK_BASE_SERVICEWORKER_H
#define SDK_BASE_SERVICEWORKER_H

#include "SDK/base/driver/RequestQueue.h"

#include <ace/Task.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace si {
class BasicServiceRequest;
}

namespace kelo {

// The service driver's worker: one thread that takes the queued requests in
// arrival order and hands each to the serving function, which owns the
// request from then on and answers true for the last one (Deregister). When
// the thread ends the queue refuses further requests and frees any left.
class ServiceWorker : public ACE_Task_Base {
public:
    typedef std::function<bool(uint32_t opCode, si::BasicServiceRequest* request)> Serve;

    explicit ServiceWorker(Serve serve);
    ~ServiceWorker() override;
    // It owns its thread and the requests it holds.
    ServiceWorker(const ServiceWorker&) = delete;
    ServiceWorker& operator=(const ServiceWorker&) = delete;

    // Starts the thread: on the given stack when address and size are both
    // set, with a stack of the size when only it is, else the default one.
    // -1 when the thread cannot be started (errno set).
    int start(void* stackAddress, uint32_t stackSize);
    // Queues a request; false when it is refused, and the request stays the caller's.
    bool put(uint32_t opCode, si::BasicServiceRequest* request);
    bool running();
    // True when the thread has ended within the time.
    bool waitForEnd(std::chrono::milliseconds limit);
    // Waits for the thread without limit (nothing when it never started).
    void join();
    // Ends the thread once the request in hand is served; the queued ones
    // are freed unserved.
    void stop();

    int svc() override;

private:
    Serve serve_;
    // Requests wait here however many come: the reader is never held up.
    RequestQueue queue_;
    std::mutex stateLock_;
    std::condition_variable ended_;
    bool running_ = false;
};

}  // namespace kelo

#endif
