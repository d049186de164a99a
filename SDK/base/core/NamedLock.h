#ifndef SDK_BASE_NAMEDLOCK_H
#define SDK_BASE_NAMEDLOCK_H

#include "SDK/base/core/ObjectLock.h"

#include <log4cxx/logger.h>

#include <mutex>

namespace kelo {

// Holds one of an object's named recursive locks for a scope; guard() serves
// a condition's wait. The name, logger, unit and line name the lock and its
// caller where it is written; the taking itself cannot fail.
class NamedLock {
public:
    NamedLock(ObjectMutex& lock, const char* /*name*/, const log4cxx::LoggerPtr& /*logger*/, const char* /*unit*/,
              long /*line*/)
        : guard_(lock) {}
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    std::unique_lock<ObjectMutex>& guard() { return guard_; }

private:
    std::unique_lock<ObjectMutex> guard_;
};

}  // namespace kelo

#endif
