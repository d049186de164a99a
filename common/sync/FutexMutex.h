#ifndef COMMON_FUTEXMUTEX_H
#define COMMON_FUTEXMUTEX_H

#include <atomic>
#include <cstdint>

namespace tranzo {

// A mutex on a futex word: taking it and letting it go while nobody waits
// are one atomic instruction each, in line, where the C library's are a call
// of some forty instructions each way. A thread that finds it taken looks
// again up to SPINS times (unless others sleep already), then sleeps on the
// word. Lockable like std::mutex; not recursive (RecursiveFutexMutex is).
template <int SPINS>
class BasicFutexMutex {
public:
    BasicFutexMutex() = default;
    BasicFutexMutex(const BasicFutexMutex&) = delete;
    BasicFutexMutex& operator=(const BasicFutexMutex&) = delete;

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

// For sections that may last a system call (a socket's write side held
// across sendmsg): a thread that finds it taken sleeps at once, as the C
// library's mutex does, where a spin would be wasted.
using FutexMutex = BasicFutexMutex<0>;

}  // namespace tranzo

#endif
