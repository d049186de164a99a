#ifndef SDK_BASE_CREATESESSION_H
#define SDK_BASE_CREATESESSION_H

#include "SDK/base/actions/ConnectionAction.h"
#include "SDK/base/public/INamedAttributes.h"

#include <cstdint>
#include <string>

namespace kelo {

class ISessionConnection;
class IActionSession;

// Asks the session manager for a new session: sends
// IVorAPI2ORKConnection::createSession with its context and the session's
// record (name, type, whether results are pushed: flags with 0x8, or 0x4
// with 0x100; the session's own common data, not copied; "submissionUser"
// with the connection's user, then the named attributes). While the
// connection is suspended, or after the manager refused for lack of
// resources (31013), it sends nothing and stays suspended (state 6) until
// resume sends it again under the same context. sessionCreated keeps the
// id, the manager-side instance name, validity and whether the answer's
// attributes say "recoverable" exactly "true". Its wait is the API call
// time-out.
class CreateSession : public ConnectionAction {
public:
    // The session (initialised, with its common data and its connection),
    // the connection's proxy, the physical connection and the attribute set
    // (may be empty) must be given; a missing one fails with 0x86004E99.
    CreateSession(IActionSession* session, IPhysicalConnection* connection, INamedAttributes* attributes);

    void execute() override;
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                        const ACE_CString& sessionReceiverName, AttributeList& attributes) override;
    void createSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    // The connection's suspend and resume: resume sends a suspended request again.
    void suspend() override;
    void resume() override;

    // Each under the action's lock.
    std::string getRemoteInstaceId();
    void setRemoteInstaceId(const std::string& id);
    bool getIsValid();
    void setIsValid(bool valid);
    uint32_t getSessionID();
    void setSessionID(uint32_t id);
    bool getIsSessionRecoverable();
    bool getIsSuspended();
    void setIsSuspended(bool suspended);
    // Lets the session go.
    void releaseSessionReference();

    // The result-delivery flag of the record for the session's flags.
    static bool resultsPushed(uint32_t flags) { return (flags & 0x8) != 0 || ((flags & 0x4) != 0 && (flags & 0x100) != 0); }

protected:
    ~CreateSession() override;
    // Answers of the connection's interface that are not its own fail it
    // with 0x86004E72, some naming the answer and the action.
    void answerNotExpected(const char* callback) override;

private:
    // The session and its connection are present.
    CreateSession(IActionSession* session, ISessionConnection* connection, IPhysicalConnection* physicalConnection,
                  INamedAttributes* attributes);
    // The recoverable flag from the answer's attributes.
    void digestAttributes(const AttributeList& attributes);

    bool isSuspended_;
    InterfaceSmartPtr<IActionSession> session_;
    InterfaceSmartPtr<INamedAttributes> attributes_;
    const std::string submissionUser_;
    bool isRecoverable_ = false;
    std::string remoteInstanceId_;
    bool isValid_ = false;
    uint32_t sessionId_ = 0;
};

}  // namespace kelo

#endif
