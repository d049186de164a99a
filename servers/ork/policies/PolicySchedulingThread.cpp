#include "servers/ork/policies/PolicySchedulingThread.h"

#include "common/sync/BriefSpinWait.h"

#include <ctime>
#include <system_error>

void PolicySchedulingThread::start(std::function<void()> loop) {
    std::lock_guard<std::mutex> guard(threadLock_);
    wakeSignalled_ = false;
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

// Signalled before the sleeper's mark is read: a thread about to sleep
// either sees the signal or is seen asleep.
void PolicySchedulingThread::wake() {
    wakeSignalled_.store(true);
    consumer_.wakeIfAsleep();
}

bool PolicySchedulingThread::waitNext(int32_t intervalMs) {
    // The steady clock (CLOCK_MONOTONIC): a change of the wall clock neither
    // stalls nor floods passes.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t endNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec +
                          static_cast<int64_t>(intervalMs) * 1000000;
    const timespec end{static_cast<time_t>(endNs / 1000000000), static_cast<long>(endNs % 1000000000)};
    // A wake usually follows a pass within microseconds while tasks flow.
    briefspin::spinThenSleep(
        briefspin::ofThisThread(), [&] { return wakeSignalled_.load(std::memory_order_relaxed); },
        [&] { return consumer_.sleepUntil([&] { return wakeSignalled_.load(); }, &end); });
    // Woken, or the pass's time is up.
    return wakeSignalled_.exchange(false) && stopRequested_;
}

bool PolicySchedulingThread::isSchedulingThread() const { return std::this_thread::get_id() == threadId_; }
