#include "ObjectLock.h"

#include "ApiRaise.h"
#include "KeloErrors.h"

namespace kelo {

ObjectLock::ObjectLock(ACE_Recursive_Thread_Mutex& lock, const char* unit, long line) : lock_(lock) {
    if (lock_.acquire() == -1) raise(KELO_E_SYNC, "Unexpected Sync Error in object {0}", unit, line);
}

ObjectLock::~ObjectLock() { lock_.release(); }

}  // namespace kelo
