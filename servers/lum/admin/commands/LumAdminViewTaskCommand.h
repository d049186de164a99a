#ifndef SERVERS_LUM_LUMADMINVIEWTASKCOMMAND_H
#define SERVERS_LUM_LUMADMINVIEWTASKCOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <cstdint>

// kelo:lumViewTask: the tasks of an application, of one of its sessions, or
// one task. Live tasks come from the application's session manager, finished
// ones from its task history; the manager's records come first and the
// history fills up to the maximum count. Answered in the caller's schema
// version; writes no audit record.
class LumAdminViewTaskCommand : public LumAdminCommand {
public:
    static const int32_t DEFAULT_MAX_COUNT = 2000;

    LumAdminViewTaskCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                            uint32_t sessionId, uint32_t taskId, const ACE_CString& filter, int32_t maxCap);

    // A filter that does not compile is refused (0x8d00ea69); then kind 9 on
    // the application's consumer.
    int32_t checkPermission() override;
    // 25238 without a name; composes the query; the application's state
    // checks, where a disabled application's finished tasks stay viewable.
    int32_t execute(const ACE_CString& clientId) override;
    // The task query to the session manager when one is connected.
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t onOkResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                     const void* answer) override;
    // "No such session" (32009) and "no such task" (32035) are no failures:
    // the history decides.
    int32_t onFailResp(const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error) override;
    // Adds the history's records up to the maximum count (32035 for a named
    // task found nowhere), converts and sends them.
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

    // The filter words, tested on the lower-cased filter: "running" without
    // "canceled", "done" or "error" selects live tasks only; after the
    // manager's answer "pending" counts as well.
    static bool isLiveOnly(const ACE_CString& filter);
    static bool isPendingOnly(const ACE_CString& filter);
    int32_t maxCount() const { return m_maxCount; }

private:
    int32_t m_notFoundCode = 0;
    uint32_t m_sessionId;
    uint32_t m_taskId;
    ACE_CString m_filter;
    int32_t m_maxCount;
    Ref<IApplication> m_application;
    bool m_liveOnly = true;
    int32_t m_orkCount = 0;
    ACE_CString m_query;
    ACE_CString m_resultText;
};

#endif
