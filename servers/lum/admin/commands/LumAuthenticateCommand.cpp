#include "servers/lum/admin/commands/LumAuthenticateCommand.h"

#include "servers/lum/support/LumErrors.h"
#include "resource/ResLog.h"

LumAuthenticateCommand::LumAuthenticateCommand(struct soap* context, const AdminManagers& managers)
    : LumAdminCommand(context, managers, "") {}

int32_t LumAuthenticateCommand::audit() {
    writeAuditRecord(lum::MSG_AUDIT_AUTHENTICATE, lum::MSG_AUDIT_AUTHENTICATE_FAILED, "-");
    return 0;
}

int32_t LumAuthenticateCommand::getCmdFailedString(ACE_CString& text) {
    text = resmngr::catalogueText(lum::MSG_AUTHENTICATE_FAILED, {m_userName});
    return 0;
}
