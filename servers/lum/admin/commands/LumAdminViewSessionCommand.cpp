#include "servers/lum/admin/commands/LumAdminViewSessionCommand.h"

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

#include <memory>
#include <string>

namespace {
VOR_LOGGER(lumAdminViewSessionCommandLogger, "lum.adminManager.LumAdminViewSessionCommand")

const int32_t KIND_VIEW_EVERY_USER = 3;
const int32_t KIND_VIEW_SESSION = 9;

struct FilterWords {
    bool live;      // "open" or "suspended"
    bool finished;  // "closed" or "aborted"
};

FilterWords wordsOf(const ACE_CString& filter) {
    std::string lower(filter.c_str());
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
    return {has("open") || has("suspended"), has("closed") || has("aborted")};
}
}  // namespace

LumAdminViewSessionCommand::LumAdminViewSessionCommand(struct soap* context, const AdminManagers& managers,
                                                       const ACE_CString& appName, uint32_t sessionId,
                                                       const ACE_CString& filter, int32_t maxCap)
    : LumAdminCommand(context, managers, appName),
      m_sessionId(sessionId),
      m_filter(filter),
      m_maxCount(sessionId != 0 ? 1 : (maxCap < 1 ? DEFAULT_MAX_COUNT : maxCap)) {
    m_messageType = 1;
}

bool LumAdminViewSessionCommand::isActiveOnly(const ACE_CString& filter) {
    const FilterWords words = wordsOf(filter);
    return words.live && !words.finished;
}

bool LumAdminViewSessionCommand::isHistoryOnly(const ACE_CString& filter) {
    const FilterWords words = wordsOf(filter);
    return words.finished && !words.live;
}

int32_t LumAdminViewSessionCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        lumadmin::checkFilterCompiles(m_filter);
        ACE_CString owner;
        if (m_filter.find("userName") != ACE_CString::npos) owner = lumadmin::filterLiteral(m_filter, "userName");
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_VIEW_SESSION, owner);
    });
}

int32_t LumAdminViewSessionCommand::execute(const ACE_CString&) {
    const char* scope = "LumAdminViewSessionCommand::execute()";
    return VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminViewSessionCommandLogger(), scope << ": " << " Entered: appName = " << m_appName.c_str());
        if (m_appName.length() == 0) vor::throwError(lum::ADMIN_APP_NAME_MISSING, "", VOR_LOCATION);
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        const bool ownSessionsOnly = checkUserPermission(consumerId, KIND_VIEW_EVERY_USER) != 0;
        if (ownSessionsOnly) delete vor::takeLastError();
        m_query = lumadmin::sessionQuery(m_appName, ownSessionsOnly ? m_userName : ACE_CString(), m_sessionId,
                                         m_filter);
        m_activeOnly = isActiveOnly(m_filter);
        m_historyOnly = isHistoryOnly(m_filter);
        if (m_historyOnly) {
            if (registry()->getApplication(m_appName, m_application) < 0) vor::rethrowError(vor::takeLastError());
        } else {
            bool check = true;
            checkApplication(m_appName, check, m_application, false);
            // A disabled application's finished sessions stay viewable.
            if (m_application && !m_application->isEnabled() && !m_activeOnly) {
                m_errorCode = 0;
                m_errorText = "";
            }
        }
        LOG4CXX_DEBUG(lumAdminViewSessionCommandLogger(), scope << ": " << " Finished: query = " << m_query.c_str());
        return 0;
    });
}

int32_t LumAdminViewSessionCommand::callOrk(const ACE_CString& clientId) {
    if (m_historyOnly || hasError() || !m_application) return 0;
    return askOrkForRecords(*m_application, clientId, [&](IOrkConnection& connection) {
        return connection.getSessionInfo(nullptr, clientId, m_appName, m_query, static_cast<uint32_t>(m_maxCount));
    });
}

int32_t LumAdminViewSessionCommand::onOkResp(const ACE_CString& clientId, const ACE_CString&, int32_t count,
                                             const void* answer) {
    LOG4CXX_DEBUG(lumAdminViewSessionCommandLogger(), "LumAdminViewSessionCommand::onOkResp: read " << count << " from ORK for "
                                                                          << clientId.c_str());
    const ACE_CString* text = static_cast<const ACE_CString*>(answer);
    m_orkQueryResult = text ? *text : ACE_CString();
    m_orkCount = count;
    return 0;
}

int32_t LumAdminViewSessionCommand::onFailResp(const ACE_CString& clientId, const ACE_CString& orkId,
                                               const IVorErrorInfo* error) {
    if (error && vor::messageId(error->getCode()) == static_cast<uint32_t>(lum::MSG_ORK_NO_SESSION)) return 0;
    return LumAdminCommand::onFailResp(clientId, orkId, error);
}

int32_t LumAdminViewSessionCommand::resp(const ACE_CString& clientId) {
    const char* scope = "LumAdminViewSessionCommand::resp()";
    LOG4CXX_DEBUG(lumAdminViewSessionCommandLogger(), scope << ": " << " Entered:..." << " for clientId " << clientId.c_str());
    struct soap* context = newResponseContext();
    const int32_t rc = VOR_GUARDED([&]() -> int32_t {
        if (m_activeOnly || (m_sessionId != 0 && m_orkCount >= 1) || !m_application) return 0;
        Ref<IHistoryConfig> settings;
        m_application->getHistoryConfig(settings);
        Ref<IHistoryQuerier> querier(createHistoryQuerier("", settings, m_query));
        const int32_t remaining = m_maxCount - m_orkCount;
        ACE_CString history;
        int32_t read = 0;
        if (remaining >= 1 && querier->getNextQueryResults(remaining, history, read) < 0)
            vor::rethrowError(vor::takeLastError());
        if (m_recordsVersion == 0) m_recordsVersion = querier->getProtocolVersion();
        if (read > 0)
            history = lumadmin::historyNotListedLive(m_orkQueryResult, history, lumadmin::SESSION_RECORD_KEY, read);
        LOG4CXX_DEBUG(lumAdminViewSessionCommandLogger(), "Read " << read << " from history");
        if (read > 0)
            m_orkQueryResult += history;
        else if (m_sessionId != 0)
            vor::throwError(lum::SESSION_NOT_FOUND, "", VOR_LOCATION);
        return 0;
    });
    if (rc < 0) {
        sendStepFault(context, clientId, scope);
        return 0;
    }
    convertResponse(m_orkQueryResult);
    LOG4CXX_DEBUG(lumAdminViewSessionCommandLogger(), "The returned converted m_orkQueryResult:" << m_orkQueryResult.c_str());
    adminsoap::TextVectorResponse response{
        m_orkQueryResult.length() > 0 ? const_cast<char*>(m_orkQueryResult.c_str()) : nullptr};
    sendResponse(context, clientId, [&](struct soap* answer) {
        return soap_send_kelo__lumViewSessionResponse(answer, &response);
    });
    return 0;
}

int32_t LumAdminViewSessionCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_VIEW_SESSION_FAILED, {});
    return 0;
}
