#ifndef COMMON_FUTEXWORD_H
#define COMMON_FUTEXWORD_H

#include <atomic>
#include <cstdint>
#include <ctime>

// Sleeping on a 32-bit word of this process and waking its sleepers: what a
// thread that waits for one event needs, without the lock a condition
// variable takes on each wake-up (and leaves marked contended after its wait,
// so that letting go of it costs one more system call).
namespace futexword {

// Sleeps while the word still holds seen, at most until the absolute time
// on the clock given (CLOCK_MONOTONIC or CLOCK_REALTIME; null: no end). True
// when woken, interrupted or the word had already changed; false when the
// time has passed.
bool sleepWhile(std::atomic<uint32_t>& word, uint32_t seen, const timespec* until, clockid_t clock);

// Wakes up to count threads asleep on the word.
void wake(std::atomic<uint32_t>& word, int count);

}  // namespace futexword

#endif
