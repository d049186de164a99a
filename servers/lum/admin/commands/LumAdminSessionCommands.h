#ifndef SERVERS_LUM_LUMADMINSESSIONCOMMANDS_H
#define SERVERS_LUM_LUMADMINSESSIONCOMMANDS_H

#include "servers/lum/admin/commands/AdminSessionControlCommand.h"

// The four session controls: each sends its one request to the
// application's session manager and answers with an empty element once
// the manager has. Terminate, stop and resume send a reason text made of
// the user and the comment and write an audit record; modify sends its
// modification text and writes none.

class LumAdminModSessionCommand : public AdminSessionControlCommand {
public:
    LumAdminModSessionCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                              uint32_t sessionId, const ACE_CString& filter, const ACE_CString& modStr);
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t getCmdFailedString(ACE_CString& text) override;

private:
    ACE_CString m_modStr;
};

class LumAdminTerminateSessionCommand : public AdminSessionControlCommand {
public:
    using AdminSessionControlCommand::AdminSessionControlCommand;
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;
};

class LumAdminStopSessionCommand : public AdminSessionControlCommand {
public:
    using AdminSessionControlCommand::AdminSessionControlCommand;
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;
};

class LumAdminResumeSessionCommand : public AdminSessionControlCommand {
public:
    using AdminSessionControlCommand::AdminSessionControlCommand;
    int32_t callOrk(const ACE_CString& clientId) override;
    int32_t resp(const ACE_CString& clientId) override;
    int32_t audit() override;
    int32_t getCmdFailedString(ACE_CString& text) override;
};

#endif
