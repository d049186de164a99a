/*
 * Keeps one resource manager per application name in arms_ and works out when the process has
 * nothing left to serve. Requests with a profile go through getARM to findOrCreate, which hands
 * out the existing entry or builds and registers a new one; disableArm, timerExpired and cleanup
 * take entries out again. Once shuttingDown_ is set, both getARM forms refuse until
 * shutdownRollBack clears it. The mutex is recursive because the operations hold it while calling
 * findARM, removeARM or findOrCreate, which lock it again. The serving rules and the listener must
 * be set before the first creation, which reads them.
 */
#include "servers/ork/arm/ARMManager.h"

#include "servers/ork/tepconn/TepConnectionManager.h"

#include "servers/ork/arm/ARM.h"
#include "servers/ork/boundary/BoundaryManager.h"
#include "profile/BoundaryManagerConfigurator.h"
#include "common/logging/ErrorLog.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

// A macro, not a function, so that __LINE__ gives the line of the throw that uses it.
#define MANAGER_LOCATION vor::location("OrkARMManager", __LINE__)

namespace {

VOR_LOGGER_REF(orkARMManagerLogger, "ork.orkcore.ARMManager")

void orkARMManagerLogFinished(const char* name, int32_t result) {
    // Splits the result into sign and low 24 bits: 0x80004005 is negative, so it prints sev 1 and
    // code 16389 (0x4005), while 0 prints sev 0 and code 0.
    LOG4CXX_DEBUG(orkARMManagerLogger(), name << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                                 << (result & 0xFFFFFF) << ">");
}

}  // namespace

ARMManager* ARMManager::instance() {
    // Never destroyed: messaging threads may still look up while the process ends.
    static ARMManager* const manager = new ARMManager();
    return manager;
}

// Affects creation only: findOrCreate hands out a manager that already exists without looking at
// these rules.
void ARMManager::setServingRules(bool standalone, const ACE_CString& application) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    standalone_ = standalone;
    servedApplication_ = application;
}

void ARMManager::setShutdownRequest(std::function<int32_t(bool failed)> request) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    shutdownRequest_ = request;
}

// Throws for an empty or unknown name, so callers that report by result code run it inside
// VOR_GUARDED. The returned reference keeps the manager alive even if its entry is removed
// afterwards.
Ref<IARM> ARMManager::findARM(const ACE_CString& applicationName) {
    if (applicationName.length() == 0) vor::throwError(ARM_NAME_EMPTY, "", MANAGER_LOCATION);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = arms_.find(applicationName);
    if (found == arms_.end()) vor::throwError(ARM_NOT_FOUND, "", MANAGER_LOCATION, {applicationName});
    return found->second;
}

void ARMManager::removeARM(const ACE_CString& applicationName) {
    if (applicationName.length() == 0) vor::throwError(ARM_NAME_EMPTY, "", MANAGER_LOCATION);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = arms_.find(applicationName);
    if (found == arms_.end()) vor::throwError(ARM_NOT_FOUND, "", MANAGER_LOCATION, {applicationName});
    found->second = Ref<IARM>();
    arms_.erase(found);
}

// Both callers hold lock_, so the request runs under it and must not wait for another thread that
// needs this manager. With no request set nothing happens; a refused request has its error
// discarded and shuttingDown_ stays as the caller set it.
void ARMManager::requestShutdown(bool failed) {
    std::function<int32_t(bool failed)> request = shutdownRequest_;
    if (request && request(failed) < 0) delete vor::takeLastError();
}

int32_t ARMManager::getARM(const ACE_CString& applicationName, Ref<IARM>& arm) {
    LOG4CXX_DEBUG(orkARMManagerLogger(), "ARMManager::getARM" << " Entered: Application Name: <" << applicationName.c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (shuttingDown_) vor::throwError(ARM_SHUTTING_DOWN, "", MANAGER_LOCATION);
        arm = findARM(applicationName);
        return 0;
    });
    orkARMManagerLogFinished("ARMManager::getARM", result);
    return result;
}

// Unlike the lookup by name, a failure here can end the process: if no manager exists at all and
// the error is not one of the two exempt refusals, shutdown is requested with failed set to true.
int32_t ARMManager::getARM(Ref<IApplicationProfile> profile, Ref<IARM>& arm, Requester requester) {
    LOG4CXX_DEBUG(orkARMManagerLogger(), "ARMManager::getARM" << " Entered: Application Object Name: <"
                                                 << (profile ? profile->getApplicationName().c_str() : "") << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (shuttingDown_) vor::throwError(ARM_SHUTTING_DOWN, "", MANAGER_LOCATION);
        // The inner guard catches a creation failure so that it can be logged at WARN, then
        // rethrows it for the outer guard to turn into the result. A shutdown refusal is thrown
        // before this point and skips that log line.
        const int32_t made = VOR_GUARDED([&]() -> int32_t {
            findOrCreate(profile, arm, requester);
            return 0;
        });
        if (made < 0) {
            vor::logLastError(orkARMManagerLogger(), log4cxx::Level::getWarn());
            vor::rethrowError(vor::takeLastError());
        }
        return 0;
    });
    if (result < 0) {
        VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::getARM" << " could not create ARM, send shutdown signal ");
        // The guarded body has released the lock by now, so the table is tested afresh: a manager
        // registered by another thread in between keeps the process running. The codes are
        // compared by their low 24 bits, leaving the severity bits out.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // Refusals that created nothing leave the process as it is.
        if (arms_.empty() && (result & 0xFFFFFF) != (ARM_SHUTTING_DOWN & 0xFFFFFF) &&
            (result & 0xFFFFFF) != (ARM_NOT_FOUND & 0xFFFFFF)) {
            // The request may itself fail and discard the thread's last error, so the caller's
            // error is set aside here and put back afterwards.
            IVorErrorInfo* error = vor::takeLastError();
            // The reason is the WARN line above.
            LOG4CXX_ERROR(orkARMManagerLogger(), "ARMManager::getARM: the session manager cannot serve application "
                                        << (profile ? profile->getApplicationName().c_str() : "")
                                        << " and ends with status 1");
            shuttingDown_ = true;
            requestShutdown(true);
            vor::setLastError(error);
        }
    }
    orkARMManagerLogFinished("ARMManager::getARM", result);
    return result;
}

// Holds the lock from lookup to registration, so two simultaneous requests for one name cannot
// both create a manager.
void ARMManager::findOrCreate(const Ref<IApplicationProfile>& profile, Ref<IARM>& arm, Requester requester) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!profile) {
        vor::assertFailed("appProfile != 0", "OrkARMManager", __LINE__);
        vor::throwError(ARM_NO_APP_PROFILE, "", MANAGER_LOCATION);
    }
    const ACE_CString name = profile->getApplicationName();
    auto found = arms_.find(name);
    if (found != arms_.end()) {
        arm = found->second;
        return;
    }
    // A client's profile decides what runs on the leased hosts: only the
    // director link, or a client of the one application a standalone
    // process serves, may have a resource manager made.
    const bool mayCreate = requester == DIRECTOR_LINK || (standalone_ && name == servedApplication_);
    // Refused with the same code as an unknown name, which getARM exempts from shutdown. If a
    // standalone process serves application A and a client asks for B, the client gets
    // ARM_NOT_FOUND and the process stays up.
    if (!mayCreate) vor::throwError(ARM_NOT_FOUND, "", MANAGER_LOCATION, {name});
    // This configures the process-wide boundary manager from the profile before the new manager
    // exists; a failure is logged and ends the creation with nothing registered.
    if (profile->getBoundaryManagerConfigurator().configure(boundaryManager::BoundaryManager::instance()) < 0) {
        vor::logLastError(orkARMManagerLogger(), log4cxx::Level::getError());
        vor::rethrowError(vor::takeLastError());
    }
    // The entry is added after init, so an init that throws leaves the table unchanged and a later
    // request tries again.
    Ref<ARM> made(new ARM(profile, tepListenUrl_, tepConnections_));
    arm = made.get();
    made->init();
    arms_[name] = arm;
}

// The wish to end goes back to the caller through shutdownWanted rather than through
// requestShutdown. The flag is only ever set to true here, so the caller must clear it beforehand.
int32_t ARMManager::disableArm(const ACE_CString& applicationName, bool& shutdownWanted) {
    VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::disableArm" << " Entered: Application Name: <" << applicationName.c_str()
                                                   << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // With an empty table the name is not looked up, so even an unknown one succeeds and asks
        // for shutdown.
        if (arms_.empty()) {
            shutdownWanted = true;
            shuttingDown_ = true;
            return 0;
        }
        // This reference keeps the manager alive past its removal, so it can still be told that
        // its application is disabled. A failure of that call is logged and dropped, and the
        // result stays 0.
        Ref<IARM> arm = findARM(applicationName);
        if (VOR_GUARDED([&]() -> int32_t {
                removeARM(applicationName);
                return 0;
            }) < 0)
            delete vor::takeLastError();
        if (arm->applicationDisabled() < 0) {
            vor::logLastError(orkARMManagerLogger(), log4cxx::Level::getWarn());
            delete vor::takeLastError();
        }
        if (arms_.empty()) {
            shutdownWanted = true;
            shuttingDown_ = true;
        }
        return 0;
    });
    orkARMManagerLogFinished("ARMManager::disableArm", result);
    return result;
}

// Returns 0 also when the manager was not ready to expire and was left running; an unknown or
// empty name gives a negative result.
int32_t ARMManager::shutdownApplication(const ACE_CString& applicationName) {
    VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::shutdownApplication" << " Entered: Application Name: <"
                                                            << applicationName.c_str() << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        timerExpired(applicationName);
        return 0;
    });
    orkARMManagerLogFinished("ARMManager::shutdownApplication", result);
    return result;
}

// Throws for an unknown name, which shutdownApplication turns into a result code; a direct caller
// has to catch it.
void ARMManager::timerExpired(const ACE_CString& applicationName) {
    VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::timerExpired" << " Entered: Application Name: <" << applicationName.c_str()
                                                     << ">");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The one reference this caller holds: isReadyToExpire counts it.
    Ref<IARM> arm = findARM(applicationName);
    // A manager still in use keeps its table entry and can be tried again later.
    if (!arm->isReadyToExpire()) return;
    if (VOR_GUARDED([&]() -> int32_t {
            removeARM(applicationName);
            return 0;
        }) < 0)
        delete vor::takeLastError();
    if (arm->applicationShutdown() < 0) {
        vor::logLastError(orkARMManagerLogger(), log4cxx::Level::getWarn());
        delete vor::takeLastError();
    }
    // Taking out the last manager sets the flag before the request goes out, so no new manager can
    // be made while the process is ending.
    if (arms_.empty()) {
        shuttingDown_ = true;
        requestShutdown(false);
    }
    VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::timerExpired" << " Finished: Application Name: <" << applicationName.c_str()
                                                     << ">");
}

// Agrees unconditionally and blocks further getARM calls; existing managers stay registered, so a
// rollback needs to do no more than clear the flag.
int32_t ARMManager::notifyAboutShutdown(bool& agreed) {
    VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::notifyAboutShutdown()" << " Entered ...");
    agreed = true;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    shuttingDown_ = true;
    return 0;
}

int32_t ARMManager::shutdownRollBack() {
    VOR_LOG_ALL(orkARMManagerLogger(), "ARMManager::shutdownRollBack()" << " Entered ...");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    shuttingDown_ = false;
    return 0;
}

bool ARMManager::isShuttingDown() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return shuttingDown_;
}

void ARMManager::cleanup() {
    LOG4CXX_DEBUG(orkARMManagerLogger(), "ARMManager::cleanup" << " Entered:...");
    std::map<ACE_CString, Ref<IARM>> arms;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // After the swap other threads see an empty table, while the local map holds the
        // references until each shutdown call has returned.
        arms.swap(arms_);
    }
    // Shut down outside the lock: an ending session lets go of its stub
    // under its channel's lock, and a call on that channel looks its manager
    // up here.
    for (auto& entry : arms) {
        if (entry.second && entry.second->applicationShutdown() < 0) delete vor::takeLastError();
        entry.second = Ref<IARM>();
    }
    LOG4CXX_DEBUG(orkARMManagerLogger(), "ARMManager::cleanup" << " Finished:...");
}

void ARMManager::dump() {
    LOG4CXX_DEBUG(orkARMManagerLogger(), "ARMManager::dump" << " Entered:...");
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (const auto& entry : arms_)
        if (entry.second) entry.second->dump(3);
    LOG4CXX_DEBUG(orkARMManagerLogger(), "ARMManager::dump" << " Finished:...");
}

// Stores the address, not a copy, so the connection manager must outlive its use here and in the
// managers created with it. Managers created earlier keep the values they were given.
void ARMManager::setTepListener(TepConnectionManager& connections) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    tepListenUrl_ = connections.getListenUrl();
    tepConnections_ = &connections;
}
