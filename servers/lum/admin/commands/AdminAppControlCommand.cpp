#include "servers/lum/admin/commands/AdminAppControlCommand.h"

#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <ace/OS_NS_sys_time.h>
#include <ace/Thread_Semaphore.h>

#include <atomic>
#include <memory>

namespace {
VOR_LOGGER(adminAppControlCommandLogger, "lum.adminManager.LumAdminAppControlCommand")

const int32_t DEFAULT_REGLOCK_WAIT = 10;
std::atomic<int32_t> regLockWait(DEFAULT_REGLOCK_WAIT);

// The registration lock: a semaphore of one permit rather than a mutex,
// since a command may give it back on another worker than the one that took
// it.
ACE_Thread_Semaphore& registrationLock() {
    static ACE_Thread_Semaphore instance(1);
    return instance;
}

// Takes the permit, waiting at most `seconds` (below 1: without a bound).
bool acquireRegistrationLock(int32_t seconds) {
    if (seconds < 1) return registrationLock().acquire() == 0;
    ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(seconds);
    return registrationLock().acquire(until) == 0;
}
}  // namespace

AdminAppControlCommand::AdminAppControlCommand(struct soap* context, const AdminManagers& managers,
                                               const ACE_CString& appName)
    : LumAdminCommand(context, managers, appName) {}

AdminAppControlCommand::~AdminAppControlCommand() = default;

void AdminAppControlCommand::setRegLockWait(int32_t seconds) { regLockWait = seconds; }

int32_t AdminAppControlCommand::getRegLockWait() { return regLockWait; }

bool AdminAppControlCommand::getRegLock() {
    LOG4CXX_DEBUG(adminAppControlCommandLogger(), "AdminAppControlCommand::getRegLock()" << ": " << " Entered...");
    if (m_regLockHeld) return true;
    if (!acquireRegistrationLock(regLockWait)) return false;
    m_regLockHeld = true;
    return true;
}

int32_t AdminAppControlCommand::releaseRegLock() {
    if (!m_regLockHeld) return 0;
    m_regLockHeld = false;
    return registrationLock().release();
}

// Departs from "the entries stay in the map": a command that released on its
// own failure path releases again when its fault goes out, and the lock
// holds no owner, so a second unlock would free a lock another command took
// in between. Each entry is unlocked once and then forgotten.
void AdminAppControlCommand::releaseApplications() {
    for (auto& entry : m_applications)
        if (entry.second) entry.second->unlock();
    m_applications.clear();
}

bool AdminAppControlCommand::lockApplication(Ref<IApplication> application, int32_t reasonId) {
    const ACE_CString reason = resmngr::catalogueText(reasonId, {});
    if (application->lock(reason) < 0) {
        std::unique_ptr<IVorErrorInfo> refusal(vor::takeLastError());
        if (refusal) recordError(*refusal);
        m_errorCode = lum::MSG_APP_LOCKED;
        return false;
    }
    ACE_CString orkId;
    Ref<IOrk> ork = application->getOrk();
    if (ork) ork->getOrkId(orkId);
    ACE_CString name;
    application->getName(name);
    m_applications[orkId + "@" + name] = application;
    return true;
}

int32_t AdminAppControlCommand::sendError(struct soap* context, IVorErrorInfo* error, bool deferred) {
    releaseApplications();
    return LumAdminCommand::sendError(context, error, deferred);
}

int32_t AdminAppControlCommand::askOrksToDisable(const ACE_CString& clientId,
                                                 const std::vector<Ref<IApplication>>& applications,
                                                 const log4cxx::LoggerPtr& log) {
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        for (const Ref<IApplication>& application : applications) {
            Ref<IOrk> ork = application ? application->getOrk() : Ref<IOrk>();
            if (!ork) continue;
            ork->getOrkId(orkId);
            ACE_CString name;
            application->getName(name);
            bool wait = false;
            if (ork->disableApp(clientId, name, wait) < 0) vor::rethrowError(vor::takeLastError());
            if (wait) addPending(orkId);
        }
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, log);
}
