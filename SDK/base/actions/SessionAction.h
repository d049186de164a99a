#ifndef SDK_BASE_SESSIONACTION_H
#define SDK_BASE_SESSIONACTION_H

#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/contracts/IActionSession.h"
#include "interfaces/client/IVorAPI2ORKSession.h"
#include "interfaces/client/IVorORK2APISession.h"

#include <string>

namespace kelo {

// The common part of the actions that a session runs with its session
// manager: the sender of IVorAPI2ORKSession on the session's proxy, and the
// receiving side of IVorORK2APISession to which the session routes the
// manager's answers. An answer an action does not handle goes to
// answerNotExpected with its name; suspend and resume go to the framework's
// defaults.
class SessionAction : public BaseAction,
                      public IVorAPI2ORKSessionClient,
                      public IVorORK2APISession::CallCompletionImp {
public:
    void initFinished() override { answerNotExpected("initFinished"); }
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString>, uint32_t) override { answerNotExpected("taskSubmitted"); }
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {
        answerNotExpected("submitTaskFailed");
    }
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString>, uint32_t) override { answerNotExpected("taskPersisted"); }
    void returnTaskResult(corvCDRMarshal::Owned<ACE_CString>, uint32_t, uint32_t,
                          corvCDRMarshal::Owned<TaskOutput>) override {
        answerNotExpected("returnTaskResult");
    }
    void askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {
        answerNotExpected("askTaskResultsFailed");
    }
    void askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString>) override {
        answerNotExpected("askTaskResultsNotReady");
    }
    void taskResult(corvCDRMarshal::Owned<TaskOutput>) override { answerNotExpected("taskResult"); }
    void terminate(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {
        answerNotExpected("terminate");
    }
    void returnAttributes(AttributeList&) override { answerNotExpected("returnAttributes"); }
    void suspend() override { BaseAction::suspend(); }
    void resume() override { BaseAction::resume(); }
    void closeReturn() override { answerNotExpected("closeReturn"); }
    void updateResult(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<SessionUpdateResult>) override {
        answerNotExpected("updateResult");
    }

    // The send of the request ended: a sent action moves on from executing;
    // a failed send fails a fail-fast action at its next check.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    // Sends through the session's proxy and names its physical connection.
    SessionAction(const char* name, IActionSession* session, const std::string& context);
    // The same with the session's parts already read (partsOf).
    SessionAction(const char* name, const ActionSessionParts& parts, const std::string& context);
    // The session's parts in one look; none for a null session.
    static ActionSessionParts partsOf(IActionSession* session);
    // Sends through the proxy given (may be null) on the physical connection given.
    SessionAction(const char* name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                  const std::string& context);
    ~SessionAction() override = default;
    // The typed sender's and the receiving side's references.
    void releaseMessagingReference() override;
    void bindSender(tranzo::Proxy* proxy) override;
    // Executing, then the sender's result (requestSent).
    void sent(int result) { requestSent(result); }
    // taskPersisted and returnAttributes, which the closing and initialising
    // actions only trace: true (and traced) for those.
    bool onlyTraced(const char* callback);
};

}  // namespace kelo

#endif
