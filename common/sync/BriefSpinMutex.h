#ifndef COMMON_BRIEFSPINMUTEX_H
#define COMMON_BRIEFSPINMUTEX_H

#include "common/sync/FutexMutex.h"

namespace tranzo {

// A mutex for sections of a few instructions that two threads pass back and
// forth many times a second (a send queue's ends, a pool's shared list, the
// block counts): a thread that finds it taken spins a moment before it
// sleeps, as its holder is about to let go, and a futex sleep and wake-up
// cost far more than the section. The spin is as long as the C library's
// adaptive mutex spins before it sleeps.
using BriefSpinMutex = BasicFutexMutex<100>;

}  // namespace tranzo

#endif
