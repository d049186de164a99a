#ifndef SDK_BASE_ATTACHSESSION_H
#define SDK_BASE_ATTACHSESSION_H

#include "ConnectionAction.h"

#include <cstdint>
#include <string>

namespace kelo {

class BaseConnection;

// Attaches the connection to an existing session: sends
// IVorAPI2ORKConnection::attachSession with its context, the session id and
// "submissionUser" with the connection's user. Created while the connection
// is suspended it sends nothing and stays held (state 6). sessionAttached
// keeps the manager-side instance name; attachSessionFailed fails it with
// the manager's error. Its wait is the API call time-out.
class AttachSession : public ConnectionAction {
public:
    AttachSession(BaseConnection* connection, uint32_t sessionId, IPhysicalConnection* physicalConnection);

    void execute() override;
    void sessionAttached(corvCDRMarshal::Owned<ACE_CString> contextID, const ACE_CString& sessionReceiverName) override;
    void attachSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;

    std::string getRemoteInstaceId();

private:
    const uint32_t sessionId_;
    const std::string submissionUser_;
    const bool heldBack_;
    std::string instanceName_;
};

}  // namespace kelo

#endif
