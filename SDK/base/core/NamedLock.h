#ifndef SDK_BASE_NAMEDLOCK_H
#define SDK_BASE_NAMEDLOCK_H

#include <log4cxx/logger.h>

#include <mutex>

namespace kelo {

// Holds one of an object's named recursive locks for a scope. When the lock
// cannot be taken it logs at ERROR and raises 0x86004E37 with catalogue
// message 20023 filled with the lock's name ("Unexpected Sync Error in
// <name>" without the catalogue). guard() serves a condition's wait.
class NamedLock {
public:
    NamedLock(std::recursive_mutex& lock, const char* name, const log4cxx::LoggerPtr& logger, const char* unit,
              long line);
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    std::unique_lock<std::recursive_mutex>& guard() { return guard_; }

private:
    std::unique_lock<std::recursive_mutex> guard_;
};

}  // namespace kelo

#endif
