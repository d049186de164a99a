#include "PolicySchedulingThread.h"

#include <chrono>
#include <system_error>

void PolicySchedulingThread::start(std::function<void()> loop) {
    std::lock_guard<std::mutex> guard(threadLock_);
    {
        std::lock_guard<std::mutex> wakeGuard(wakeLock_);
        wakeSignalled_ = false;
    }
    try {
        thread_ = std::thread(std::move(loop));
        threadId_ = thread_.get_id();
    } catch (const std::system_error&) {
    }
}

void PolicySchedulingThread::stop() {
    std::lock_guard<std::mutex> guard(threadLock_);
    if (!thread_.joinable()) return;
    stopRequested_ = true;
    wake();
    thread_.join();
}

void PolicySchedulingThread::wake() {
    {
        std::lock_guard<std::mutex> guard(wakeLock_);
        wakeSignalled_ = true;
    }
    wakeEvent_.notify_one();
}

bool PolicySchedulingThread::waitNext(int32_t intervalMs) {
    // The steady clock: a change of the wall clock neither stalls nor floods passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
    std::unique_lock<std::mutex> lock(wakeLock_);
    const bool signalled = wakeEvent_.wait_until(lock, deadline, [this] { return wakeSignalled_; });
    wakeSignalled_ = false;
    return signalled && stopRequested_;
}

bool PolicySchedulingThread::isSchedulingThread() const { return std::this_thread::get_id() == threadId_; }
