#include "servers/lum/admin/commands/LumAdminViewAppCommand.h"

#include "interfaces/director/AppOutput.h"
#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/contracts/IOrk.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/admin/commands/LumAdminResponseHandler.h"
#include "servers/lum/support/LumErrors.h"
#include "messaging/core/MessagingUrl.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstring>
#include <memory>

namespace {
VOR_LOGGER(lumAdminViewAppCommandLogger, "lum.adminManager.LumAdminViewAppCommand")

const int32_t KIND_VIEW_APP = 6;
const int32_t PROTOCOL_VERSION = 3;

enum AppInfo { OPEN, CLOSED, SUSPENDED, ABORTED, RUNNING, PENDING, DONE, FAILED, LAST_ABORT, LAST_ERROR };
}  // namespace

LumAdminViewAppCommand::LumAdminViewAppCommand(struct soap* context, const AdminManagers& managers,
                                               const ACE_CString& appName, const ACE_CString& consumerId,
                                               const ACE_CString& filter, bool detail)
    : LumAdminCommand(context, managers, appName), m_filter(filter), m_detail(detail) {
    if (consumerId.length() > 0) m_consumers.push_back(consumerId);
}

int32_t LumAdminViewAppCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_CString consumerId = m_consumers.empty() ? ACE_CString() : m_consumers.front();
        getConsumerId(consumerId, m_appName, "");
        if (consumerId.length() == 0) {
            m_consumersFromRoles = true;
            listUserConsumers(m_consumers, KIND_VIEW_APP);
            return 0;
        }
        if (checkUserPermission(consumerId, KIND_VIEW_APP) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
}

int32_t LumAdminViewAppCommand::execute(const ACE_CString&) {
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminViewAppCommandLogger(), "LumAdminViewAppCommand::execute()" << ": " << " Entered: appName = "
                                                                    << m_appName.c_str());
        m_askOrk = m_appName.length() > 0 && m_detail;
        // The permission check covered the given consumer only: a name
        // outside it is not shown, and its session manager is not asked.
        if (m_appName.length() > 0 && !m_consumers.empty() && !m_consumersFromRoles) {
            IConfig::ApplicationMap named;
            if (registry()->queryApplications(m_appName, m_consumers, "", named) < 0)
                vor::rethrowError(vor::takeLastError());
            if (named.empty()) {
                recordError(lum::MSG_APP_NOT_FOUND, {m_appName});
                m_askOrk = false;
            }
        }
        if (m_askOrk) {
            Ref<IApplication> application;
            checkApplication(m_appName, m_askOrk, application, false);
        }
        std::memset(m_appInfo, 0, sizeof m_appInfo);
        m_hostPidPairs.clear();
        m_lastErrorText.clear();
        return 0;
    });
}

int32_t LumAdminViewAppCommand::callOrk(const ACE_CString& clientId) {
    if (!m_askOrk || hasError()) return 0;
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrkConnection> connection = orkConnectionOf(m_appName, orkId);
        if (!connection) vor::throwError(lum::ORK_REQUEST_TIMED_OUT, "", VOR_LOCATION);
        const int32_t sent = connection->getAppInfo(nullptr, clientId, m_appName);
        if (sent < 0) vor::rethrowError(vor::takeLastError());
        // A dropped request is answered without the manager's figures.
        if (sent != IOrkConnection::NOT_SENT) addPending(orkId);
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, lumAdminViewAppCommandLogger());
}

int32_t LumAdminViewAppCommand::onOkResp(const ACE_CString&, const ACE_CString&, int32_t, const void* answer) {
    const AppOutput* output = static_cast<const AppOutput*>(answer);
    if (!output) return 0;
    for (int i = 0; i < AppOutput::COUNTER_COUNT; ++i) m_appInfo[i] = output->counters[i];
    for (int i = 0; i < AppOutput::VALUE_COUNT; ++i)
        m_appInfo[AppOutput::COUNTER_COUNT + i] = static_cast<uint32_t>(output->values[i]);
    for (const AppOutput::Pair& pair : output->pairs) m_hostPidPairs.emplace_back(pair.name, pair.value);
    m_lastErrorText = output->lastErrorText;
    return 0;
}

ACE_CString LumAdminViewAppCommand::hostPidText(const std::vector<std::pair<ACE_CString, ACE_CString>>& pairs) {
    ACE_CString text;
    for (const auto& pair : pairs) text = pair.first + "|" + pair.second + ";" + text;
    return text;
}

ACE_CString LumAdminViewAppCommand::hostOfUrl(const ACE_CString& url) {
    ACE_CString address, driver, argument, options;
    tranzo::parseUrl(url.c_str(), address, driver, argument, options);
    const ACE_CString::size_type colon = address.rfind(':');
    return colon == ACE_CString::npos ? address : address.substring(0, colon);
}

int32_t LumAdminViewAppCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminViewAppCommand::resp()";
    LOG4CXX_DEBUG(lumAdminViewAppCommandLogger(), scope << ": " << " Entered:..." << " for clientId " << clientId.c_str());
    struct soap* context = newResponseContext();
    IConfig::ApplicationMap table;
    const int32_t rc = VOR_GUARDED([&]() -> int32_t {
        LumAdminResponseHandler(*registry()).queryApps(*this, table);
        return 0;
    });
    if (rc < 0) {
        sendStepFault(context, clientId, scope);
        return 0;
    }
    kelo__AppAttrDetail detail;
    soap_default_kelo__AppAttrDetail(context, &detail);
    detail.openSession = m_appInfo[OPEN];
    detail.closeSession = m_appInfo[CLOSED];
    detail.suspendSession = m_appInfo[SUSPENDED];
    detail.abortSession = m_appInfo[ABORTED];
    detail.totalRunningTask = m_appInfo[RUNNING];
    detail.totalPendingTask = m_appInfo[PENDING];
    detail.totalDoneTask = m_appInfo[DONE];
    detail.totalErrorTask = m_appInfo[FAILED];
    detail.lastSessionAbortTime = static_cast<int32_t>(m_appInfo[LAST_ABORT]);
    detail.lastTaskErrorTime = static_cast<int32_t>(m_appInfo[LAST_ERROR]);
    if (!m_hostPidPairs.empty()) detail.hostPidPairs = soap_strdup(context, hostPidText(m_hostPidPairs).c_str());
    if (m_lastErrorText.length() > 0) detail.lastTaskError = soap_strdup(context, m_lastErrorText.c_str());

    kelo__lumViewAppResponse response;
    soap_default_kelo__lumViewAppResponse(context, &response);
    response.appAttrVector = soap_new_kelo__AppAttributeVector(context);
    soap_default_kelo__AppAttributeVector(context, response.appAttrVector);
    if (!table.empty()) {
        response.appAttrVector->__ptr = soap_new_kelo__AppAttribute(context, static_cast<int>(table.size()));
        response.appAttrVector->__size = static_cast<int>(table.size());
    }
    int index = 0;
    for (auto& entry : table) {
        kelo__AppAttribute& item = response.appAttrVector->__ptr[index++];
        soap_default_kelo__AppAttribute(context, &item);
        IApplication& application = *entry.second;
        item.appName = soap_strdup(context, entry.first.c_str());
        item.state = soap_strdup(context, application.isEnabled() ? "enabled" : "disabled");
        Ref<IOrk> ork = application.getOrk();
        if (ork) {
            ACE_CString url;
            ork->getOrkUrl(url);
            item.orkHost = soap_strdup(context, hostOfUrl(url).c_str());
            int32_t pid = 0;
            ork->getOrkPid(pid);
            int32_t startTime = 0;
            ork->getOrkStartTime(startTime);
            item.orkPid = pid;
            item.orkStartTime = startTime;
            item.orkState = soap_strdup(context, ork->stateName().c_str());
        }
        ACE_CString consumer;
        application.getConsumerId(consumer);
        if (consumer.length() > 0) item.consumer = soap_strdup(context, consumer.c_str());
        ACE_CString version;
        application.getProfileVersion(version);
        item.orkVersion = soap_strdup(context, version.c_str());
        item.protocolVersion = PROTOCOL_VERSION;
        item.detail = detail;
        ACE_CString profile;
        application.getAppProfile(profile);
        // The profile with its terminating zero byte.
        item.profileData = soap_new_xsd__base64Binary(context);
        item.profileData->__size = static_cast<int>(profile.length() + 1);
        item.profileData->__ptr = static_cast<unsigned char*>(soap_malloc(context, profile.length() + 1));
        std::memcpy(item.profileData->__ptr, profile.c_str(), profile.length() + 1);
    }
    sendResponse(context, clientId, [&](struct soap* answer) {
        return soap_send_kelo__lumViewAppResponse(answer, &response);
    });
    LOG4CXX_DEBUG(lumAdminViewAppCommandLogger(), scope << ": " << " Finished: for clientId: " << clientId.c_str());
    return 0;
}

int32_t LumAdminViewAppCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_VIEW_APP_FAILED, {});
    return 0;
}
