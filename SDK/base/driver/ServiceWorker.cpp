#include "SDK/base/driver/ServiceWorker.h"

#include "interfaces/instance/SiRequests.h"

namespace kelo {

ServiceWorker::ServiceWorker(Serve serve) : serve_(std::move(serve)) {}

ServiceWorker::~ServiceWorker() {
    queue_.close();
    join();
    queue_.freeQueued();
}

int ServiceWorker::start(void* stackAddress, uint32_t stackSize) {
    queue_.open();
    void* stacks[1] = {stackAddress};
    size_t sizes[1] = {stackSize};
    const bool ownStack = stackAddress && stackSize;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        running_ = true;
    }
    const int started = activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1, 0, ACE_DEFAULT_THREAD_PRIORITY,
                                 -1, nullptr, nullptr, ownStack ? stacks : nullptr, stackSize ? sizes : nullptr);
    if (started == -1) {
        std::lock_guard<std::mutex> guard(stateLock_);
        running_ = false;
    }
    return started;
}

bool ServiceWorker::put(uint32_t opCode, si::BasicServiceRequest* request) {
    RequestQueue::Entry entry;
    entry.opCode = opCode;
    entry.request = request;
    return queue_.push(entry);
}

bool ServiceWorker::running() {
    std::lock_guard<std::mutex> guard(stateLock_);
    return running_;
}

bool ServiceWorker::waitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(stateLock_);
    return ended_.wait_for(guard, limit, [this] { return !running_; });
}

void ServiceWorker::join() { wait(); }

void ServiceWorker::stop() { queue_.close(); }

int ServiceWorker::svc() {
    RequestQueue::Entry entry;
    while (queue_.pop(entry)) {
        if (serve_(entry.opCode, entry.request)) break;
    }
    queue_.close();
    queue_.freeQueued();
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        running_ = false;
    }
    ended_.notify_all();
    return 0;
}

}  // namespace kelo
