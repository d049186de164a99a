#ifndef SDK_BASE_OBJECTLOCK_H
#define SDK_BASE_OBJECTLOCK_H

#include "common/sync/RecursiveFutexMutex.h"

namespace kelo {

// An object's recursive lock. Its taking and letting go while nobody waits
// are in line, where the C library's recursive mutex is a call each way:
// a task's road takes objects' locks a dozen times in the client alone. A
// thread that finds it held sleeps at once, as with the C library's.
using ObjectMutex = tranzo::RecursiveFutexMutex;

// Holds an object's recursive lock for a scope. The unit and line name the
// caller where it is written; the taking itself cannot fail.
class ObjectLock {
public:
    ObjectLock(ObjectMutex& lock, const char* /*unit*/, long /*line*/) : lock_(lock) { lock_.lock(); }
    ~ObjectLock() { lock_.unlock(); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    ObjectMutex& lock_;
};

}  // namespace kelo

#endif
