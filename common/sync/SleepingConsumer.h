#ifndef COMMON_SLEEPINGCONSUMER_H
#define COMMON_SLEEPINGCONSUMER_H

#include "common/sync/FutexWord.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>

namespace futexword {

// One consumer thread's sleep until its condition holds, and the producers'
// wake-up, which costs a system call only while the consumer sleeps. A
// producer makes the condition true first (a sequentially consistent store
// or read-modify-write), then calls wakeIfAsleep(); the consumer marks
// itself asleep before its last look at the condition, so either that look
// sees the condition or the producer sees the mark.
class SleepingConsumer {
public:
    // Sleeps until ready() (true) or until the monotonic time given has
    // passed (false; null: no end).
    template <class Ready>
    bool sleepUntil(Ready&& ready, const timespec* until) {
        for (;;) {
            const uint32_t seen = wakes_.load(std::memory_order_acquire);
            asleep_.store(true, std::memory_order_seq_cst);
            if (ready()) {
                asleep_.store(false, std::memory_order_relaxed);
                return true;
            }
            const bool inTime = sleepWhile(wakes_, seen, until, CLOCK_MONOTONIC);
            asleep_.store(false, std::memory_order_relaxed);
            if (ready()) return true;
            if (!inTime) return false;
        }
    }

    // After the condition was made true.
    void wakeIfAsleep() {
        if (asleep_.load(std::memory_order_seq_cst)) wakeAll(1);
    }
    // Wakes whoever sleeps, or is about to (a stop).
    void wakeAll(int count = INT_MAX) {
        wakes_.fetch_add(1, std::memory_order_release);
        wake(wakes_, count);
    }

private:
    std::atomic<uint32_t> wakes_{0};
    std::atomic<bool> asleep_{false};
};

}  // namespace futexword

#endif
