#ifndef SERVERS_LUM_LUMADMINDISABLEAPPCOMMAND_H
#define SERVERS_LUM_LUMADMINDISABLEAPPCOMMAND_H

#include "servers/lum/admin/commands/AdminAppControlCommand.h"

#include <map>
#include <vector>

// kelo:lumDisableApp: disables the named application or, without a name,
// every enabled application of the consumers the caller may act on. Each
// one is locked, its session manager told to disable it (or, keeping the
// workload, to shut it down), and once they answered the registry switches
// the status.
class LumAdminDisableAppCommand : public AdminAppControlCommand {
public:
    LumAdminDisableAppCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                              bool saveWorkload);

    // The named application's consumer, or every permitted consumer (33014
    // when there is none), kind 3.
    int32_t checkPermission() override;
    int32_t execute(const ACE_CString& clientId) override;
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    // One record per selected application for an unnamed request.
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;

private:
    bool m_saveWorkload;
    bool m_check = true;
    std::vector<ACE_CString> m_consumers;
    std::map<ACE_CString, Ref<IApplication>> m_selection;
};

#endif
