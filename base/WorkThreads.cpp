#include "base/WorkThreads.h"

#include <thread>
#include <utility>

void WorkThreads::queue(std::function<void()> work) {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back(std::move(work));
    // A worker that finds nothing left ends at once.
    if (workers_ >= mostAtOnce_) return;
    ++workers_;
    std::thread([this] { run(); }).detach();
}

void WorkThreads::run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!waiting_.empty()) {
        std::function<void()> work = std::move(waiting_.front());
        waiting_.pop_front();
        guard.unlock();
        work();
        // Its captures go before the lock is taken again.
        work = nullptr;
        guard.lock();
    }
    --workers_;
}
