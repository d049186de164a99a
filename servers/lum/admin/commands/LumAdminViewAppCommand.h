#ifndef SERVERS_LUM_LUMADMINVIEWAPPCOMMAND_H
#define SERVERS_LUM_LUMADMINVIEWAPPCOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <cstdint>
#include <utility>
#include <vector>

// kelo:lumViewApp: the registered applications the caller may see, by name,
// consumer and state; with detail on one named application, the live
// figures its session manager reports (asked once, answered through
// onOkResp). Writes no audit record.
class LumAdminViewAppCommand : public LumAdminCommand {
public:
    static const int APP_INFO_COUNT = 10;

    LumAdminViewAppCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                           const ACE_CString& consumerId, const ACE_CString& filter, bool detail);

    // Kind 6 on the given consumer, else on the named application's;
    // neither given: the consumers on which the caller holds such a role.
    int32_t checkPermission() override;
    // With detail on a name: the application's state checks (25003, 25233,
    // 25234, 25255) or, unconnected without a kept workload, zero figures.
    // A name outside the given consumer is 25003, before any manager is
    // asked. The figures start at zero.
    int32_t execute(const ACE_CString& clientId) override;
    // getAppInfo to the named application's session manager when asked for.
    int32_t callOrk(const ACE_CString& clientId) override;
    // The ten figures and the (host, pid) pairs of the manager's answer.
    int32_t onOkResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                     const void* answer) override;
    // One AppAttribute per application of the registry query.
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

    const ACE_CString& appName() const { return m_appName; }
    const ACE_CString& filter() const { return m_filter; }
    const std::vector<ACE_CString>& consumers() const { return m_consumers; }
    // True when the consumer list is the caller's permitted consumers (an
    // empty one then means the caller may see no application).
    bool consumersFromRoles() const { return m_consumersFromRoles; }

    // The pairs as "<first>|<second>;", the last pair first.
    static ACE_CString hostPidText(const std::vector<std::pair<ACE_CString, ACE_CString>>& pairs);
    // The host of a manager's messaging URL: its address up to the last ":".
    static ACE_CString hostOfUrl(const ACE_CString& url);

private:
    ACE_CString m_filter;
    std::vector<ACE_CString> m_consumers;
    bool m_consumersFromRoles = false;
    bool m_detail;
    bool m_askOrk = false;
    // Open, closed, suspended and aborted sessions; running, pending, done
    // and failed tasks; the last session abort and task error times.
    uint32_t m_appInfo[APP_INFO_COUNT] = {};
    std::vector<std::pair<ACE_CString, ACE_CString>> m_hostPidPairs;
    // What the last task error said, when the session manager knows.
    ACE_CString m_lastErrorText;
};

#endif
