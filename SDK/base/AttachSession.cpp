/*
 * Asks the manager to attach an existing session and turns its answer into the end of the action.
 * execute sends the request; later one of two callbacks arrives, and success stores the receiver
 * name while failure stores the peer's error. Both then finish through BaseAction, which wakes the
 * waiter.
 */
#include "AttachSession.h"

#include "BaseConnection.h"
#include "ObjectLock.h"

namespace kelo {

namespace {
const char UNIT[] = "AttachSession";
}

AttachSession::AttachSession(BaseConnection* connection, uint32_t sessionId, IPhysicalConnection* physicalConnection)
    : ConnectionAction("AttachSession", connection->getProxy(), physicalConnection, ""),
      sessionId_(sessionId),
      submissionUser_(connection->getSubmissionUser()),
      heldBack_(connection->getIsSuspended()) {
    setTimeoutInSeconds(apiCallTimeout());
}

void AttachSession::execute() {
    if (heldBack_) {
        setState(ACTION_SUSPENDED);
        return;
    }
    // Set before the send, because sendCompleted moves the action to ACTION_SENT only from this
    // state.
    setState(ACTION_EXECUTING);
    AttributeList attributes;
    attributes.names.push_back(attributeNames::submissionUser);
    attributes.values.push_back(ACE_CString(submissionUser_.c_str()));
    const ACE_CString context(getContext().c_str());
    sent(IVorAPI2ORKConnectionClient::attachSession(&context, sessionId_, attributes));
}

void AttachSession::sessionAttached(corvCDRMarshal::Owned<ACE_CString>, const ACE_CString& sessionReceiverName) {
    try {
        {
            // The name is stored before completeWith wakes the waiter, so getRemoteInstaceId
            // already finds it. The lock ends with this block because completeWith calls the
            // handler, which takes its own.
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            instanceName_.assign(sessionReceiverName.c_str(), sessionReceiverName.length());
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void AttachSession::attachSessionFailed(corvCDRMarshal::Owned<ACE_CString>,
                                        corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        failWithPeerError(errorInfo.get(), UNIT, __LINE__);
    } catch (...) {
    }
}

std::string AttachSession::getRemoteInstaceId() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return instanceName_;
}

}  // namespace kelo
