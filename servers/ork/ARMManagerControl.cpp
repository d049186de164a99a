// The registry's part in disabling an application and in the shutdown negotiation.
#include "ARMManager.h"

#include "VorException.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.ARMManager");
    return instance;
}

}  // namespace

int32_t ARMManager::disableArm(const ACE_CString& applicationName, bool& shutdownWanted) {
    LOG4CXX_DEBUG(logger(), "ARMManager::disableArm Entered: Application Name: <" << applicationName.c_str() << ">");
    // Lives outside the guarded block so that the last reference, if this is it, is released after
    // lock_.
    Ref<IARM> disabled;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (!arms_.empty()) {
            auto found = arms_.find(applicationName);
            if (found == arms_.end()) vor::throwError(ARM_NOT_FOUND, "", VOR_LOCATION, {applicationName});
            disabled = found->second;
            arms_.erase(found);
        }
        // Reached with a table that was already empty as well as one just emptied. With
        // applications A and B, disabling A leaves both flags alone and disabling B sets them.
        // shutdownWanted is never set to false here, so the caller must initialize it.
        if (arms_.empty()) {
            shutdownWanted = true;
            shuttingDown_ = true;
        }
        return 0;
    });
    return result;
}

int32_t ARMManager::notifyAboutShutdown(bool& agreed) {
    LOG4CXX_DEBUG(logger(), "ARMManager::notifyAboutShutdown() Entered ...");
    agreed = true;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    shuttingDown_ = true;
    return 0;
}

// Clears the flag whoever set it, disableArm included, but brings back no resource manager that
// disableArm removed.
int32_t ARMManager::shutdownRollBack() {
    LOG4CXX_DEBUG(logger(), "ARMManager::shutdownRollBack() Entered ...");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    shuttingDown_ = false;
    return 0;
}

bool ARMManager::isShuttingDown() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return shuttingDown_;
}
