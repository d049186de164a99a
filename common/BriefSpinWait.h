#ifndef COMMON_BRIEFSPINWAIT_H
#define COMMON_BRIEFSPINWAIT_H

#include <cstdint>
#include <ctime>

// A thread about to sleep for an event that usually comes within
// microseconds (the next task of a busy slot, a reply on loopback) looks for
// it a moment first: a futex sleep and its wake-up cost both threads a system
// call and a context switch, and on this kind of machine the sleeper comes
// back tens of microseconds late. The look is bounded by the setting
// KELO_SPIN_WAIT_US, adapts to how the thread's last waits ended, and is
// made only while a processor is idle: on a busy machine a spin would take
// the processor from the very thread it waits for.
namespace briefspin {

// The setting's name, its bounds in microseconds and its default.
extern const char* const SPIN_WAIT_SETTING;
constexpr uint32_t MAX_SPIN_WAIT_US = 1000;
constexpr uint32_t DEFAULT_SPIN_WAIT_US = 50;

// The setting's value from its text (null: unset); rejected says whether a
// text was there that is not a whole number within the bounds.
uint32_t parseSpinWaitUs(const char* text, bool* rejected);

// The longest spin in nanoseconds, read from the environment once per
// process (a rejected text is logged at WARN and the default holds); 0: the
// setting turned spinning off.
uint32_t longestSpinNs();

// Whether fewer threads are running than this process has processors, from
// the running count of the load file's fourth field ("3/250"). False when
// the text cannot be read.
bool runningBelow(const char* loadText, unsigned processors);

// The same for this machine now, read at most every 10 ms.
bool processorIdle();

inline uint64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// One waiting thread's spins (not shared between threads), adapted to how
// its waits end. A spin that found its event lets the next one be twice as
// long (up to the setting). A wait that slept is scored by its whole length:
// one whose event came within twice the longest spin since it began (the
// sleeper wakes a wake-up's latency after its event, tens of microseconds
// on a virtual machine) would have been found by a spin of the full length,
// so the next spin is that long; a longer one, or one that ended without its
// event (a time-out, a stop), halves it, and below a microsecond the thread
// sleeps at once until a wait of its is short again. A thread whose events
// come a round trip away thus spends next to nothing.
class SpinWait {
public:
    static constexpr uint32_t SHORTEST_NS = 1000;

    // By the setting and the machine's processors.
    SpinWait() : SpinWait(longestSpinNs(), &processorIdle) {}
    // The longest spin and the look for an idle processor given (tests).
    SpinWait(uint32_t longestNs, bool (*idle)()) : longestNs_(longestNs), idle_(idle) {}

    // A wait begins: its spin's length in nanoseconds (0: sleep at once).
    // For waits whose looks are system calls; then found() or woke().
    uint32_t begin();
    // The wait's event was found while spinning.
    void found();
    // The sleep that followed the spin ended; came: with the wait's event.
    void woke(bool came);

    // Looks for ready() until it is true or the spin's time is up: true when
    // it became true. When false, the caller sleeps and then calls woke().
    template <class Ready>
    bool spin(Ready&& ready) {
        const uint32_t budget = begin();
        if (budget == 0) return false;
        for (;;) {
            if (ready()) {
                found();
                return true;
            }
            if (nowNs() - waitStartNs_ >= budget) return false;
            relax();
        }
    }

    // The next spin's length in nanoseconds (0: none); for the tests.
    uint32_t budgetNs() const { return budgetNs_; }

private:
    uint32_t longestNs_;
    bool (*idle_)();
    uint32_t budgetNs_ = UINT32_MAX;
    uint64_t waitStartNs_ = 0;
};

// A whole wait: the spin, then, when ready() did not become true, sleep()
// (true: its event came; false: it gave up), scored by woke(). What the wait
// came to: ready() or sleep()'s answer.
template <class Ready, class Sleep>
bool spinThenSleep(SpinWait& spins, Ready&& ready, Sleep&& sleep) {
    if (spins.spin(ready)) return true;
    const bool came = sleep();
    spins.woke(came);
    return came;
}

// The calling thread's own: a thread waits in one place at a time, and its
// waits there are what its spins adapt to.
SpinWait& ofThisThread();

}  // namespace briefspin

#endif
