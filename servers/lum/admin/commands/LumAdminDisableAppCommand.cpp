#include "servers/lum/admin/commands/LumAdminDisableAppCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>

namespace {
VOR_LOGGER(lumAdminDisableAppCommandLogger, "lum.adminManager.LumAdminDisableAppCommand")

const int32_t KIND_DISABLE = 3;
}  // namespace

LumAdminDisableAppCommand::LumAdminDisableAppCommand(struct soap* context, const AdminManagers& managers,
                                                     const ACE_CString& appName, bool saveWorkload)
    : AdminAppControlCommand(context, managers, appName), m_saveWorkload(saveWorkload) {}

int32_t LumAdminDisableAppCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        if (consumerId.length() > 0) {
            if (checkUserPermission(consumerId, KIND_DISABLE) < 0) vor::rethrowError(vor::takeLastError());
            m_consumers.push_back(consumerId);
            return 0;
        }
        listUserConsumers(m_consumers, KIND_DISABLE);
        if (m_consumers.empty()) {
            LOG4CXX_WARN(lumAdminDisableAppCommandLogger(), "LumAdminDisableAppCommand::checkPermission()"
                                       << ": " << "User: " << m_userName.c_str() << "has no consumer associated.");
            vor::throwError(lum::ADMIN_USER_WITHOUT_CONSUMER, "", VOR_LOCATION, {m_userName});
        }
        return 0;
    });
}

int32_t LumAdminDisableAppCommand::execute(const ACE_CString&) {
    const char* scope = "LumAdminDisableAppCommand::execute()";
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminDisableAppCommandLogger(), scope << ": " << " Entered: appName = " << m_appName.c_str());
        delete vor::takeLastError();
        IConfig* config = registry();
        if (m_appName.length() > 0) {
            m_check = true;
            Ref<IApplication> application;
            if (config->getApplication(m_appName, application) < 0) vor::rethrowError(vor::takeLastError());
            if (application && !application->isEnabled()) m_check = false;
            checkApplication(m_appName, m_check, application, false);
            if (m_errorCode == lum::MSG_ORK_NOT_REACHED && m_saveWorkload) {
                m_errorCode = 0;
                m_errorText = "";
                m_check = false;
            }
            m_selection[m_appName] = application;
        } else {
            IConfig::ApplicationMap selected;
            if (config->queryApplications("", m_consumers, "enabled", selected) < 0)
                vor::rethrowError(vor::takeLastError());
            m_selection.insert(selected.begin(), selected.end());
            LOG4CXX_INFO(lumAdminDisableAppCommandLogger(), resmngr::catalogueText(lum::MSG_DISABLE_ALL, {m_userName}).c_str());
        }
        for (auto& entry : m_selection) {
            if (!entry.second) continue;
            if (!lockApplication(entry.second, lum::MSG_REASON_DISABLE)) {
                // Every lock this request took is given back.
                releaseApplications();
                m_check = false;
                break;
            }
        }
        LOG4CXX_DEBUG(lumAdminDisableAppCommandLogger(), scope << ": " << " Finished: rc = 0");
        return 0;
    });
}

int32_t LumAdminDisableAppCommand::callOrk(const ACE_CString& clientId) {
    if (hasError()) return 0;
    // Every selected application is checked again before any session
    // manager is told: a request that ends in a fault never reaches resp,
    // so no manager may disable an application the registry keeps enabled.
    for (auto& entry : m_selection) {
        if (!entry.second) continue;
        ACE_CString name;
        entry.second->getName(name);
        bool check = true;
        Ref<IApplication> application;
        checkApplication(name, check, application, false);
        if (m_errorCode == lum::MSG_ORK_NOT_REACHED && m_saveWorkload) {
            m_errorCode = 0;
            m_errorText = "";
        }
        if (hasError()) return 0;
    }
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        for (auto& entry : m_selection) {
            if (!entry.second) continue;
            ACE_CString name;
            entry.second->getName(name);
            entry.second->setDisabling(true);
            Ref<IOrk> ork = entry.second->getOrk();
            if (!ork) continue;
            ork->getOrkId(orkId);
            bool wait = false;
            const int32_t sent = m_saveWorkload ? ork->shutdownApp(clientId, name, wait)
                                                : ork->disableApp(clientId, name, wait);
            if (sent < 0) vor::rethrowError(vor::takeLastError());
            if (wait) addPending(orkId);
            LOG4CXX_DEBUG(lumAdminDisableAppCommandLogger(), "send request to ork for app " << name.c_str() << " from client "
                                                                   << clientId.c_str());
        }
        return 0;
    });
    if (result >= 0) return 0;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(lumAdminDisableAppCommandLogger(), log4cxx::Level::getWarn(), *error);
    return onFailResp(clientId, orkId, error.get());
}

int32_t LumAdminDisableAppCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminDisableAppCommand::sendResp()";
    LOG4CXX_DEBUG(lumAdminDisableAppCommandLogger(), scope << ": " << " Entered:..." << " for clientId " << clientId.c_str());
    struct soap* context = newResponseContext();
    IConfig* config = registry();
    const int32_t rc = VOR_GUARDED([&]() -> int32_t {
        for (auto& entry : m_applications) {
            // Without a session-manager handle there is no workload to keep.
            const size_t at = entry.first.find('@');
            const bool keep = m_saveWorkload && at != ACE_CString::npos && at > 0;
            ACE_CString name;
            entry.second->getName(name);
            Ref<IApplication> application;
            if (config->disableApp(name, application, keep) < 0) vor::rethrowError(vor::takeLastError());
            LOG4CXX_INFO(lumAdminDisableAppCommandLogger(), resmngr::catalogueText(lum::MSG_DISABLED, {name, m_userName}).c_str());
        }
        return 0;
    });
    std::unique_ptr<IVorErrorInfo> failure(rc < 0 ? vor::takeLastError() : nullptr);
    releaseApplications();
    if (rc < 0) {
        vor::setLastError(failure.release());
        sendStepFault(context, clientId, scope);
        return 0;
    }
    sendEmptyResponse(context, clientId, soap_default_kelo__lumDisableAppResponse, soap_send_kelo__lumDisableAppResponse);
    LOG4CXX_DEBUG(lumAdminDisableAppCommandLogger(), scope << ": " << " Finished: for clientId: " << clientId.c_str());
    return 0;
}

int32_t LumAdminDisableAppCommand::audit() {
    if (m_appName.length() > 0) {
        writeAuditRecord(lum::MSG_AUDIT_DISABLE, lum::MSG_AUDIT_DISABLE_FAILED, m_appName);
        return 0;
    }
    for (auto& entry : m_selection)
        if (entry.second) writeAuditRecord(lum::MSG_AUDIT_DISABLE, lum::MSG_AUDIT_DISABLE_FAILED, entry.first);
    return 0;
}

int32_t LumAdminDisableAppCommand::getCmdFailedString(ACE_CString& text) {
    text = m_appName.length() > 0 ? resmngr::catalogueText(lum::MSG_DISABLE_FAILED, {m_appName})
                                  : resmngr::catalogueText(lum::MSG_DISABLE_ALL_FAILED, {});
    return 0;
}
