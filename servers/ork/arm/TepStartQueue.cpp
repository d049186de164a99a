#include "servers/ork/arm/TepStartQueue.h"

#include <thread>
#include <utility>

TepStartQueue* TepStartQueue::instance() {
    static TepStartQueue* queue = new TepStartQueue();
    return queue;
}

void TepStartQueue::queue(std::function<void()> start) {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back(std::move(start));
    // A worker that finds nothing left ends at once.
    if (workers_ >= MOST_STARTS_AT_ONCE) return;
    ++workers_;
    std::thread([this] { work(); }).detach();
}

void TepStartQueue::work() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!waiting_.empty()) {
        std::function<void()> start = std::move(waiting_.front());
        waiting_.pop_front();
        guard.unlock();
        start();
        // Its captures (the manager's reference among them) go before the lock is taken again.
        start = nullptr;
        guard.lock();
    }
    --workers_;
}
