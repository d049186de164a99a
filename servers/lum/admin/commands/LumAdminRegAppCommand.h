#ifndef SERVERS_LUM_LUMADMINREGAPPCOMMAND_H
#define SERVERS_LUM_LUMADMINREGAPPCOMMAND_H

#include "servers/lum/admin/commands/AdminAppControlCommand.h"

// kelo:lumRegisterApp: registers a new application from its profile, or,
// forced, replaces the profile of the registered application of that name
// after its session manager was told to disable it. Forced registrations
// are kept apart by the registration lock; the answer names the
// application, its state and orkPid 0 (new) or -1 (updated).
class LumAdminRegAppCommand : public AdminAppControlCommand {
public:
    LumAdminRegAppCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& profile, bool force);
    // Gives back a registration lock still held.
    ~LumAdminRegAppCommand() override;

    // The profile's consumer (the profile validated first), kind 4.
    int32_t checkPermission() override;
    int32_t execute(const ACE_CString& clientId) override;
    // Has the session manager of the locked application disable it.
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;

private:
    Ref<IApplication> m_application;
    ACE_CString m_profile;
    bool m_force;
    bool m_update = false;
    // The consumer the profile names (from checkPermission).
    ACE_CString m_consumerId;
};

#endif
