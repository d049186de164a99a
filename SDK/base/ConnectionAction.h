#ifndef SDK_BASE_CONNECTIONACTION_H
#define SDK_BASE_CONNECTIONACTION_H

#include "BaseAction.h"
#include "IVorAPI2ORKConnection.h"
#include "IVorORK2APIConnection.h"

#include <string>

namespace kelo {

// The common part of the actions that a connection runs with its session
// manager: the sender of IVorAPI2ORKConnection on the connection's proxy,
// and the receiving side of IVorORK2APIConnection to which the connection
// routes the manager's answers. An answer an action does not expect is
// dropped; the action that expects one overrides it.
class ConnectionAction : public BaseAction,
                         public IVorAPI2ORKConnectionClient,
                         public IVorORK2APIConnection::CallCompletionImp {
public:
    void initFinished() override {}
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString>, uint32_t, const ACE_CString&, AttributeList&) override {}
    void createSessionFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void sessionAttached(corvCDRMarshal::Owned<ACE_CString>, const ACE_CString&) override {}
    void attachSessionFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void getSessionsResult(corvCDRMarshal::Owned<SessionArray>) override {}
    void getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void suspend() override {}
    void resume() override {}
    void closeReturn() override {}

    // The send of the request ended: a sent action moves on from executing;
    // a failed send fails a fail-fast action.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    // Sends through the proxy (counted while the action holds it).
    ConnectionAction(const std::string& name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                     const std::string& context);
    ~ConnectionAction() override = default;
    void releaseMessagingReference() override;
    void bindSender(tranzo::Proxy* proxy) override;
    // Executing, then the sender's result: a failure fails a fail-fast action.
    void sent(int result);
};

}  // namespace kelo

#endif
