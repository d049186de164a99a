#include "common/sync/FutexMutex.h"

#include "common/sync/FutexWord.h"

#include <ctime>

namespace tranzo {

void FutexMutex::lockContended() {
    // Taken this way, it stays marked: another thread may still sleep on it.
    while (state_.exchange(SLEEPERS, std::memory_order_acquire) != FREE)
        futexword::sleepWhile(state_, SLEEPERS, nullptr, CLOCK_MONOTONIC);
}

void FutexMutex::wakeOne() { futexword::wake(state_, 1); }

}  // namespace tranzo
