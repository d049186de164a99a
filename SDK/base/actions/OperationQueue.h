#ifndef SDK_BASE_OPERATIONQUEUE_H
#define SDK_BASE_OPERATIONQUEUE_H

#include "common/sync/WaitingRing.h"

namespace kelo {

class IOperation;

// The operation thread's queue: each operation with the reference the
// manager took for it, urgent ones at the head (the last urgent first).
using OperationQueue = futexword::WaitingRing<IOperation*>;

}  // namespace kelo

#endif
