#include "servers/lum/admin/commands/LumAdminUnregAppCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {
VOR_LOGGER(lumAdminUnregAppCommandLogger, "lum.adminManager.LumAdminUnregAppCommand")

const int32_t KIND_UNREGISTER = 5;
}  // namespace

LumAdminUnregAppCommand::LumAdminUnregAppCommand(struct soap* context, const AdminManagers& managers,
                                                 const ACE_CString& appName, bool saveHist)
    : AdminAppControlCommand(context, managers, appName), m_saveHist(saveHist) {}

int32_t LumAdminUnregAppCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_UNREGISTER);
    });
}

int32_t LumAdminUnregAppCommand::execute(const ACE_CString&) {
    const char* scope = "LumAdminUnregAppCommand::execute()";
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminUnregAppCommandLogger(), scope << ": " << " Entered: appName = " << m_appName.c_str());
        if (m_appName.length() == 0) vor::throwError(lum::ADMIN_APP_NAME_MISSING, "", VOR_LOCATION);
        bool check = true;
        checkApplication(m_appName, check, m_application, false);
        if (m_application) {
            // A disabled application may be unregistered.
            if (!m_application->isEnabled()) {
                m_errorCode = 0;
                m_errorText = "";
            }
            lockApplication(m_application, lum::MSG_REASON_UNREGISTER);
        }
        LOG4CXX_DEBUG(lumAdminUnregAppCommandLogger(), scope << ": " << " Finished: rc = 0");
        return 0;
    });
}

int32_t LumAdminUnregAppCommand::callOrk(const ACE_CString& clientId) {
    if (hasError() || !m_application) return 0;
    return askOrksToDisable(clientId, {m_application}, lumAdminUnregAppCommandLogger());
}

int32_t LumAdminUnregAppCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminUnregAppCommand::resp()";
    LOG4CXX_DEBUG(lumAdminUnregAppCommandLogger(), scope << ": " << " Entered:..." << " for clientId " << clientId.c_str());
    struct soap* context = newResponseContext();
    const int32_t rc =
        VOR_GUARDED([&]() -> int32_t { return orkManager()->unregisterApp(m_appName, m_token, m_saveHist); });
    std::unique_ptr<IVorErrorInfo> failure(rc < 0 ? vor::takeLastError() : nullptr);
    releaseApplications();
    if (rc < 0) {
        vor::setLastError(failure.release());
        sendStepFault(context, clientId, scope);
        return 0;
    }
    LOG4CXX_INFO(lumAdminUnregAppCommandLogger(), resmngr::catalogueText(lum::MSG_UNREGISTERED, {m_appName, m_userName}).c_str());
    sendEmptyResponse(context, clientId, soap_default_kelo__lumUnregisterAppResponse, soap_send_kelo__lumUnregisterAppResponse);
    LOG4CXX_DEBUG(lumAdminUnregAppCommandLogger(), scope << ": " << " Finished: for clientId " << clientId.c_str());
    return 0;
}

int32_t LumAdminUnregAppCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_UNREGISTER, lum::MSG_AUDIT_UNREGISTER_FAILED, m_appName);
    return 0;
}

int32_t LumAdminUnregAppCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_UNREGISTER_FAILED, {m_appName});
    return 0;
}
