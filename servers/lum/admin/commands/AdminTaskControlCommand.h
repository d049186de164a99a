#ifndef SERVERS_LUM_ADMINTASKCONTROLCOMMAND_H
#define SERVERS_LUM_ADMINTASKCONTROLCOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <cstdint>
#include <vector>

struct kelo__TaskIDVector;

// The base of the commands that act on tasks of one application's session
// through its session manager: the request's session id, task ids (in
// request order), comment and filter, the permission check (kind 12 on the
// application's consumer) and the checks of execute.
class AdminTaskControlCommand : public LumAdminCommand {
public:
    AdminTaskControlCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                            uint32_t sessionId, const struct kelo__TaskIDVector* taskIds, const ACE_CString& comment,
                            const ACE_CString& filter);

    // The application's consumer (25003 when it is not registered), then
    // the security manager's check of kind 12.
    int32_t checkPermission() override;
    // 25238 without a name; records 25003, 25233, 25234 or 25255. 0.
    int32_t execute(const ACE_CString& clientId) override;

protected:
    // Appends the request's task ids; an absent list or one without an
    // array adds none.
    void copyAppList(const struct kelo__TaskIDVector* taskIds);

    ACE_CString m_comment;
    ACE_CString m_filter;
    uint32_t m_sessionId;
    std::vector<uint32_t> m_taskIds;
};

#endif
