#include "common/sync/FutexMutex.h"

#include "common/sync/BriefSpinWait.h"
#include "common/sync/FutexWord.h"

#include <ctime>

namespace tranzo {

template <int SPINS>
void BasicFutexMutex<SPINS>::lockContended() {
    for (int spin = 0; spin < SPINS; ++spin) {
        briefspin::relax();
        uint32_t seen = state_.load(std::memory_order_relaxed);
        if (seen == FREE && state_.compare_exchange_weak(seen, TAKEN, std::memory_order_acquire)) return;
        if (seen == SLEEPERS) break;  // others sleep already: spinning longer takes their turn
    }
    // Taken this way, it stays marked: another thread may still sleep on it.
    while (state_.exchange(SLEEPERS, std::memory_order_acquire) != FREE)
        futexword::sleepWhile(state_, SLEEPERS, nullptr, CLOCK_MONOTONIC);
}

template <int SPINS>
void BasicFutexMutex<SPINS>::wakeOne() {
    futexword::wake(state_, 1);
}

// The two kinds in use: FutexMutex and BriefSpinMutex.
template class BasicFutexMutex<0>;
template class BasicFutexMutex<100>;

}  // namespace tranzo
