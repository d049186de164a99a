#ifndef SERVERS_LUM_LUMADMINENABLEAPPCOMMAND_H
#define SERVERS_LUM_LUMADMINENABLEAPPCOMMAND_H

#include "servers/lum/admin/commands/AdminAppControlCommand.h"

// kelo:lumEnableApp: the registry enables the application (and registers
// its consumer); a profile asking for a pre-started session manager has it
// requested at once. No application lock, no session manager asked.
class LumAdminEnableAppCommand : public AdminAppControlCommand {
public:
    LumAdminEnableAppCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName);

    // 25238 without a name; the registered application's consumer, kind 2.
    int32_t checkPermission() override;
    int32_t execute(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;
};

#endif
