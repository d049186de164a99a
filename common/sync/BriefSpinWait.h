#ifndef COMMON_BRIEFSPINWAIT_H
#define COMMON_BRIEFSPINWAIT_H

#include <cstdint>
#include <ctime>
#include <vector>

// A thread about to sleep for an event that usually comes within
// microseconds (the next task of a busy slot, a reply on loopback) looks for
// it a moment first: a futex sleep and its wake-up cost both threads a system
// call and a context switch, and on this kind of machine the sleeper comes
// back tens of microseconds late. The look is bounded by the setting
// KELO_SPIN_WAIT_US, adapts to how the thread's last waits ended, and is
// made only while a processor this process may run on is idle: on a busy
// machine a spin would take the processor from the very thread it waits for.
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
// the text cannot be read. The look of a process that may run on every
// processor of the machine.
bool runningBelow(const char* loadText, unsigned processors);

// What some processors had done up to a moment, in the ticks of the
// processor statistics file: their idle time (idle and waiting for I/O)
// and all their time.
struct ProcessorTicks {
    uint64_t idle = 0;
    uint64_t total = 0;
    // How many processors the sums are of.
    unsigned processors = 0;
};

// The sums over those of the processors named (numbers of the file's
// "cpu<n>" lines) that the text of /proc/stat has a line for (an offline
// one has none); false when it has none of them or a line of theirs cannot
// be read.
bool processorTicks(const char* statText, const std::vector<unsigned>& processors, ProcessorTicks& ticks);

// Whether those processors had room for a spin between two readings: idle
// for at least one processor's time (their total over their number), as
// if one of them was idle all along. False when no time passed, the counts
// went back or the two are not of as many processors.
bool idleBetween(const ProcessorTicks& before, const ProcessorTicks& after);

// Whether a processor of this process is idle now: with an affinity that
// spans the machine, by the running count (read at most every 10 ms); bound
// to some processors (taskset), by their idle time over the last 50 ms or
// more, so that threads busy elsewhere do not count and threads busy there
// do. Never with two processors or fewer: there a spin takes the processor
// that the awaited thread needs.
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
//
// A short sleep brings the full spin back only while the thread's spins pay:
// of the last SPINS_JUDGED it tried, at least one in eight found its event.
// The wake-up's latency is no promise: a thread whose events come just after
// its spins would otherwise spin the full length before each of them and
// find none (seen at throughput: a thread of each service and most of each
// instance manager's found fewer than one in thirty). Such a thread scores a
// short sleep as a long one, and one short sleep in PROBE_EVERY tries the
// full length again; a probe that finds its event makes the spins pay again.
class SpinWait {
public:
    static constexpr uint32_t SHORTEST_NS = 1000;
    static constexpr unsigned SPINS_JUDGED = 16;
    static constexpr unsigned PROBE_EVERY = 64;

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
    // A spin's outcome, for whether the thread's spins pay.
    void judge(bool foundIt);

    uint32_t budgetNs_ = UINT32_MAX;
    uint64_t waitStartNs_ = 0;
    bool spun_ = false;  // the present wait spun
    bool pays_ = true;
    uint8_t judged_ = 0;
    uint8_t foundOfJudged_ = 0;
    uint8_t shortSinceProbe_ = 0;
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
