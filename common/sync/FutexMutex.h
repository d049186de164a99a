#ifndef COMMON_FUTEXMUTEX_H
#define COMMON_FUTEXMUTEX_H

#include <atomic>
#include <cstdint>

namespace tranzo {

// A mutex whose taking and letting go while nobody waits are one atomic
// instruction each, in line, where the C library's are a call of some forty
// instructions each way. A thread that finds it taken sleeps on the word at
// once, as the C library's does: for sections that may last a system call,
// where BriefSpinMutex's spin would be wasted. Lockable like std::mutex; not
// recursive (RecursiveFutexMutex is).
class FutexMutex {
public:
    FutexMutex() = default;
    FutexMutex(const FutexMutex&) = delete;
    FutexMutex& operator=(const FutexMutex&) = delete;

    void lock() {
        uint32_t seen = FREE;
        if (__builtin_expect(!state_.compare_exchange_strong(seen, TAKEN, std::memory_order_acquire), 0))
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
