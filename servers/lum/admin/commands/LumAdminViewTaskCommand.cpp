#include "servers/lum/admin/commands/LumAdminViewTaskCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/contracts/IOrk.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/admin/commands/LumSessionQuery.h"
#include "servers/lum/admin/commands/LiveAndHistoryRecords.h"
#include "servers/ork/history/Querier.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <string>

namespace {
VOR_LOGGER(lumAdminViewTaskCommandLogger, "lum.adminManager.LumAdminViewTaskCommand")

const int32_t KIND_VIEW_TASK = 9;

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

std::string lowerCase(const ACE_CString& text) {
    std::string lower(text.c_str());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool onlyWord(const ACE_CString& filter, const char* word) {
    const std::string lower = lowerCase(filter);
    return contains(lower, word) && !contains(lower, "canceled") && !contains(lower, "done") &&
           !contains(lower, "error");
}
}  // namespace

LumAdminViewTaskCommand::LumAdminViewTaskCommand(struct soap* context, const AdminManagers& managers,
                                                 const ACE_CString& appName, uint32_t sessionId, uint32_t taskId,
                                                 const ACE_CString& filter, int32_t maxCap)
    : LumAdminCommand(context, managers, appName),
      m_sessionId(sessionId),
      m_taskId(taskId),
      m_filter(filter),
      m_maxCount(taskId != 0 ? 1 : (maxCap < 1 ? DEFAULT_MAX_COUNT : maxCap)) {
    m_messageType = 2;
}

bool LumAdminViewTaskCommand::isLiveOnly(const ACE_CString& filter) { return onlyWord(filter, "running"); }

bool LumAdminViewTaskCommand::isPendingOnly(const ACE_CString& filter) { return onlyWord(filter, "pending"); }

int32_t LumAdminViewTaskCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        // The filter joins the query in brackets, so it must stand alone.
        lumadmin::checkFilterCompiles(m_filter);
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_VIEW_TASK);
    });
}

int32_t LumAdminViewTaskCommand::execute(const ACE_CString&) {
    const char* scope = "LumAdminViewTaskCommand::execute()";
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), scope << ": " << " Entered: appName = "
                                      << (m_appName.length() > 0 ? m_appName.c_str() : "null"));
        if (m_appName.length() == 0) vor::throwError(lum::ADMIN_APP_NAME_MISSING, "", VOR_LOCATION);
        // Mend: the filter is bracketed rather than appended as it stands, so
        // an "or" in it cannot widen the application, session and task
        // conditions before it.
        m_query = lumadmin::taskQuery(m_appName, m_sessionId, m_taskId, m_filter);
        m_liveOnly = isLiveOnly(m_filter);
        bool ok = true;
        Ref<IApplication> application;
        checkApplication(m_appName, ok, application, false);
        // A disabled application's finished tasks stay viewable.
        if (application && !application->isEnabled() && !m_liveOnly) {
            m_errorCode = 0;
            m_errorText = "";
        }
        m_application = application;
        LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), scope << ": " << " Finished: query = " << m_query.c_str());
        return 0;
    });
}

int32_t LumAdminViewTaskCommand::callOrk(const ACE_CString& clientId) {
    // A recorded refusal is the answer: nothing to ask.
    if (!m_application || hasError()) return 0;
    return askOrkForRecords(*m_application, clientId, [&](IOrkConnection& connection) {
        return connection.getTaskInfo(nullptr, clientId, m_appName, m_query, static_cast<uint32_t>(m_maxCount));
    });
}

int32_t LumAdminViewTaskCommand::onOkResp(const ACE_CString& clientId, const ACE_CString&, int32_t count,
                                          const void* answer) {
    LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), "LumAdminViewTaskCommand::onOkResp: read " << count << " from ORK for "
                                                                       << clientId.c_str());
    const ACE_CString* text = static_cast<const ACE_CString*>(answer);
    m_resultText = text ? *text : ACE_CString();
    m_orkCount = count;
    if (isPendingOnly(m_filter)) m_liveOnly = true;
    return 0;
}

int32_t LumAdminViewTaskCommand::onFailResp(const ACE_CString& clientId, const ACE_CString& orkId,
                                            const IVorErrorInfo* error) {
    LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), "LumAdminViewTaskCommand::onFailResp()" << ": " << " Entered:..." << " ork "
                                                                    << orkId.c_str());
    if (error) {
        const uint32_t messageId = vor::messageId(error->getCode());
        if (messageId == static_cast<uint32_t>(lum::MSG_ORK_NO_SESSION) ||
            messageId == static_cast<uint32_t>(lum::MSG_ORK_NO_TASK))
            return 0;
    }
    return LumAdminCommand::onFailResp(clientId, orkId, error);
}

int32_t LumAdminViewTaskCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminViewTaskCommand::sendResp()";
    LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), scope << ": " << " Entered:..." << " for clientId " << clientId.c_str());
    struct soap* context = newResponseContext();
    const int32_t rc = VOR_GUARDED([&]() -> int32_t {
        if (!m_liveOnly && (m_taskId == 0 || m_orkCount < 1) && m_application) {
            Ref<IHistoryConfig> settings;
            m_application->getHistoryConfig(settings);
            Ref<IHistoryQuerier> querier(createHistoryQuerier("", settings, m_query));
            const int32_t remaining = m_maxCount - m_orkCount;
            ACE_CString history;
            int32_t read = 0;
            if (remaining >= 1 && querier->getNextQueryResults(remaining, history, read) < 0)
                vor::rethrowError(vor::takeLastError());
            if (m_recordsVersion == 0) m_recordsVersion = querier->getProtocolVersion();
            if (read > 0) history = lumadmin::historyNotListedLive(m_resultText, history, lumadmin::TASK_RECORD_KEY, read);
            LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), "Read " << read << " from history");
            if (read > 0) m_resultText += history;
        }
        if (m_resultText.length() == 0 && m_taskId != 0) {
            m_notFoundCode = lum::MSG_ORK_NO_TASK;
            vor::throwError(lum::TASK_NOT_FOUND, "", VOR_LOCATION,
                            {std::to_string(m_taskId).c_str(), std::to_string(m_sessionId).c_str()});
        }
        return 0;
    });
    if (rc < 0) {
        sendStepFault(context, clientId, scope);
        return 0;
    }
    convertResponse(m_resultText);
    adminsoap::TextVectorResponse response{
        m_resultText.length() > 0 ? const_cast<char*>(m_resultText.c_str()) : nullptr};
    sendResponse(context, clientId,
                 [&](struct soap* answer) { return soap_send_kelo__lumViewTaskResponse(answer, &response); });
    LOG4CXX_DEBUG(lumAdminViewTaskCommandLogger(), " Finished: for clientId " << clientId.c_str());
    return 0;
}

int32_t LumAdminViewTaskCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_VIEW_TASK_FAILED, {});
    return 0;
}
