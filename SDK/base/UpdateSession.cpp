#include "UpdateSession.h"

#include "ApiRaise.h"
#include "BaseSession.h"
#include "ObjectLock.h"

#include <ace/Message_Block.h>

namespace kelo {

namespace {
const char UNIT[] = "UpdateSession";
}

UpdateSession::UpdateSession(BaseSession* session, uint32_t updateId)
    : SessionAction("UpdateSession", session, ""), session_(session), updateId_(updateId) {
    reportAssertion(session != nullptr, "session != KELO_NULL_PTR [UpdateSession]", UNIT, __LINE__);
}

InterfaceSmartPtr<BaseSession> UpdateSession::session() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return session_;
}

void UpdateSession::execute() {
    SessionUpdate update;
    ACE_Message_Block* block = nullptr;
    InterfaceSmartPtr<BaseSession> owner = session();
    const bool found = owner && owner->findUpdateData(updateId_, &block);
    reportAssertion(found, "UpdateSession::execute[the update's common data is kept by the session]", UNIT, __LINE__);
    update.commonData = block ? block : new ACE_Message_Block(size_t(0));
    setState(ACTION_EXECUTING);
    const ACE_CString context(getContext().c_str());
    LOG4CXX_DEBUG(actionLogger(), "Common data update <" << updateId_ << "> send attempted for session <"
                                                         << (owner ? owner->getSessionId() : 0)
                                                         << ">. Context ID: <" << context.c_str() << ">");
    sent(IVorAPI2ORKSessionClient::update(&context, &update));
}

void UpdateSession::updateResult(corvCDRMarshal::Owned<ACE_CString>,
                                 corvCDRMarshal::Owned<SessionUpdateResult> result) {
    try {
        if (InterfaceSmartPtr<BaseSession> owner = session()) owner->releaseUpdateData(updateId_);
        if (result && result->error)
            failWithPeerError(result->error, UNIT, __LINE__);
        else
            completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void UpdateSession::postComplete() {
    InterfaceSmartPtr<BaseSession> owner;
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    owner = std::move(session_);
}

}  // namespace kelo
