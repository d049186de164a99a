/*
 * Holds one application's state and decides whether a connection request may reach its ORK handle.
 * The plain getters and setters go through two helpers that hold the mutex for a single copy, so
 * callers get values and never references to members. requestOrk tests status, corruption and lock
 * before it uses the handle stored by setOrk. The lock is nothing but its reason text: a non-empty
 * reason means locked.
 */
#include "servers/lum/registry/LumApplication.h"

#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER(lumApplicationLogger, "lum.configManager.Application")

// A copy of the member under the mutex.
template <class T>
T copied(std::recursive_mutex& mutex, const T& member) {
    // The return value is built before the guard lets go, so a writer cannot change the member
    // halfway through the copy.
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return member;
}

template <class T>
int32_t assign(std::recursive_mutex& mutex, T& member, const T& value) {
    std::lock_guard<std::recursive_mutex> guard(mutex);
    member = value;
    return 0;
}

}  // namespace

int32_t Application::requestOrk(Ref<ISdkConnectionContext> context) {
    const char* scope = "Application::requestOrk()";
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork;
        {
            // One hold covers the three checks and the copy of the handle, so no setter can change
            // the status or the corrupted flag in between. The calls inside take this mutex again,
            // which works only because it is recursive.
            Guard guard(dataMutex_);
            ACE_CString status = status_;
            if (!isEnabled()) {
                // The error carries the fixed text "disabled" instead of the stored status: a
                // status of "paused" is reported as "disabled" too.
                status = getDisabledStatus();
                LOG4CXX_WARN(lumApplicationLogger(), scope << ": " << "Application: " << name_.c_str() << " is " << status.c_str());
                vor::throwError(lum::APPLICATION_NOT_SERVED, "", VOR_LOCATION, {name_, status});
            }
            if (isCorrupted()) {
                LOG4CXX_WARN(lumApplicationLogger(), scope << ": " << "Application: " << name_.c_str() << " is corrupted ("
                                             << status.c_str() << ")");
                vor::throwError(lum::APPLICATION_CORRUPTED, "", VOR_LOCATION, {name_, status});
            }
            if (isLocked()) {
                LOG4CXX_WARN(lumApplicationLogger(), scope << ": " << "Application: " << name_.c_str() << " is locked ("
                                             << status.c_str() << ")");
                vor::throwError(lum::APPLICATION_LOCKED_FOR_CONNECT, "", VOR_LOCATION, {name_, getLockReason()});
            }
            ork = ork_;
        }
        // The handle may be slow; the application's accessors stay free meanwhile.
        if (ork && ork->request(context) < 0) vor::rethrowError(vor::takeLastError());
        // Also reached without a handle: an application that passes the checks but has no ORK yet
        // returns 0, and no request is made.
        return 0;
    });
}

// Only logs the ORK's id and the application's name; ork_ stays set, so later requests still use
// it. The id is asked of a copied handle, outside the data mutex.
int32_t Application::releaseOrk() {
    Ref<IOrk> ork = getOrk();
    if (ork) {
        ACE_CString orkId;
        ork->getOrkId(orkId);
        ACE_CString name;
        getName(name);
        LOG4CXX_DEBUG(lumApplicationLogger(), "Application::releaseOrk()" << ": " << "ORK(" << orkId.c_str()
                                                            << ") released by app: " << name.c_str());
    }
    return 0;
}

Ref<IOrk> Application::getOrk() { return copied(dataMutex_, ork_); }

int32_t Application::setOrk(Ref<IOrk> ork) {
    Guard guard(dataMutex_);
    // The first handle stays; a later one is ignored, yet the call returns 0. Test and store share
    // one guard, so two threads cannot both find the member empty.
    if (!ork_) ork_ = ork;
    return 0;
}

int32_t Application::getName(ACE_CString& name) {
    name = copied(dataMutex_, name_);
    return 0;
}

int32_t Application::setName(const ACE_CString& name) { return assign(dataMutex_, name_, name); }

int32_t Application::getAppProfile(ACE_CString& profile) {
    profile = copied(dataMutex_, profile_);
    return 0;
}

int32_t Application::setAppProfile(const ACE_CString& profile) { return assign(dataMutex_, profile_, profile); }

int32_t Application::getStatus(ACE_CString& status) {
    status = copied(dataMutex_, status_);
    return 0;
}

int32_t Application::setStatus(const ACE_CString& status) { return assign(dataMutex_, status_, status); }

bool Application::isPreStartApplication() { return copied(dataMutex_, preStart_); }

void Application::setPreStartApplication(bool preStart) { assign(dataMutex_, preStart_, preStart); }

bool Application::isSaveWorkload() { return copied(dataMutex_, saveWorkload_); }

void Application::setSaveWorkload(bool saveWorkload) { assign(dataMutex_, saveWorkload_, saveWorkload); }

int32_t Application::lock(const ACE_CString& reason) {
    return VOR_GUARDED([&]() -> int32_t {
        // The name is read first: the data mutex may not be taken while the
        // lock mutex is held.
        ACE_CString name;
        getName(name);
        Guard guard(lockMutex_);
        // Locks do not nest: a second call raises with the reason already held, even on the same
        // thread, and leaves it in place. An empty reason is accepted but leaves the application
        // unlocked.
        if (lockReason_.length() > 0)
            vor::throwError(lum::APPLICATION_LOCKED, "", VOR_LOCATION, {name, lockReason_});
        lockReason_ = reason;
        return 0;
    });
}

int32_t Application::unlock() {
    const char* scope = "Application::unlock()";
    ACE_CString name;
    getName(name);
    LOG4CXX_DEBUG(lumApplicationLogger(), scope << " Entered for :..." << name.c_str());
    {
        Guard guard(lockMutex_);
        // Unlocking also ends the disabling state. Whether a lock was held is not checked, so an
        // unlocked application gives 0 as well.
        disabling_.store(false);
        lockReason_.clear();
    }
    LOG4CXX_DEBUG(lumApplicationLogger(), scope << " Finished:..." << name.c_str());
    return 0;
}

bool Application::isEnabled() {
    Guard guard(dataMutex_);
    // The match is exact and case-sensitive: "Enabled" or an empty status counts as not enabled,
    // and requestOrk then refuses.
    return status_ == "enabled" || status_ == "enabledsaveworkload";
}

bool Application::isLocked() {
    Guard guard(lockMutex_);
    return lockReason_.length() > 0;
}

ACE_CString Application::getLockReason() { return copied(lockMutex_, lockReason_); }

bool Application::isCorrupted() { return copied(dataMutex_, corrupted_); }

int32_t Application::setCorrupted(bool corrupted) { return assign(dataMutex_, corrupted_, corrupted); }

int32_t Application::getConsumerId(ACE_CString& consumerId) {
    consumerId = copied(dataMutex_, consumerId_);
    return 0;
}

ACE_CString Application::consumerId() { return copied(dataMutex_, consumerId_); }

int32_t Application::setConsumerId(const ACE_CString& consumerId) {
    return assign(dataMutex_, consumerId_, consumerId);
}

int32_t Application::setHistoryConfig(Ref<IHistoryConfig> historyConfig) {
    // Copies the reference, not the configuration: setter and getters share one object, whose own
    // state this mutex does not guard.
    return assign(dataMutex_, historyConfig_, historyConfig);
}

int32_t Application::getHistoryConfig(Ref<IHistoryConfig>& historyConfig) {
    historyConfig = copied(dataMutex_, historyConfig_);
    return 0;
}

int32_t Application::getProfileGuid(ACE_CString& guid) {
    guid = copied(dataMutex_, profileGuid_);
    return 0;
}

int32_t Application::setProfileGuid(const ACE_CString& guid) { return assign(dataMutex_, profileGuid_, guid); }

int32_t Application::getProfileVersion(ACE_CString& version) {
    version = copied(dataMutex_, profileVersion_);
    return 0;
}

int32_t Application::setProfileVersion(const ACE_CString& version) {
    return assign(dataMutex_, profileVersion_, version);
}
