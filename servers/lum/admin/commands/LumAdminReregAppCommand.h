#ifndef SERVERS_LUM_LUMADMINREREGAPPCOMMAND_H
#define SERVERS_LUM_LUMADMINREREGAPPCOMMAND_H

#include "servers/lum/admin/commands/AdminAppControlCommand.h"

#include <vector>

struct kelo__AppNameVector;

// kelo:lumReregisterApp: applies the stored profiles of the listed
// applications again. Each listed application is locked (under the
// registration lock), its running session manager told to disable it, its
// profile updated through the registry in list order (the first failure
// stops the list; those before it stay updated), and the enabled ones that
// start their manager without a client get one requested. Writes no audit
// record.
class LumAdminReregAppCommand : public AdminAppControlCommand {
public:
    LumAdminReregAppCommand(struct soap* context, const AdminManagers& managers,
                            const struct kelo__AppNameVector* names);
    // Gives back a registration lock still held.
    ~LumAdminReregAppCommand() override;

    // Kind 4 on each listed registered application's consumer.
    int32_t checkPermission() override;
    // Locks every listed registered application; 25002 for one already locked.
    int32_t execute(const ACE_CString& clientId) override;
    // Tells the running session managers to disable their applications.
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

private:
    void copyAppList(const struct kelo__AppNameVector* names);
    // Locks the registered application of that name (an unknown name is
    // skipped here: its update fails later). Negative when refused.
    int32_t getGlobalAppLock(const ACE_CString& name);

    std::vector<ACE_CString> m_appNames;
};

#endif
