/*
 * Keeps the table that maps each application name to its one resource manager. A look-up by name
 * only finds an entry, while a look-up by profile also makes, initializes and stores a missing
 * one. The table and the listener address are changed under the same recursive lock. Failures
 * inside the look-ups are thrown and come back as negative results through VOR_GUARDED.
 */
#include "ARMManager.h"

#include "ARM.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <new>

namespace {

log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.ARMManager");
    return instance;
}

}  // namespace

ARMManager* ARMManager::instance() {
    // Never destroyed: messaging threads may still look up while the process ends.
    static ARMManager* const manager = new ARMManager();
    return manager;
}

int32_t ARMManager::getARM(const ACE_CString& applicationName, Ref<IARM>& arm) {
    return VOR_GUARDED([&]() -> int32_t {
        if (applicationName.length() == 0) vor::throwError(ARM_NAME_EMPTY, "", VOR_LOCATION, {applicationName});
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = arms_.find(applicationName);
        if (found == arms_.end()) vor::throwError(ARM_NOT_FOUND, "", VOR_LOCATION, {applicationName});
        // The output is assigned only on success, so after an error the caller's reference is
        // unchanged.
        arm = found->second;
        return 0;
    });
}

int32_t ARMManager::getARM(Ref<IApplicationProfile> profile, Ref<IARM>& arm) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!profile) vor::throwError(ARM_NAME_EMPTY, "", VOR_LOCATION, {""});
        const ACE_CString name = profile->getApplicationName();
        if (name.length() == 0) vor::throwError(ARM_NAME_EMPTY, "", VOR_LOCATION, {name});
        std::lock_guard<std::recursive_mutex> guard(lock_);
        Ref<IARM>& entry = arms_[name];
        if (!entry) {
            // lock_ stays held through construction and init, so a second caller asking for the
            // same application waits and then receives this same object.
            Ref<ARM> made(new ARM(profile));
            made->init();
            entry = made.get();
            LOG4CXX_DEBUG(logger(), "ARMManager::getARM() : resource manager of application '" << name.c_str()
                                                                                             << "' created.");
        }
        arm = entry;
        return 0;
    });
}

void ARMManager::setTepListenUrl(const ACE_CString& address) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    tepListenUrl_ = address;
}

void ARMManager::cleanup() {
    // Declared before the guard, so it is destroyed after the guard: the references are released
    // once lock_ is free, and no resource manager's destructor runs under it from here.
    std::map<ACE_CString, Ref<IARM>> dropped;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    dropped.swap(arms_);
}
