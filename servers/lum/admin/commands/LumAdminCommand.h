#ifndef SERVERS_LUM_LUMADMINCOMMAND_H
#define SERVERS_LUM_LUMADMINCOMMAND_H

#include "servers/lum/admin/AdminManagers.h"
#include "servers/lum/admin/IAdminCommand.h"
#include "servers/lum/contracts/IApplication.h"
#include "servers/lum/contracts/IOrk.h"
#include "common/memory/VorData.h"
#include "servers/lum/admin/VorSoapHeader.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

struct soap;
struct SOAP_ENV__Header;
class SecurityAction;

// The base of every administration command: what the request carried (its
// connection, security header, schema version and namespace bindings), who
// sent it, the error the command holds, the session managers it waits for,
// the answer context over the request's connection and the audit record.
// Commands supply execute, resp, checkPermission and getCmdFailedString.
class LumAdminCommand : public IAdminCommand {
public:
    // Keeps the managers, takes the application name and reads the request
    // (readRequest; its result is not looked at here, the executor reads the
    // request again).
    LumAdminCommand(struct soap* context, const AdminManagers& managers, const ACE_CString& appName);
    ~LumAdminCommand() override;
    LumAdminCommand(const LumAdminCommand&) = delete;
    LumAdminCommand& operator=(const LumAdminCommand&) = delete;

    // Records the error (when given), then sends the fault
    // "<code>:<getCmdFailedString> : <error text>" on the context, or on an
    // answer context of its own when none is given. Returns 0.
    int32_t sendError(struct soap* context, IVorErrorInfo* error, bool deferred) override;
    // An error of message id 0 (an exception of unknown type) counts too.
    bool hasError() override { return m_errorCode != 0 || m_unknownError; }
    // Authenticates the request's security header through the security
    // manager; a refused caller without a user name is named by the peer's
    // "<port>@<address>".
    int32_t authenticate(ACE_CString& userName) override;
    bool removePending(const ACE_CString& orkId) override;
    bool hasPending() override;
    int32_t callOrk(const ACE_CString&) override { return 0; }
    int32_t onOkResp(const ACE_CString&, const ACE_CString&, int32_t, const void*) override { return 0; }
    // Records the failure's message id and catalogue text.
    int32_t onFailResp(const ACE_CString& clientId, const ACE_CString& orkId, const IVorErrorInfo* error) override;
    int32_t audit() override { return 0; }
    // The socket, the security header, the schema version (0xc80062de for a
    // namespace of none of the three versions) and the namespace bindings.
    int32_t readRequest(struct soap* context) override;

    // The catalogue text that says what failed, the prefix of fault texts.
    virtual int32_t getCmdFailedString(ACE_CString& text) = 0;
    // Converts answer records to the request's schema version.
    virtual int32_t convertResponse(ACE_CString& text);

protected:
    // The registry; raises 25013 when there is none.
    IConfig* registry() const;
    // The security manager handed in, else the process's own.
    ISecurity* security() const;
    IOrkManager* orkManager() const { return m_managers.orkManager; }

    void addPending(const ACE_CString& orkId);
    // The link to the session manager of the registered application (null
    // while none is connected) and that manager's id; raises 25003 for an
    // application that is not registered.
    Ref<IOrkConnection> orkConnectionOf(const ACE_CString& appName, ACE_CString& orkId);
    // A request to a session manager that could not be sent: the thread's
    // error is logged at WARN on the command's logger and fails the request.
    int32_t failOrkCall(const ACE_CString& clientId, const ACE_CString& orkId, const log4cxx::LoggerPtr& log);
    // Asks the application's session manager for its records with the
    // request send makes on the link (an IOrkConnection send result), after
    // noting the manager's record version. Without a manager or a link
    // nothing is asked and the history alone answers; a dropped request is
    // not waited for; a failed one fails the request as failOrkCall does.
    int32_t askOrkForRecords(IApplication& application, const ACE_CString& clientId,
                             const std::function<int32_t(IOrkConnection&)>& send);
    // A SOAP 1.1 answer context over the request's connection, with the
    // request's namespace bindings and a header record from m_header. The
    // caller releases it with releaseResponseContext.
    struct soap* newResponseContext();
    static void releaseResponseContext(struct soap* context);

    // Fills an empty consumer id from the profile text (validated first) or
    // from the registered application of that name. Raises 25022 / 25003.
    void getConsumerId(ACE_CString& consumerId, const ACE_CString& appName, const ACE_CString& profile);
    // Looks the application up and records (never raises) 25003, and with
    // ok set 25233, 25234, or 25255 when its session manager has no live
    // connection while its handle keeps the workload or mandatory is set;
    // without a connection otherwise ok becomes false.
    void checkApplication(const ACE_CString& appName, bool& ok, Ref<IApplication>& application, bool mandatory);
    // The execute of the session and task control commands: 25238 (raised)
    // without an application name; then checkApplication with mandatory
    // set, whose recorded error does not stop the request. 0.
    int32_t executeControl(const char* scope, const log4cxx::LoggerPtr& log);
    // The security manager's permission check for the command's user: its
    // result; with an owner, a role of exactly the required level is
    // narrowed to that owner. The SecurityAction form says only whether the
    // user is refused (true = not permitted).
    int32_t checkUserPermission(const ACE_CString& consumerId, int32_t actionKind);
    int32_t checkUserPermission(const ACE_CString& consumerId, int32_t actionKind, const ACE_CString& owner);
    bool checkUserPermission(const ACE_CString& consumerId, const SecurityAction& action);
    // Appends the consumers the user may act on for the kind; raises.
    void listUserConsumers(std::vector<ACE_CString>& consumers, int32_t actionKind);
    // The catalogue text of the message with the user and the text.
    ACE_CString formatUserText(int32_t messageId, const ACE_CString& text) const;

    // m_errorCode and m_errorText from a message id and its arguments, or
    // from an error object.
    void recordError(int32_t messageId, const vor::ArgList& arguments = vor::ArgList());
    void recordError(const IVorErrorInfo& error);
    // A failed registry step: the thread's last error recorded (WARN with the
    // scope), or "no detailed reason." when there is none.
    void recordLastError(const char* scope);
    // Sends the fault on the answer context and releases it; a failed send
    // is logged at DEBUG.
    void sendResponseFault(struct soap* context, const ACE_CString& clientId, const ACE_CString& faultText);
    // Gives the context a fault's security header: the security library's
    // answer alone, nothing the client sent.
    void putFaultHeader(struct soap* context);
    // Sends an answer with the operation's sender on the answer context and
    // releases it; a failed send is logged at DEBUG.
    template <class Send>
    void sendResponse(struct soap* context, const ACE_CString& clientId, Send&& send) {
        logSendResult(clientId, send(context));
        releaseResponseContext(context);
        m_replyHeader = nullptr;
    }
    // An answer with nothing in it but its element: the operation's record
    // with its defaults, sent as sendResponse sends.
    template <class Response>
    void sendEmptyResponse(struct soap* context, const ACE_CString& clientId,
                           void (*defaults)(struct soap*, Response*), int (*send)(struct soap*, const Response*)) {
        Response response;
        defaults(context, &response);
        sendResponse(context, clientId, [&](struct soap* answer) { return send(answer, &response); });
    }
    // A failed step of resp: the thread's last error recorded (recordLastError),
    // then the fault "<getCmdFailedString> : <error text>" sent on the context.
    void sendStepFault(struct soap* context, const ACE_CString& clientId, const char* scope);
    void logSendResult(const ACE_CString& clientId, int result);
    // One audit record (success or failure by hasError) naming the target.
    void writeAuditRecord(int32_t successId, int32_t failureId, const ACE_CString& target);
    // One audit record of that message with the user, the target and the text.
    void writeAuditRecordOf(int32_t messageId, const ACE_CString& target, const ACE_CString& text);

    const AdminManagers m_managers;
    uint32_t m_errorCode = 0;
    ACE_CString m_errorText;
    ACE_CString m_appName;
    ACE_CString m_userName;
    VorData m_token;
    struct soap* m_soap = nullptr;
    int32_t m_requestVersion = 0;
    int32_t m_recordsVersion = 0;
    int32_t m_messageType = 0;
    std::vector<ACE_CString> m_pendingIds;
    std::recursive_mutex m_pendingLock;
    int m_socket = -1;
    VorSoapHeader m_header;
    // What the security library answered the authentication ("" before it ran).
    std::string m_securityReply;
    struct SOAP_ENV__Header* m_replyHeader = nullptr;
    std::vector<std::pair<ACE_CString, ACE_CString>> m_namespaces;
    // The request's SOAP version (1 or 2), which the answer may follow.
    short m_requestSoapVersion = 1;
    // Set with an error whose message id is 0: m_errorCode alone would
    // report that failure as a success.
    bool m_unknownError = false;
};

// Puts a sender fault "<messageId>:<text>" on the context. Deferred: the
// connection poll is switched off and the caller's serve loop sends it (0).
// Otherwise it is sent at once: 0, or the runtime's error.
int sendFault(struct soap* context, uint32_t messageId, const ACE_CString& text, bool deferred);
// The request's schema version from its "kelo" binding: 3, 2 or 1 (the
// unversioned base); -1 with the URI found otherwise.
int getRequestSchemaVersion(struct soap* context, int32_t& version, ACE_CString& uri);

#endif
