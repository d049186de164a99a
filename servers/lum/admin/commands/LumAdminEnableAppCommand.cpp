/*
 * Runs one enable request through separate steps of a single command object: the permission check
 * refuses a missing name, execute only logs, and resp changes the registry and answers the client.
 * Errors raised inside VOR_GUARDED come out as a negative result plus a last error, which the code
 * after it must take or pass on. The application name given to the constructor feeds the lookup,
 * the registry call, the audit record and the failure text.
 */
#include "servers/lum/admin/commands/LumAdminEnableAppCommand.h"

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
VOR_LOGGER(lumAdminEnableAppCommandLogger, "lum.adminManager.LumAdminEnableAppCommand")

const int32_t KIND_ENABLE = 2;
}  // namespace

LumAdminEnableAppCommand::LumAdminEnableAppCommand(struct soap* context, const AdminManagers& managers,
                                                   const ACE_CString& appName)
    : AdminAppControlCommand(context, managers, appName) {}

int32_t LumAdminEnableAppCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        if (m_appName.length() == 0) vor::throwError(lum::ADMIN_APP_NAME_MISSING, "", VOR_LOCATION);
        ACE_CString consumerId;
        // The profile argument stays empty, so the consumer is found through the application's
        // name; a registration passes the two the other way round.
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_ENABLE);
    });
}

int32_t LumAdminEnableAppCommand::execute(const ACE_CString&) {
    LOG4CXX_DEBUG(lumAdminEnableAppCommandLogger(), "LumAdminEnableAppCommand::execute()" << ": " << " Entered: appName = "
                                                                  << m_appName.c_str());
    return 0;
}

int32_t LumAdminEnableAppCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminEnableAppCommand::resp()";
    LOG4CXX_DEBUG(lumAdminEnableAppCommandLogger(), scope << ": " << " Entered:..." << " for clientId " << clientId.c_str());
    struct soap* context = newResponseContext();
    Ref<IApplication> application;
    const int32_t rc = VOR_GUARDED([&]() -> int32_t { return registry()->enableApp(m_appName, application); });
    // The error is taken before the applications are released, so nothing done there can replace
    // it. It is put back below for sendStepFault.
    std::unique_ptr<IVorErrorInfo> failure(rc < 0 ? vor::takeLastError() : nullptr);
    releaseApplications();
    if (rc < 0) {
        vor::setLastError(failure.release());
        sendStepFault(context, clientId, scope);
        return 0;
    }
    // The application is already enabled here, so a failed start request does not turn the answer
    // into a fault: its error is deleted below and the client still gets the success answer.
    const int32_t started = VOR_GUARDED([&]() -> int32_t {
        if (application && application->isPreStartApplication() && application->isEnabled())
            return orkManager()->requestOrk(application, Ref<ISdkConnectionContext>());
        return 0;
    });
    if (started < 0) delete vor::takeLastError();
    LOG4CXX_INFO(lumAdminEnableAppCommandLogger(), resmngr::catalogueText(lum::MSG_ENABLED, {m_appName, m_userName}).c_str());
    sendEmptyResponse(context, clientId, soap_default_kelo__lumEnableAppResponse, soap_send_kelo__lumEnableAppResponse);
    LOG4CXX_DEBUG(lumAdminEnableAppCommandLogger(), scope << ": " << " Finished: for clientId: " << clientId.c_str());
    return 0;
}

int32_t LumAdminEnableAppCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_ENABLE, lum::MSG_AUDIT_ENABLE_FAILED, m_appName);
    return 0;
}

int32_t LumAdminEnableAppCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_ENABLE_FAILED, {m_appName});
    return 0;
}
