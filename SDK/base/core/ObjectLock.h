#ifndef SDK_BASE_OBJECTLOCK_H
#define SDK_BASE_OBJECTLOCK_H

#include <ace/Recursive_Thread_Mutex.h>

namespace kelo {

// Holds an object's recursive lock for a scope; when the lock cannot be taken
// it raises 0x86004E37 "Unexpected Sync Error in object {0}" with the
// caller's unit and line.
class ObjectLock {
public:
    ObjectLock(ACE_Recursive_Thread_Mutex& lock, const char* unit, long line);
    ~ObjectLock();
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    ACE_Recursive_Thread_Mutex& lock_;
};

}  // namespace kelo

#endif
