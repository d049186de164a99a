#ifndef PROFILE_JOURNALRETRYBACKOFF_H
#define PROFILE_JOURNALRETRYBACKOFF_H

#include <chrono>
#include <cstdint>

// How long a journal request waits before it is queued again after a
// failure: the first delay, doubled after every further failure in a row up
// to the ceiling, and the first delay again once a request succeeds. A
// lasting failure (a full disk) thus costs the worker a few wake-ups a
// second instead of a busy loop. Not synchronised: its owner locks.
class JournalRetryBackoff {
public:
    static constexpr std::chrono::milliseconds FIRST_DELAY{50};
    static constexpr std::chrono::milliseconds CEILING{5000};

    explicit JournalRetryBackoff(std::chrono::milliseconds first = FIRST_DELAY,
                                 std::chrono::milliseconds ceiling = CEILING);

    // Counts a failure and returns the delay to wait before the retry.
    std::chrono::milliseconds failed();
    void succeeded() { failures_ = 0; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds ceiling_;
    uint32_t failures_ = 0;
};

#endif
