#ifndef SERVERS_LUM_ADMINSESSIONCONTROLCOMMAND_H
#define SERVERS_LUM_ADMINSESSIONCONTROLCOMMAND_H

#include "servers/lum/contracts/IOrkConnection.h"
#include "servers/lum/admin/commands/LumAdminCommand.h"

#include <cstdint>
#include <functional>

// The base of the commands that act on an application's sessions through
// its session manager (modify, terminate, stop, resume): the request's
// session id (0: every session the filter selects), comment and filter, the
// permission check (kind 10 on the application's consumer) and the state
// checks of execute. The commands send one control request and answer
// when the session manager has.
class AdminSessionControlCommand : public LumAdminCommand {
public:
    AdminSessionControlCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName,
                               uint32_t sessionId, const ACE_CString& comment, const ACE_CString& filter);

    // A filter that does not compile on its own is refused (0x8d00ea69);
    // then the application's consumer (25003 when it is not registered)
    // and kind 10.
    int32_t checkPermission() override;
    // 25238 without a name; records 25003, 25233, 25234 or 25255 (whatever
    // the handle's save-workload flag says). 0.
    int32_t execute(const ACE_CString& clientId) override;

protected:
    // Sends one control request over the connection.
    typedef std::function<int32_t(IOrkConnection& connection, const ACE_CString& query)> ControlSender;

    // The common callOrk: nothing once an error is recorded; the application
    // and its live connection (25003, 25255), the session query, the
    // request, and the manager's id on the pending list. A failure is logged
    // and recorded (onFailResp).
    int32_t sendControl(const ACE_CString& clientId, const ControlSender& send);
    // The catalogue text of the reason message with the user and the
    // comment; empty when the catalogue has none.
    ACE_CString reasonText(int32_t messageId) const;
    // "<app>:<id>" of the fault prefix and the audit record; "<app>:all" in
    // the audit record when the request names no session.
    ACE_CString target() const;
    ACE_CString auditTarget() const;
    // The fault prefix: the one-session message with the target, else the
    // application message with the name.
    ACE_CString failedText(int32_t sessionMessage, int32_t applicationMessage) const;
    // The empty answer element through the operation's sender.
    template <class Response, class Send>
    int32_t sendEmptyResponse(const ACE_CString& clientId, Send send) {
        struct soap* context = newResponseContext();
        Response response{};
        sendResponse(context, clientId, [&](struct soap* answer) { return send(answer, &response); });
        return 0;
    }

    ACE_CString m_comment;
    ACE_CString m_filter;
    uint32_t m_sessionId;
};

#endif
