#ifndef SERVERS_LUM_LUMADMINUNREGAPPCOMMAND_H
#define SERVERS_LUM_LUMADMINUNREGAPPCOMMAND_H

#include "servers/lum/admin/commands/AdminAppControlCommand.h"

// kelo:lumUnregisterApp: locks the application, has its session manager
// disable it, then releases its handle and deletes its profile (and its
// history unless saveHist).
class LumAdminUnregAppCommand : public AdminAppControlCommand {
public:
    LumAdminUnregAppCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                            bool saveHist);

    // The registered application's consumer, kind 5.
    int32_t checkPermission() override;
    int32_t execute(const ACE_CString& clientId) override;
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;

private:
    bool m_saveHist;
    Ref<IApplication> m_application;
};

#endif
