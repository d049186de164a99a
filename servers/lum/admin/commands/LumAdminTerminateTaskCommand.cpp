#include "servers/lum/admin/commands/LumAdminTerminateTaskCommand.h"

#include "common/logging/ErrorLog.h"
#include "servers/lum/contracts/IConfig.h"
#include "servers/lum/admin/LumAdminDispatch.h"
#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"
#include "messaging/wire/TaskRecords.h"
#include "interfaces/director/TaskTerminateResult.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <string>

namespace {
VOR_LOGGER(lumAdminTerminateTaskCommandLogger, "lum.adminManager.LumAdminTerminateTaskCommand")

ACE_CString escaped(const ACE_CString& text) {
    ACE_CString out;
    for (size_t i = 0; i < text.length(); ++i) {
        switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += text[i];
        }
    }
    return out;
}

ACE_CString withoutTrailingLineFeed(const ACE_CString& text) {
    if (text.length() > 0 && text[text.length() - 1] == '\n') return text.substr(0, text.length() - 1);
    return text;
}
}  // namespace

ACE_CString LumAdminTerminateTaskCommand::target() const {
    std::string tasks;
    for (uint32_t id : m_taskIds) tasks += (tasks.empty() ? "" : ",") + std::to_string(id);
    return m_appName + ":" + std::to_string(m_sessionId).c_str() + ":" + tasks.c_str();
}

ACE_CString LumAdminTerminateTaskCommand::target(uint32_t taskId) const {
    return m_appName + ":" + std::to_string(m_sessionId).c_str() + ":" + std::to_string(taskId).c_str();
}

int32_t LumAdminTerminateTaskCommand::callOrk(const ACE_CString& clientId) {
    ACE_CString orkId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<IApplication> application;
        if (registry()->getApplication(m_appName, application) < 0) vor::rethrowError(vor::takeLastError());
        if (!application) vor::throwError(lum::APPLICATION_NOT_FOUND, "", VOR_LOCATION, {m_appName});
        Ref<IOrk> ork = application->getOrk();
        if (!ork) return 0;
        ork->getOrkId(orkId);
        Ref<IOrkConnection> connection = ork->getOrkConnection();
        // Without a connection execute has recorded 25255.
        if (!connection) return 0;
        ACE_CString version;
        application->getProfileVersion(version);
        m_comment = formatUserText(lum::MSG_REASON_TERMINATE_TASK, m_comment);
        TaskIdList ids;
        ids.assign(m_taskIds.begin(), m_taskIds.end());
        const int32_t sent = connection->terminateTask(m_userName, nullptr, clientId, m_appName, m_sessionId, &ids,
                                                       m_filter, m_comment, version);
        if (sent < 0) vor::rethrowError(vor::takeLastError());
        if (sent != IOrkConnection::NOT_SENT) addPending(orkId);
        return 0;
    });
    if (result >= 0) return 0;
    failOrkCall(clientId, orkId, lumAdminTerminateTaskCommandLogger());
    return result;
}

ACE_CString LumAdminTerminateTaskCommand::resultText(const std::vector<Result>& results,
                                                     const std::function<ACE_CString(uint32_t)>& failedPrefix) {
    std::string text;
    text.reserve(500 * results.size());
    for (const Result& result : results) {
        ACE_CString line;
        if (!result.terminated) line = failedPrefix(result.taskId) + " : ";
        line += result.message;
        text += "<item>\n\t<taskTerminateResult>";
        text += escaped(line).c_str();
        text += "</taskTerminateResult>\n</item>";
    }
    return ACE_CString(text.c_str());
}

int32_t LumAdminTerminateTaskCommand::onOkResp(const ACE_CString& clientId, const ACE_CString&, int32_t count,
                                               const void* answer) {
    LOG4CXX_DEBUG(lumAdminTerminateTaskCommandLogger(), "LumAdminTerminateTaskCommand::onOkResp: read " << count << " from ORK for "
                                                                            << clientId.c_str());
    // The answer belongs to the messaging layer: the command keeps a copy for
    // its audit after the answer.
    const TaskTerminateResultVector* results = static_cast<const TaskTerminateResultVector*>(answer);
    m_taskTerminateResultList.reset();
    if (results) {
        m_taskTerminateResultList.reset(new std::vector<Result>());
        for (const TaskTerminateResult* one : *results)
            m_taskTerminateResultList->push_back({one->taskId, one->result != 0, one->message});
        LOG4CXX_DEBUG(lumAdminTerminateTaskCommandLogger(), "m_taskTerminateResultList.size()=" << m_taskTerminateResultList->size());
        m_resultText = resultText(*m_taskTerminateResultList, [&](uint32_t taskId) {
            return resmngr::catalogueText(lum::MSG_TERMINATE_TASK_FAILED, {target(taskId)});
        });
    }
    LOG4CXX_DEBUG(lumAdminTerminateTaskCommandLogger(), "LumAdminTerminateTaskCommand::onOkResp: Finished!");
    return 0;
}

int32_t LumAdminTerminateTaskCommand::resp(const ACE_CString& clientId) {
    LOG4CXX_DEBUG(lumAdminTerminateTaskCommandLogger(), "LumAdminTerminateTaskCommand::resp()" << ": " << " Entered:..." << " for clientId "
                                                                   << clientId.c_str());
    struct soap* context = newResponseContext();
    convertResponse(m_resultText);
    adminsoap::TextVectorResponse response{
        m_resultText.length() > 0 ? const_cast<char*>(m_resultText.c_str()) : nullptr};
    sendResponse(context, clientId,
                 [&](struct soap* answer) { return soap_send_kelo__lumTerminateTaskResponse(answer, &response); });
    LOG4CXX_DEBUG(lumAdminTerminateTaskCommandLogger(), " Finished: for clientId " << clientId.c_str());
    return 0;
}

int32_t LumAdminTerminateTaskCommand::audit() {
    if (hasError()) {
        writeAuditRecord(lum::MSG_AUDIT_TERMINATE_TASK, lum::MSG_AUDIT_TERMINATE_TASK_FAILED, target());
        return 0;
    }
    if (!m_taskTerminateResultList) return 0;
    for (const Result& result : *m_taskTerminateResultList) {
        // The per-task records: the failure form carries the manager's text.
        const ACE_CString text = result.terminated ? ACE_CString() : withoutTrailingLineFeed(result.message);
        writeAuditRecordOf(result.terminated ? lum::MSG_AUDIT_TERMINATE_TASK : lum::MSG_AUDIT_TERMINATE_TASK_FAILED,
                           target(result.taskId), text);
    }
    return 0;
}

int32_t LumAdminTerminateTaskCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_TERMINATE_TASK_FAILED, {target()});
    return 0;
}
