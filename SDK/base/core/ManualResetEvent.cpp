#include "SDK/base/core/ManualResetEvent.h"

#include "common/sync/BriefSpinWait.h"
#include "common/sync/FutexWord.h"

#include <climits>
#include <ctime>

namespace kelo {

namespace {
// A waiter that goes to sleep marks a clear event first, so that only a set
// that finds it marked wakes anyone.
constexpr uint32_t CLEAR = 0;
constexpr uint32_t CLEAR_WITH_SLEEPERS = 1;
constexpr uint32_t SET = 2;

// Waits until the word is SET, at most until the absolute time on the
// monotonic clock (null: no end); false when the time ran out first.
bool waitUntilSet(std::atomic<uint32_t>& word, const timespec* until) {
    return briefspin::spinThenSleep(
        briefspin::ofThisThread(), [&] { return word.load(std::memory_order_acquire) == SET; },
        [&] {
            for (;;) {
                uint32_t seen = word.load(std::memory_order_acquire);
                if (seen == SET) return true;
                if (seen == CLEAR &&
                    !word.compare_exchange_weak(seen, CLEAR_WITH_SLEEPERS, std::memory_order_acq_rel))
                    continue;
                if (!futexword::sleepWhile(word, CLEAR_WITH_SLEEPERS, until, CLOCK_MONOTONIC))
                    return word.load(std::memory_order_acquire) == SET;
            }
        });
}
}  // namespace

bool ManualResetEvent::waitSeconds(int32_t timeoutInSeconds) {
    if (timeoutInSeconds == -1) return waitUntilSet(word_, nullptr);
    if (word_.load(std::memory_order_acquire) == SET) return true;
    // Timed waits run on the monotonic clock, so setting the wall clock
    // neither shortens nor stretches them.
    if (timeoutInSeconds <= 0) return false;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += timeoutInSeconds;
    return waitUntilSet(word_, &until);
}

void ManualResetEvent::set() {
    if (word_.exchange(SET, std::memory_order_acq_rel) == CLEAR_WITH_SLEEPERS) futexword::wake(word_, INT_MAX);
}

void ManualResetEvent::clear() {
    uint32_t set = SET;
    word_.compare_exchange_strong(set, CLEAR, std::memory_order_acq_rel);
}

}  // namespace kelo
