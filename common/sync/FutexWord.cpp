/*
 * Thin wrappers over the futex system call; the private operations match only threads of this
 * process.
 */
#include "common/sync/FutexWord.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace futexword {

bool sleepWhile(std::atomic<uint32_t>& word, uint32_t seen, const timespec* until, clockid_t clock) {
    // The bitset form takes an absolute time, where plain FUTEX_WAIT takes a relative one;
    // matching any bit lets an ordinary wake reach it.
    const int operation = FUTEX_WAIT_BITSET_PRIVATE | (clock == CLOCK_REALTIME ? FUTEX_CLOCK_REALTIME : 0);
    const long result = syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, seen, until, nullptr,
                                FUTEX_BITSET_MATCH_ANY);
    return result == 0 || errno != ETIMEDOUT;
}

void wake(std::atomic<uint32_t>& word, int count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace futexword
