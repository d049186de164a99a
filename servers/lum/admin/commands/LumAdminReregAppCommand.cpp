/*
 * Takes a list of application names through the command's steps, and each step walks the list
 * again and looks the applications up anew instead of keeping references. The application locks
 * taken in execute stay held while callOrk has the session managers disable the applications and
 * resp updates the profiles. The registration lock covers only the locking loop. Once an error is
 * recorded, callOrk sends nothing.
 */
#include "servers/lum/admin/commands/LumAdminReregAppCommand.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {
VOR_LOGGER(lumAdminReregAppCommandLogger, "lum.adminManager.LumAdminReregAppCommand")

const char* const REREG_EXECUTE = "LumAdminReregAppCommand::execute()";
const int32_t REREG_KIND_REGISTER = 4;

// A null result means that the name is not registered, while a failed lookup is raised. Callers
// therefore test for null and must run inside VOR_GUARDED.
Ref<IApplication> applicationOf(IConfig* registry, const ACE_CString& name) {
    Ref<IApplication> application;
    if (registry->getApplication(name, application) < 0) vor::rethrowError(vor::takeLastError());
    return application;
}
}  // namespace

LumAdminReregAppCommand::LumAdminReregAppCommand(struct soap* context, const AdminManagers& managers,
                                                 const struct kelo__AppNameVector* names)
    : AdminAppControlCommand(context, managers, "") {
    copyAppList(names);
}

// Needed when a lookup raises in the middle of execute's locking loop, which skips the release
// that follows it.
LumAdminReregAppCommand::~LumAdminReregAppCommand() { releaseRegLock(); }

void LumAdminReregAppCommand::copyAppList(const struct kelo__AppNameVector* names) {
    LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), "LumAdminReregAppCommand::copyAppList()" << ": " << " Entered...");
    if (!names || !names->__ptr) return;
    // The names are copied, so later steps do not depend on the request's memory. Entries without
    // a name are left out: three entries, one of them null, give two names. A missing or empty
    // list is no error; execute then locks nothing and resp sends the normal answer.
    for (int i = 0; i < names->__size; ++i)
        if (names->__ptr[i].appName) m_appNames.push_back(names->__ptr[i].appName->c_str());
}

int32_t LumAdminReregAppCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        for (const ACE_CString& name : m_appNames) {
            Ref<IApplication> application = applicationOf(registry(), name);
            // An unregistered name has no consumer to check, so it is passed over. The first
            // refusal ends the check, and no application has been locked by then.
            if (!application) continue;
            const int32_t result = checkUserPermission(application->consumerId(), REREG_KIND_REGISTER);
            if (result < 0) return result;
        }
        return 0;
    });
}

int32_t LumAdminReregAppCommand::getGlobalAppLock(const ACE_CString& name) {
    Ref<IApplication> application = applicationOf(registry(), name);
    if (!application) return 0;
    if (lockApplication(application, lum::MSG_REASON_REGISTER)) return 0;
    LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), REREG_EXECUTE << ": " << " LumAdminRegAppCommand::execute: failed to get app mutex ");
    return -1;
}

int32_t LumAdminReregAppCommand::execute(const ACE_CString& clientId) {
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), REREG_EXECUTE << ": " << " Entered...");
        if (m_appNames.empty()) return 0;
        if (!getRegLock()) {
            // No worker may wait for ever: the holder's answer needs one.
            recordError(lum::MSG_APP_LOCKED);
            LOG4CXX_WARN(lumAdminReregAppCommandLogger(), REREG_EXECUTE << ": " << "registration lock not free within " << getRegLockWait()
                                           << " seconds for clientId " << clientId.c_str());
            return 0;
        }
        LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), REREG_EXECUTE << ": " << " LumAdminRegAppCommand::execute: acquired reg mutex for clientId "
                                        << clientId.c_str());
        int32_t result = 0;
        // Holding the registration lock over the whole loop keeps overlapping requests apart.
        // Without it, one listing "alpha, beta" and another listing "beta, alpha" could each lock
        // its first application and then both be refused on the second.
        for (const ACE_CString& name : m_appNames) {
            result = getGlobalAppLock(name);
            if (result < 0) break;
        }
        releaseRegLock();
        LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), REREG_EXECUTE << ": "
                                        << " LumAdminRegAppCommand::execute: release reg app mutex for clientId "
                                        << clientId.c_str());
        // The refusal is recorded (25002 and the lock's text): the fault
        // answers once every lock taken is given back.
        if (result < 0) releaseApplications();
        return 0;
    });
}

int32_t LumAdminReregAppCommand::callOrk(const ACE_CString& clientId) {
    LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), "LumAdminReregAppCommand::callOrk()" << ": " << " Entered...");
    if (hasError()) return 0;
    // Declared outside the guarded block, so that failOrkCall can still be told which session
    // manager was being addressed when disableApp failed.
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        for (const ACE_CString& name : m_appNames) {
            Ref<IApplication> application = applicationOf(registry(), name);
            if (!application) continue;
            Ref<IOrk> ork = application->getOrk();
            // An application without a session manager has nothing to disable, but its profile is
            // still updated in resp.
            if (!ork) continue;
            ork->getOrkId(orkId);
            ACE_CString appName;
            application->getName(appName);
            bool sent = false;
            if (ork->disableApp(clientId, appName, sent) < 0) vor::rethrowError(vor::takeLastError());
            // Only a manager that was really sent the message is noted as pending; noting one that
            // was not would mean expecting an answer to a message that never went out.
            if (sent) addPending(orkId);
        }
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, lumAdminReregAppCommandLogger());
}

int32_t LumAdminReregAppCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminReregAppCommand::sendResp()";
    LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), scope << ": " << " Entered...");
    struct soap* context = newResponseContext();
    const int32_t rc = VOR_GUARDED([&]() -> int32_t {
        for (const ACE_CString& name : m_appNames) {
            // Both variables are new in each round, so that whatever one update leaves in them
            // cannot reach the next application.
            ACE_CString profile;
            Ref<IApplication> application;
            if (registry()->updateAppProfile(name, profile, application, m_token) < 0)
                vor::rethrowError(vor::takeLastError());
        }
        return 0;
    });
    std::unique_ptr<IVorErrorInfo> failure(rc < 0 ? vor::takeLastError() : nullptr);
    // The locks go back before any answer is sent, on success and on failure alike, so a client
    // that reacts to the answer at once does not run into this command's own locks.
    releaseApplications();
    LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), scope << ": " << " LumAdminRegAppCommand::resp: released app lock for clientId "
                                  << clientId.c_str());
    if (rc < 0) {
        vor::setLastError(failure.release());
        sendStepFault(context, clientId, scope);
        return 0;
    }
    // Starting waits until the whole list has been updated and unlocked. The check for an enabled
    // application keeps a disabled one from being started merely because its profile asks for a
    // pre-start.
    const int32_t started = VOR_GUARDED([&]() -> int32_t {
        for (const ACE_CString& name : m_appNames) {
            Ref<IApplication> application = applicationOf(registry(), name);
            if (!application || !application->isPreStartApplication() || !application->isEnabled()) continue;
            if (orkManager()->requestOrk(application, Ref<ISdkConnectionContext>()) < 0)
                vor::rethrowError(vor::takeLastError());
        }
        return 0;
    });
    // Here a failed start is answered with a fault, although the profiles are already updated and
    // stay so. Applications later in the list are then not started by this command.
    if (started < 0) {
        sendStepFault(context, clientId, scope);
        return 0;
    }
    kelo__lumReregisterAppResponse response{};
    sendResponse(context, clientId,
                 [&](struct soap* answer) { return soap_send_kelo__lumReregisterAppResponse(answer, &response); });
    LOG4CXX_DEBUG(lumAdminReregAppCommandLogger(), scope << ": " << " Finished: for clientId: " << clientId.c_str());
    return 0;
}

int32_t LumAdminReregAppCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_REREGISTER_FAILED, {m_appName});
    return 0;
}
