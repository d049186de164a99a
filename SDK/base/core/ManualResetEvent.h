#ifndef SDK_BASE_MANUALRESETEVENT_H
#define SDK_BASE_MANUALRESETEVENT_H

#include <atomic>
#include <cstdint>

namespace kelo {

// A manual-reset event in one futex word, not set at construction: it stays
// set, for every present and later waiter, until cleared. A set makes a
// system call only when a thread sleeps on it, and a woken waiter has no
// lock to take again. Held by value, it costs its owner no object of its own.
class ManualResetEvent {
public:
    ManualResetEvent() = default;
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    // The API's time-out: -1 waits without limit, a positive value at most
    // that many seconds from now on the monotonic clock, any other only
    // looks. True when the event was set, false when the time ran out.
    bool waitSeconds(int32_t timeoutInSeconds);
    void set();
    // A clear event stays as it is, sleepers' mark included.
    void clear();

private:
    // CLEAR, CLEAR_WITH_SLEEPERS or SET (ManualResetEvent.cpp).
    std::atomic<uint32_t> word_{0};
};

}  // namespace kelo

#endif
