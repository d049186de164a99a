#ifndef SDK_BASE_ATTACHSESSION_H
#define SDK_BASE_ATTACHSESSION_H

#include "SDK/base/actions/ConnectionAction.h"

#include <cstdint>
#include <string>

namespace kelo {

class ISessionConnection;

// Attaches the connection to an existing session: sends
// IVorAPI2ORKConnection::attachSession with its context, the session id and
// exactly one attribute, "submissionUser" with the connection's user.
// Created while the connection is suspended, or refused with message id
// 31012 (system resources short), it stays Suspended until resume sends
// again. sessionAttached keeps the session's remote instance id and
// completes; any other refusal fails it with the manager's error. Its wait
// is the API call time-out.
class AttachSession : public ConnectionAction {
public:
    AttachSession(ISessionConnection* connection, uint32_t sessionId, IPhysicalConnection* physicalConnection);

    void execute() override;
    void sessionAttached(corvCDRMarshal::Owned<ACE_CString> contextID, const ACE_CString& sessionReceiverName) override;
    void attachSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void suspend() override;
    void resume() override;

    // Empty before the answer.
    std::string getRemoteInstaceId();
    bool getIsSuspended();
    void setIsSuspended(bool suspended);

protected:
    void answerNotExpected(const char* callback) override;

private:
    // The answers are routed by the context; another one is only reported.
    void checkContext(const ACE_CString* contextID, const char* method);

    const uint32_t sessionId_;
    const std::string submissionUser_;
    bool suspended_ = false;
    std::string remoteInstanceId_;
};

}  // namespace kelo

#endif
