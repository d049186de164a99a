#ifndef COMMON_WARNINGPACE_H
#define COMMON_WARNINGPACE_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>

// Lets a repeated warning through at most once a period (a minute unless
// told): a write retried every second on a full or read-only disk is told
// once a minute, not at every retry. Safe to share between threads.
class WarningPace {
public:
    using Clock = std::chrono::steady_clock;

    explicit WarningPace(Clock::duration period = std::chrono::minutes(1)) : period_(period.count()) {}

    // True the first time, then again once a period has passed since the
    // last time it was true.
    bool due(Clock::time_point now = Clock::now()) {
        const int64_t at = now.time_since_epoch().count();
        int64_t last = last_.load();
        while (!told_.load() || at - last >= period_) {
            if (last_.compare_exchange_weak(last, at)) {
                told_.store(true);
                return true;
            }
        }
        return false;
    }

private:
    const int64_t period_;
    std::atomic<int64_t> last_{0};
    std::atomic<bool> told_{false};
};

// One pace for each kind of warning (an event id, say), made when first asked.
class WarningPaces {
public:
    bool due(int32_t kind, WarningPace::Clock::time_point now = WarningPace::Clock::now()) {
        std::lock_guard<std::mutex> guard(lock_);
        return paces_[kind].due(now);
    }

private:
    std::mutex lock_;
    std::map<int32_t, WarningPace> paces_;
};

#endif
