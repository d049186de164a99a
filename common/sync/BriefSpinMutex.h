#ifndef COMMON_BRIEFSPINMUTEX_H
#define COMMON_BRIEFSPINMUTEX_H

#include <atomic>
#include <cstdint>

namespace tranzo {

// A mutex for sections of a few instructions that two threads pass back and
// forth many times a second (a send queue's ends, a pool's shared list, the
// block counts): a thread that finds it taken spins a moment before it
// sleeps, as its holder is about to let go, and a futex sleep and wake-up
// cost far more than the section. Taking it and letting it go while nobody
// waits is one atomic instruction each, in line: these sections run several
// times per message, and a call into the C library's mutex cost more than
// the section. Lockable like std::mutex; not recursive.
class BriefSpinMutex {
public:
    BriefSpinMutex() = default;
    BriefSpinMutex(const BriefSpinMutex&) = delete;
    BriefSpinMutex& operator=(const BriefSpinMutex&) = delete;

    void lock() {
        uint32_t seen = FREE;
        if (__builtin_expect(state_.compare_exchange_strong(seen, TAKEN, std::memory_order_acquire), 1)) return;
        lockContended();
    }
    bool try_lock() {
        uint32_t seen = FREE;
        return state_.compare_exchange_strong(seen, TAKEN, std::memory_order_acquire);
    }
    void unlock() {
        if (__builtin_expect(state_.exchange(FREE, std::memory_order_release) == SLEEPERS, 0)) wakeOne();
    }

private:
    // SLEEPERS: taken, and a thread may sleep on the word, so letting go wakes one.
    enum : uint32_t { FREE = 0, TAKEN = 1, SLEEPERS = 2 };

    void lockContended();
    void wakeOne();

    std::atomic<uint32_t> state_{FREE};
};

}  // namespace tranzo

#endif
