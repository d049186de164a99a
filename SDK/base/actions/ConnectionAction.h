#ifndef SDK_BASE_CONNECTIONACTION_H
#define SDK_BASE_CONNECTIONACTION_H

#include "SDK/base/actions/BaseAction.h"
#include "interfaces/client/IVorAPI2ORKConnection.h"
#include "interfaces/client/IVorORK2APIConnection.h"

#include <string>

namespace kelo {

// The common part of the actions that a connection runs with its session
// manager: the sender of IVorAPI2ORKConnection on the connection's proxy,
// and the receiving side of IVorORK2APIConnection to which the connection
// routes the manager's answers. An answer an action does not handle goes to
// answerNotExpected with its name; suspend and resume go to the framework's
// defaults.
class ConnectionAction : public BaseAction,
                         public IVorAPI2ORKConnectionClient,
                         public IVorORK2APIConnection::CallCompletionImp {
public:
    void initFinished() override { answerNotExpected("initFinished"); }
    void sessionCreated(corvCDRMarshal::Owned<ACE_CString>, uint32_t, const ACE_CString&, AttributeList&) override {
        answerNotExpected("sessionCreated");
    }
    void createSessionFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {
        answerNotExpected("createSessionFailed");
    }
    void sessionAttached(corvCDRMarshal::Owned<ACE_CString>, const ACE_CString&) override {
        answerNotExpected("sessionAttached");
    }
    void attachSessionFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {
        answerNotExpected("attachSessionFailed");
    }
    void getSessionsResult(corvCDRMarshal::Owned<SessionArray>) override { answerNotExpected("getSessionsResult"); }
    void getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo>) override { answerNotExpected("getSessionsFailed"); }
    void suspend() override { BaseAction::suspend(); }
    void resume() override { BaseAction::resume(); }
    void closeReturn() override { answerNotExpected("closeReturn"); }

    // The send of the request ended: a sent action moves on from executing;
    // a failed send fails a fail-fast action.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    // Sends through the proxy (counted while the action holds it).
    ConnectionAction(const char* name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                     const std::string& context);
    ~ConnectionAction() override = default;
    // The typed sender's and the receiving side's references.
    void releaseMessagingReference() override;
    void bindSender(tranzo::Proxy* proxy) override;
    // Executing, then the sender's result (requestSent).
    void sent(int result) { requestSent(result); }
};

}  // namespace kelo

#endif
