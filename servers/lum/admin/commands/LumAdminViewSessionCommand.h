#ifndef SERVERS_LUM_LUMADMINVIEWSESSIONCOMMAND_H
#define SERVERS_LUM_LUMADMINVIEWSESSIONCOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <cstdint>

// kelo:lumViewSession: the sessions of one application, live ones from its
// session manager and finished ones from its session history, joined and
// converted to the caller's schema version. A caller that may not see
// every user's sessions sees only its own. Writes no audit record.
class LumAdminViewSessionCommand : public LumAdminCommand {
public:
    static const int32_t DEFAULT_MAX_COUNT = 2000;

    LumAdminViewSessionCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                               uint32_t sessionId, const ACE_CString& filter, int32_t maxCap);

    // A filter that does not compile is refused (0x8d00ea69); kind 9 on the
    // application's consumer, with the owner the filter compares userName
    // with.
    int32_t checkPermission() override;
    // 25238 without a name; composes the query; the application's state
    // checks unless the filter asks for finished sessions only (a disabled
    // application's finished sessions stay viewable).
    int32_t execute(const ACE_CString& clientId) override;
    // getSessionInfo to the session manager when it is connected and the
    // filter does not ask for finished sessions only.
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t onOkResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                     const void* answer) override;
    // "No such session" (32009) is no failure: the history decides.
    int32_t onFailResp(const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error) override;
    // Adds what the history holds up to the maximum count (25274 for a named
    // session found nowhere), converts and sends the records.
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

    // The filter words, tested on the lower-cased filter: open or suspended
    // sessions only, and closed or aborted sessions only.
    static bool isActiveOnly(const ACE_CString& filter);
    static bool isHistoryOnly(const ACE_CString& filter);

private:
    uint32_t m_sessionId;
    ACE_CString m_filter;
    int32_t m_maxCount;
    ACE_CString m_query;
    bool m_activeOnly = false;
    bool m_historyOnly = false;
    int32_t m_orkCount = 0;
    ACE_CString m_orkQueryResult;
    Ref<IApplication> m_application;
};

#endif
