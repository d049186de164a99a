#include "servers/lum/admin/commands/LumAdminSessionCommands.h"

#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"

LumAdminModSessionCommand::LumAdminModSessionCommand(struct soap* context, const AdminManagers& managers,
                                                     const ACE_CString& appName, uint32_t sessionId,
                                                     const ACE_CString& filter, const ACE_CString& modStr)
    : AdminSessionControlCommand(context, managers, appName, sessionId, "", filter), m_modStr(modStr) {}

int32_t LumAdminModSessionCommand::callOrk(const ACE_CString& clientId) {
    return sendControl(clientId, [&](IOrkConnection& connection, const ACE_CString& query) {
        return connection.modSession(m_userName, nullptr, clientId, m_appName, m_sessionId, query, m_modStr);
    });
}

int32_t LumAdminModSessionCommand::resp(const ACE_CString& clientId) {
    return sendEmptyResponse<kelo__lumModSessionResponse>(clientId, soap_send_kelo__lumModSessionResponse);
}

int32_t LumAdminModSessionCommand::getCmdFailedString(ACE_CString& text) {
    text = failedText(lum::MSG_MOD_SESSION_FAILED, lum::MSG_MOD_SESSIONS_FAILED);
    return 0;
}

int32_t LumAdminTerminateSessionCommand::callOrk(const ACE_CString& clientId) {
    return sendControl(clientId, [&](IOrkConnection& connection, const ACE_CString& query) {
        m_comment = reasonText(lum::MSG_REASON_TERMINATE_SESSION);
        return connection.terminateSession(m_userName, nullptr, clientId, m_appName, m_sessionId, query, m_comment);
    });
}

int32_t LumAdminTerminateSessionCommand::resp(const ACE_CString& clientId) {
    return sendEmptyResponse<kelo__lumTerminateSessionResponse>(clientId,
                                                                soap_send_kelo__lumTerminateSessionResponse);
}

int32_t LumAdminTerminateSessionCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_TERMINATE_SESSION, lum::MSG_AUDIT_TERMINATE_SESSION_FAILED, auditTarget());
    return 0;
}

int32_t LumAdminTerminateSessionCommand::getCmdFailedString(ACE_CString& text) {
    text = failedText(lum::MSG_TERMINATE_SESSION_FAILED, lum::MSG_TERMINATE_SESSIONS_FAILED);
    return 0;
}

int32_t LumAdminStopSessionCommand::callOrk(const ACE_CString& clientId) {
    return sendControl(clientId, [&](IOrkConnection& connection, const ACE_CString& query) {
        m_comment = reasonText(lum::MSG_REASON_STOP_SESSION);
        return connection.stopSession(m_userName, nullptr, clientId, m_appName, m_sessionId, query, m_comment);
    });
}

int32_t LumAdminStopSessionCommand::resp(const ACE_CString& clientId) {
    return sendEmptyResponse<kelo__lumStopSessionResponse>(clientId, soap_send_kelo__lumStopSessionResponse);
}

int32_t LumAdminStopSessionCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_STOP_SESSION, lum::MSG_AUDIT_STOP_SESSION_FAILED, auditTarget());
    return 0;
}

int32_t LumAdminStopSessionCommand::getCmdFailedString(ACE_CString& text) {
    text = failedText(lum::MSG_STOP_SESSION_FAILED, lum::MSG_STOP_SESSIONS_FAILED);
    return 0;
}

int32_t LumAdminResumeSessionCommand::callOrk(const ACE_CString& clientId) {
    return sendControl(clientId, [&](IOrkConnection& connection, const ACE_CString& query) {
        m_comment = reasonText(lum::MSG_REASON_RESUME_SESSION);
        return connection.resumeSession(m_userName, nullptr, clientId, m_appName, m_sessionId, query, m_comment);
    });
}

int32_t LumAdminResumeSessionCommand::resp(const ACE_CString& clientId) {
    return sendEmptyResponse<kelo__lumResumeSessionResponse>(clientId, soap_send_kelo__lumResumeSessionResponse);
}

int32_t LumAdminResumeSessionCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_RESUME_SESSION, lum::MSG_AUDIT_RESUME_SESSION_FAILED, auditTarget());
    return 0;
}

int32_t LumAdminResumeSessionCommand::getCmdFailedString(ACE_CString& text) {
    text = failedText(lum::MSG_RESUME_SESSION_FAILED, lum::MSG_RESUME_SESSIONS_FAILED);
    return 0;
}
