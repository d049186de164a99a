#ifndef SDK_BASE_CREATESESSION_H
#define SDK_BASE_CREATESESSION_H

#include "ConnectionAction.h"

#include <cstdint>
#include <string>
#include <vector>

class ACE_Message_Block;

namespace kelo {

class BaseSession;
class INamedAttributes;

// Asks the session manager for a new session: sends
// IVorAPI2ORKConnection::createSession with its context and the session's
// record (name, type, whether results are pushed: flags with 0x8, or 0x4
// with 0x100; the common data; "submissionUser" with the connection's user,
// then the named attributes). Created while the connection is suspended it
// sends nothing and stays held (state 6). sessionCreated keeps the id, the
// manager-side instance name, validity and whether the answer's attributes
// say "recoverable" "true"; createSessionFailed fails it with the manager's
// error. Its wait is the API call time-out.
class CreateSession : public ConnectionAction {
public:
    // Everything is read now: the session is initialised and has a connection.
    CreateSession(BaseSession* session, IPhysicalConnection* connection, INamedAttributes* attributes);

    void execute() override;
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                        const ACE_CString& sessionReceiverName, AttributeList& attributes) override;
    void createSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    uint32_t getSessionId();
    std::string getRemoteInstaceId();
    bool getIsValid();
    bool getIsSessionRecoverable();

protected:
    ~CreateSession() override;

private:
    const bool heldBack_;
    std::string name_;
    std::string type_;
    bool sendAsap_ = false;
    ACE_Message_Block* commonData_ = nullptr;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
    uint32_t sessionId_ = 0;
    std::string instanceName_;
    bool isValid_ = false;
    bool isRecoverable_ = false;
};

}  // namespace kelo

#endif
