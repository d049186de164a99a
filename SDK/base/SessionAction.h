#ifndef SDK_BASE_SESSIONACTION_H
#define SDK_BASE_SESSIONACTION_H

#include "BaseAction.h"
#include "IVorAPI2ORKSession.h"
#include "IVorORK2APISession.h"

#include <string>

namespace kelo {

class BaseSession;

// The common part of the actions that a session runs with its session
// manager: the sender of IVorAPI2ORKSession on the session's proxy, and the
// receiving side of IVorORK2APISession to which the session routes the
// manager's answers. An answer an action does not expect is dropped; the
// action that expects one overrides it.
class SessionAction : public BaseAction,
                      public IVorAPI2ORKSessionClient,
                      public IVorORK2APISession::CallCompletionImp {
public:
    void initFinished() override {}
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString>, uint32_t) override {}
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString>, uint32_t) override {}
    void returnTaskResult(corvCDRMarshal::Owned<ACE_CString>, uint32_t, uint32_t,
                          corvCDRMarshal::Owned<TaskOutput>) override {}
    void askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString>) override {}
    void taskResult(corvCDRMarshal::Owned<TaskOutput>) override {}
    void terminate(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<IVorErrorInfo>) override {}
    void returnAttributes(AttributeList&) override {}
    void suspend() override {}
    void resume() override {}
    void closeReturn() override {}
    void updateResult(corvCDRMarshal::Owned<ACE_CString>, corvCDRMarshal::Owned<SessionUpdateResult>) override {}

    // The send of the request ended: a sent action moves on from executing;
    // a failed send fails a fail-fast action.
    void notify(tranzo::Call* call, int32_t error) override;

protected:
    // Sends through the session's proxy and names its physical connection.
    SessionAction(const std::string& name, BaseSession* session, const std::string& context);
    // Sends through the proxy given (may be null) on the physical connection given.
    SessionAction(const std::string& name, tranzo::Proxy* proxy, IPhysicalConnection* connection,
                  const std::string& context);
    ~SessionAction() override = default;
    void releaseMessagingReference() override;
    void bindSender(tranzo::Proxy* proxy) override;
    // Executing, then the sender's result: a failure fails a fail-fast action.
    void sent(int result);
};

}  // namespace kelo

#endif
