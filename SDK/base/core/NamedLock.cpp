/*
 * Takes a recursive mutex for a scope and turns a failure to lock into a logged KELO_E_SYNC.
 */
#include "NamedLock.h"

#include "ApiRaise.h"
#include "KeloErrors.h"

#include <string>
#include <system_error>

namespace kelo {

NamedLock::NamedLock(std::recursive_mutex& lock, const char* name, const log4cxx::LoggerPtr& logger,
                     const char* unit, long line)
    : guard_(lock, std::defer_lock) {
    // The lock is deferred to this point so that a std::system_error from it is caught here.
    try {
        guard_.lock();
    } catch (const std::system_error&) {
        const std::string fallback = std::string("Unexpected Sync Error in ") + name;
        raiseLogged(logger, KELO_E_SYNC,
                    catalogueText(messageIdOf(KELO_E_SYNC), vor::ArgList{ACE_CString(name)}, fallback.c_str()), unit,
                    line);
    }
}

}  // namespace kelo
