#include "base/WorkThreads.h"

#include <thread>
#include <utility>

bool WorkThreads::queue(std::function<void()> work) {
    std::lock_guard<std::mutex> guard(lock_);
    if (finished_) return false;
    waiting_.push_back(std::move(work));
    // A worker that finds nothing left ends at once.
    if (workers_ >= mostAtOnce_) return true;
    ++workers_;
    std::thread([this] { run(); }).detach();
    return true;
}

void WorkThreads::finish() {
    std::deque<std::function<void()>> dropped;
    std::unique_lock<std::mutex> guard(lock_);
    finished_ = true;
    dropped.swap(waiting_);
    // The dropped work's captures go outside the lock.
    guard.unlock();
    dropped.clear();
    guard.lock();
    idle_.wait(guard, [this] { return workers_ == 0; });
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
    // After this the thread touches nothing but its own end.
    if (--workers_ == 0) idle_.notify_all();
}
