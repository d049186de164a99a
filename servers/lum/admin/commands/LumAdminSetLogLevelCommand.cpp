#include "servers/lum/admin/commands/LumAdminSetLogLevelCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "common/logging/Logging.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <string>

namespace {
VOR_LOGGER(lumAdminSetLogLevelCommandLogger, "lum.adminManager.LumAdminSetLogLevelCommand")

const int32_t KIND_LOG_DIRECTOR = 11;
const int32_t KIND_LOG_APPLICATION = 7;
}  // namespace

LumAdminSetLogLevelCommand::LumAdminSetLogLevelCommand(struct soap* context, const AdminManagers& managers,
                                                       const ACE_CString& appName, const ACE_CString& loggerName,
                                                       int32_t level)
    : LumAdminCommand(context, managers, appName), m_loggerName(loggerName), m_level(level) {
    vor::toLowerCase(m_loggerName);
}

bool LumAdminSetLogLevelCommand::isDirectorLogger() const { return m_loggerName.find("lum") == 0; }

int32_t LumAdminSetLogLevelCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        if (isDirectorLogger()) return checkUserPermission("", KIND_LOG_DIRECTOR);
        if (m_appName.length() == 0) vor::throwError(lum::ADMIN_APP_NAME_MISSING, "", VOR_LOCATION);
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_LOG_APPLICATION);
    });
}

int32_t LumAdminSetLogLevelCommand::execute(const ACE_CString&) {
    const char* scope = "LumAdminSetLogLevelCommand::execute()";
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        LOG4CXX_DEBUG(lumAdminSetLogLevelCommandLogger(), scope << ": " << " Entered:..." << "for app name: "
                                      << (m_appName.length() > 0 ? m_appName.c_str() : "null"));
        if (!vor::isKnownCategory(m_loggerName))
            vor::throwError(lum::LOGGER_NAME_INVALID, "", VOR_LOCATION, {m_loggerName});
        if (!vor::isValidLevel(m_level))
            vor::throwError(lum::LOG_LEVEL_INVALID, "", VOR_LOCATION, {std::to_string(m_level).c_str()});
        if (isDirectorLogger()) return 0;
        bool ok = true;
        checkApplication(m_appName, ok, m_application, false);
        Ref<IOrk> ork = m_application ? m_application->getOrk() : Ref<IOrk>();
        // Remembered on the connection, so the level is sent again whenever
        // the director synchronises levels with that manager.
        if (ork && ork->recordLogLevel(m_loggerName, m_level) < 0) vor::rethrowError(vor::takeLastError());
        return 0;
    });
    LOG4CXX_DEBUG(lumAdminSetLogLevelCommandLogger(), scope << ": " << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                  << "> code: <" << (static_cast<uint32_t>(result) & 0xffffff) << ">");
    return result;
}

int32_t LumAdminSetLogLevelCommand::callOrk(const ACE_CString& clientId) {
    if (!m_application || hasError()) return 0;
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrk> ork = m_application->getOrk();
        if (!ork) return 0;
        ork->getOrkId(orkId);
        Ref<IOrkConnection> connection = ork->getOrkConnection();
        if (!connection) return 0;
        const int32_t sent = connection->propagateLogLevel(nullptr, clientId, m_appName, m_loggerName, m_level);
        if (sent < 0) vor::rethrowError(vor::takeLastError());
        if (sent != IOrkConnection::NOT_SENT) addPending(orkId);
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, lumAdminSetLogLevelCommandLogger());
}

void LumAdminSetLogLevelCommand::setDirectorLevels(const ACE_CString& loggerName, int32_t level) {
    ACE_CString name = loggerName;
    vor::toLowerCase(name);
    if (name != "lum_all") {
        vor::setLogLevel(name, level);
        return;
    }
    // The audit records keep being written whatever the other loggers do.
    // Mend: a level that would silence the audit records gives the audit
    // lumAdminSetLogLevelCommandLogger back the level it had whenever it wrote them (at INFO), not
    // only when it was at DEBUG: the director sets it to INFO, so "lum_all"
    // at FATAL would otherwise end the audit trail.
    log4cxx::LoggerPtr audit = log4cxx::Logger::getLogger("LUMAuditlogger");
    const bool auditWriting = audit->isInfoEnabled();
    const log4cxx::LevelPtr auditLevel = audit->getEffectiveLevel();
    vor::setAllLogLevels(level);
    if (auditWriting && !audit->isInfoEnabled()) audit->setLevel(auditLevel);
}

int32_t LumAdminSetLogLevelCommand::resp(const ACE_CString& clientId) {
    LOG4CXX_DEBUG(lumAdminSetLogLevelCommandLogger(), "LumAdminSetLogLevelCommand::SetLogLevelResp()" << ": " << " Entered..."
                                                                             << " for clientId " << clientId.c_str());
    setDirectorLevels(m_loggerName, m_level);
    struct soap* context = newResponseContext();
    kelo__lumSetLogLevelResponse response{};
    sendResponse(context, clientId,
                 [&](struct soap* answer) { return soap_send_kelo__lumSetLogLevelResponse(answer, &response); });
    LOG4CXX_DEBUG(lumAdminSetLogLevelCommandLogger(), " Finished: for clientId " << clientId.c_str());
    return 0;
}

int32_t LumAdminSetLogLevelCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_SET_LOG_LEVEL_FAILED, {});
    return 0;
}
