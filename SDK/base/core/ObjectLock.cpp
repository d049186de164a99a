/*
 * Raises KELO_E_SYNC with a fixed text for the given unit and line.
 */
#include "SDK/base/core/ObjectLock.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/KeloErrors.h"

namespace kelo {

void raiseSyncError(const char* unit, long line) {
    raise(KELO_E_SYNC, "Unexpected Sync Error in object {0}", unit, line);
}

}  // namespace kelo
