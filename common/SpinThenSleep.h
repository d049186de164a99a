#ifndef COMMON_SPINTHENSLEEP_H
#define COMMON_SPINTHENSLEEP_H

#include "common/BriefSpinWait.h"

#include <cstdint>

// A wait that spins a moment and then sleeps in a system call. Its spin's
// outcome is known only once the sleep ended: a sleep that ended within twice
// the longest spin since the wait began counts as found, as its event came
// about a wake-up's latency earlier (on a virtual machine, tens of
// microseconds), within reach of a spin of the full length. A thread's next
// event is often a reply a round trip away, and a spin that a few late
// replies shortened would else never grow back (its probes are too short to
// find a reply).
namespace briefspin {

// After a wait whose spin (begun at spinStartNs) found nothing and whose
// sleep then ended, with its event when eventCame.
inline void sleptAfterSpin(SpinWait& spin, uint64_t spinStartNs, uint32_t longestNs, bool eventCame) {
    if (eventCame && nowNs() - spinStartNs <= 2 * static_cast<uint64_t>(longestNs))
        spin.found();
    else
        spin.missed();
}

// Spins until ready() or the spin's time is up, then, when not ready, calls
// sleep() (true: ready came; false: the wait gave up) and reports how it
// ended. What the wait came to: ready() or sleep()'s answer.
template <class Ready, class Sleep>
bool spinThenSleep(SpinWait& spin, uint32_t longestNs, Ready&& ready, Sleep&& sleep) {
    const uint32_t budget = spin.begin();
    const uint64_t start = nowNs();
    if (budget != 0) {
        for (;;) {
            if (ready()) {
                spin.found();
                return true;
            }
            if (nowNs() - start >= budget) break;
            relax();
        }
    }
    const bool came = sleep();
    if (budget != 0) sleptAfterSpin(spin, start, longestNs, came);
    return came;
}

}  // namespace briefspin

#endif
