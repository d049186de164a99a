#include "servers/lum/admin/commands/AdminSessionControlCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/contracts/IOrk.h"
#include "base/KeloI18n.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/admin/commands/LumSessionQuery.h"
#include "resource/ResLog.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <memory>
#include <string>

namespace {
VOR_LOGGER(adminSessionControlCommandLogger, "lum.adminManager.LumAdminSessionControlCommand")

const int32_t KIND_CONTROL_SESSION = 10;
}  // namespace

AdminSessionControlCommand::AdminSessionControlCommand(struct soap* context, const AdminManagers& managers,
                                                       const ACE_CString& appName, uint32_t sessionId,
                                                       const ACE_CString& comment, const ACE_CString& filter)
    : LumAdminCommand(context, managers, appName), m_comment(comment), m_filter(filter), m_sessionId(sessionId) {}

int32_t AdminSessionControlCommand::checkPermission() {
    return VOR_GUARDED([&]() -> int32_t {
        lumadmin::checkFilterCompiles(m_filter);
        ACE_CString consumerId;
        getConsumerId(consumerId, m_appName, "");
        return checkUserPermission(consumerId, KIND_CONTROL_SESSION);
    });
}

int32_t AdminSessionControlCommand::execute(const ACE_CString&) {
    return executeControl("AdminSessionControlCommand::execute()", adminSessionControlCommandLogger());
}

int32_t AdminSessionControlCommand::sendControl(const ACE_CString& clientId, const ControlSender& send) {
    if (hasError()) return 0;
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IOrkConnection> connection = orkConnectionOf(m_appName, orkId);
        if (!connection) vor::throwError(lum::ORK_REQUEST_TIMED_OUT, "", VOR_LOCATION);
        const ACE_CString query = lumadmin::sessionQuery(m_appName, "", m_sessionId, m_filter);
        const int32_t sent = send(*connection, query);
        if (sent < 0) vor::rethrowError(vor::takeLastError());
        // Waiting only for a request that went out: a dropped one fails now
        // rather than at the request deadline.
        if (sent == IOrkConnection::NOT_SENT) vor::throwError(lum::ORK_REQUEST_TIMED_OUT, "", VOR_LOCATION);
        addPending(orkId);
        return 0;
    });
    if (result >= 0) return 0;
    return failOrkCall(clientId, orkId, adminSessionControlCommandLogger());
}

ACE_CString AdminSessionControlCommand::reasonText(int32_t messageId) const {
    // A failed lookup leaves its own error behind; the thread's is put back.
    IVorErrorInfo* kept = vor::takeLastError();
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, vor::ArgList{m_userName, m_comment}, text) != 0) text = "";
    delete vor::takeLastError();
    vor::setLastError(kept);
    return text;
}

ACE_CString AdminSessionControlCommand::target() const {
    return m_appName + ":" + std::to_string(m_sessionId).c_str();
}

ACE_CString AdminSessionControlCommand::auditTarget() const {
    return m_sessionId == 0 ? m_appName + ":all" : target();
}

ACE_CString AdminSessionControlCommand::failedText(int32_t sessionMessage, int32_t applicationMessage) const {
    if (m_sessionId != 0) return resmngr::catalogueText(sessionMessage, {target()});
    return resmngr::catalogueText(applicationMessage, {m_appName});
}
