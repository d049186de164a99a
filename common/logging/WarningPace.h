#ifndef COMMON_WARNINGPACE_H
#define COMMON_WARNINGPACE_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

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

// Lines that come back unchanged (an error retried every second on a full
// disk): the first is told, the same line again at most once a period, then
// with how many times it came in between. Lines are told apart by their
// text; a line not seen for a period starts afresh. Safe to share between threads.
class RepeatPace {
public:
    using Clock = WarningPace::Clock;

    explicit RepeatPace(Clock::duration period = std::chrono::minutes(1)) : period_(period) {}

    // The line to log now, "" when it is held back.
    std::string next(const std::string& line, Clock::time_point now = Clock::now()) {
        std::lock_guard<std::mutex> guard(lock_);
        // Lines seen a period ago and not since are forgotten: few are kept.
        for (auto it = seen_.begin(); it != seen_.end();)
            it = now - it->second.last >= period_ ? seen_.erase(it) : std::next(it);
        auto found = seen_.find(line);
        if (found == seen_.end()) {
            seen_[line] = Seen{now, now, 0};
            return line;
        }
        Seen& seen = found->second;
        seen.last = now;
        if (now - seen.told < period_) {
            ++seen.heldBack;
            return "";
        }
        const uint64_t heldBack = seen.heldBack;
        seen.told = now;
        seen.heldBack = 0;
        if (heldBack == 0) return line;
        return line + " (" + std::to_string(heldBack) + " more " + (heldBack == 1 ? "time" : "times") +
               " since it was last logged)";
    }

private:
    struct Seen {
        Clock::time_point told;  // when the line was last logged
        Clock::time_point last;  // when it last came
        uint64_t heldBack;
    };
    const Clock::duration period_;
    std::mutex lock_;
    std::map<std::string, Seen> seen_;
};

#endif
