#ifndef SDK_BASE_OBJECTLOCK_H
#define SDK_BASE_OBJECTLOCK_H

#include <mutex>
#include <system_error>

namespace kelo {

// The KELO_E_SYNC raise of a lock that could not be taken.
[[noreturn]] void raiseSyncError(const char* unit, long line);

// Holds an object's recursive lock for a scope; when the lock cannot be taken
// it raises 0x86004E37 "Unexpected Sync Error in object {0}" with the
// caller's unit and line.
class ObjectLock {
public:
    ObjectLock(std::recursive_mutex& lock, const char* unit, long line) : lock_(lock) {
        try {
            lock_.lock();
        } catch (const std::system_error&) {
            raiseSyncError(unit, line);
        }
    }
    ~ObjectLock() { lock_.unlock(); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    std::recursive_mutex& lock_;
};

}  // namespace kelo

#endif
