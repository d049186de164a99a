#ifndef SERVERS_LUM_LUMAUTHENTICATECOMMAND_H
#define SERVERS_LUM_LUMAUTHENTICATECOMMAND_H

#include "servers/lum/admin/commands/LumAdminCommand.h"

// kelo:lumAuthenticate: the caller's credential is checked (the base's
// authenticate) and nothing else happens; the serving dispatch writes the
// empty answer and the worker writes the audit record.
class LumAuthenticateCommand : public LumAdminCommand {
public:
    LumAuthenticateCommand(struct soap* context, const AdminManagers& managers);

    int32_t execute(const ACE_CString&) override { return 0; }
    int32_t resp(const ACE_CString&) override { return 0; }
    int32_t checkPermission() override { return 0; }
    // 25314 / 25315 with the user and "-".
    int32_t audit() override;
    // 25283 with the user name.
    int32_t getCmdFailedString(ACE_CString& text) override;
};

#endif
