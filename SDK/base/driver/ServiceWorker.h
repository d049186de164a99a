#ifndef SDK_BASE_SERVICEWORKER_H
#define SDK_BASE_SERVICEWORKER_H

#include "common/sync/LightWakeQueue.h"

#include <ace/Task.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class ACE_Message_Block;

namespace si {
class BasicServiceRequest;
}

namespace kelo {

// The service driver's worker: one thread that takes the queued requests in
// arrival order and hands each to the serving function, which owns the
// request from then on and answers true for the last one (Deregister). When
// the thread ends the queue refuses further requests and frees any left.
class ServiceWorker : public ACE_Task<ACE_MT_SYNCH> {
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
    struct Record {
        uint32_t opCode;
        si::BasicServiceRequest* request;
    };
    static Record recordOf(const ACE_Message_Block* block);
    // An entry for the request: the spare one pointed at it, else a new one.
    ACE_Message_Block* entryFor(uint32_t opCode, si::BasicServiceRequest* request);
    // The worker is done with the entry: it becomes the spare (a spare held before goes).
    void keepSpare(ACE_Message_Block* block);
    void freeQueued();

    Serve serve_;
    // Each request wakes the thread without a contended lock to let go of afterwards.
    LightWakeQueue queue_;
    // The entry the worker emptied last, for the reader's next request, which
    // would otherwise make one that the worker frees again.
    std::atomic<ACE_Message_Block*> spare_{nullptr};
    std::mutex stateLock_;
    std::condition_variable ended_;
    bool running_ = false;
};

}  // namespace kelo

#endif
