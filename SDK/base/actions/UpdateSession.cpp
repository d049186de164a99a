#include "SDK/base/actions/UpdateSession.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/contracts/IActionSession.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/SessionRefusal.h"

#include <ace/Message_Block.h>

#include <string>

namespace kelo {

namespace {
const char UPDATE_SESSION_UNIT[] = "UpdateSession";
}

UpdateSession::UpdateSession(IActionSession* session, uint32_t updateNumber)
    : SessionAction("UpdateSession", session, ""), session_(session), updateNumber_(updateNumber) {
    reportAssertion(session != nullptr, "session != KELO_NULL_PTR [UpdateSession]", UPDATE_SESSION_UNIT, __LINE__);
    if (session) suspended_ = session->getIsSuspended();
}

UpdateSession::~UpdateSession() {
    try {
        releaseSessionReference();
    } catch (...) {
    }
}

InterfaceSmartPtr<IActionSession> UpdateSession::session() {
    ObjectLock lock(objectLock(), UPDATE_SESSION_UNIT, __LINE__);
    return session_;
}

void UpdateSession::execute() {
    ApiTraceScope trace("UpdateSession::execute", actionLogger(), this);
    if (getIsSuspended()) {
        setState(ACTION_SUSPENDED);
        validateConnection();
        return;
    }
    InterfaceSmartPtr<IActionSession> owner = session();
    ACE_Message_Block* block = nullptr;
    const bool found = owner && owner->findUpdateData(updateNumber_, &block);
    // The session stores the block before it makes the action and drops it
    // only on the answer, so it is always there.
    reportAssertion(found, "UpdateSession::execute[the update's common data is kept by the session]", UPDATE_SESSION_UNIT, __LINE__);
    SessionUpdate update;
    update.commonData = block ? block : new ACE_Message_Block(size_t(0));
    setState(ACTION_EXECUTING);
    int result = 0;
    try {
        const ACE_CString context(getContext().c_str());
        result = IVorAPI2ORKSessionClient::update(&context, &update);
        LOG4CXX_DEBUG(actionLogger(), "Common data update <" << updateNumber_ << "> send attempted for session <"
                                                             << (owner ? owner->getSessionId() : 0)
                                                             << ">. Context ID: <" << context.c_str() << ">");
    } catch (...) {
        raise(KELO_E_CREATE_QUERY,
              "An Internal error occured during a call to UpdateSession::execute:IVorAPI2ORKSessionClient::update(...)",
              UPDATE_SESSION_UNIT, __LINE__);
    }
    setLastCommError(result);
    validateConnection();
}

void UpdateSession::updateResult(corvCDRMarshal::Owned<ACE_CString> contextID,
                                 corvCDRMarshal::Owned<SessionUpdateResult> result) {
    ApiTraceScope trace("UpdateSession::updateResult", actionLogger(), this);
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == getContext() [UpdateSession::updateResult]", UPDATE_SESSION_UNIT, __LINE__);
        reportAssertion(result != nullptr, "result != KELO_NULL_PTR [UpdateSession::updateResult]", UPDATE_SESSION_UNIT, __LINE__);
        const IVorErrorInfo* error = result ? result->error : nullptr;
        // Held, block and all, until the manager resumes the session.
        if (hasMessageId(error, NO_SESSION_TASK_RESOURCES)) {
            setState(ACTION_SUSPENDED);
            return;
        }
        // The block and the session go before the waiter wakes: the caller
        // of update finds the session's store settled when it returns.
        forgetBlock();
        releaseSessionReference();
        if (error)
            failWithPeerError(error, UPDATE_SESSION_UNIT, __LINE__);
        else
            completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void UpdateSession::forgetBlock() {
    if (InterfaceSmartPtr<IActionSession> owner = session()) owner->releaseUpdateData(updateNumber_);
}

void UpdateSession::suspend() {
    ApiTraceScope trace("UpdateSession::suspend", actionLogger(), this);
    try {
        setIsSuspended(true);
    } catch (...) {
    }
}

void UpdateSession::resume() {
    ApiTraceScope trace("UpdateSession::resume", actionLogger(), this);
    try {
        setIsSuspended(false);
        if (BaseAction::getState() == ACTION_SUSPENDED) execute();
    } catch (...) {
    }
}

void UpdateSession::releaseSessionReference() {
    InterfaceSmartPtr<IActionSession> released;
    ObjectLock lock(objectLock(), UPDATE_SESSION_UNIT, __LINE__);
    released = std::move(session_);
}

bool UpdateSession::getIsSuspended() {
    ObjectLock lock(objectLock(), UPDATE_SESSION_UNIT, __LINE__);
    return suspended_;
}

void UpdateSession::setIsSuspended(bool suspended) {
    ObjectLock lock(objectLock(), UPDATE_SESSION_UNIT, __LINE__);
    suspended_ = suspended;
}

void UpdateSession::answerNotExpected(const char* callback) {
    failUnexpected(callback, std::string(callback) == "initFinished");
}

}  // namespace kelo
