#include "SDK/base/actions/AttachSession.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/SessionRefusal.h"

#include <cstring>

namespace kelo {

namespace {
const char ATTACH_SESSION_UNIT[] = "AttachSession";
}

AttachSession::AttachSession(ISessionConnection* connection, uint32_t sessionId, IPhysicalConnection* physicalConnection)
    : ConnectionAction("AttachSession", connection->getProxy(), physicalConnection, ""),
      sessionId_(sessionId),
      submissionUser_(connection->getSubmissionUser()) {
    suspended_ = connection->getIsSuspended();
    setTimeoutInSeconds(apiCallTimeout());
}

void AttachSession::execute() {
    ApiTraceScope trace("AttachSession::execute", actionLogger(), this);
    if (getIsSuspended()) {
        setState(ACTION_SUSPENDED);
        validateConnection();
        return;
    }
    setState(ACTION_EXECUTING);
    AttributeList attributes;
    attributes.names.push_back(attributeNames::submissionUser);
    attributes.values.push_back(ACE_CString(submissionUser_.c_str()));
    const ACE_CString context(getContext().c_str());
    sent(IVorAPI2ORKConnectionClient::attachSession(&context, sessionId_, attributes));
}

void AttachSession::checkContext(const ACE_CString* contextID, const char* method) {
    const std::string assertion = std::string("contextID == getContext() [AttachSession::") + method + "]";
    reportAssertion(isOwnContext(contextID), assertion.c_str(), ATTACH_SESSION_UNIT, __LINE__);
}

void AttachSession::sessionAttached(corvCDRMarshal::Owned<ACE_CString> contextID,
                                    const ACE_CString& remoteInstanceId) {
    ApiTraceScope trace("AttachSession::sessionAttached", actionLogger(), this);
    try {
        checkContext(contextID.get(), "sessionAttached");
        {
            ObjectLock lock(objectLock(), ATTACH_SESSION_UNIT, __LINE__);
            remoteInstanceId_.assign(remoteInstanceId.c_str(), remoteInstanceId.length());
        }
        LOG4CXX_DEBUG(actionLogger(),
                      "remoteInstanceID(" << remoteInstanceId.c_str() << ") sessionId(" << sessionId_ << ")");
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void AttachSession::attachSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                        corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("AttachSession::attachSessionFailed", actionLogger(), this);
    try {
        checkContext(contextID.get(), "attachSessionFailed");
        // Held until the manager resumes the connection; nothing is signalled.
        if (hasMessageId(errorInfo.get(), NO_SYSTEM_RESOURCES)) {
            setState(ACTION_SUSPENDED);
            return;
        }
        failWithPeerError(errorInfo.get(), ATTACH_SESSION_UNIT, __LINE__);
    } catch (...) {
    }
}

void AttachSession::suspend() {
    ApiTraceScope trace("AttachSession::suspend", actionLogger(), this);
    try {
        setIsSuspended(true);
    } catch (...) {
    }
}

void AttachSession::resume() {
    ApiTraceScope trace("AttachSession::resume", actionLogger(), this);
    try {
        setIsSuspended(false);
        if (BaseAction::getState() == ACTION_SUSPENDED) execute();
    } catch (...) {
    }
}

std::string AttachSession::getRemoteInstaceId() {
    ObjectLock lock(objectLock(), ATTACH_SESSION_UNIT, __LINE__);
    return remoteInstanceId_;
}

bool AttachSession::getIsSuspended() {
    ObjectLock lock(objectLock(), ATTACH_SESSION_UNIT, __LINE__);
    return suspended_;
}

void AttachSession::setIsSuspended(bool suspended) {
    ObjectLock lock(objectLock(), ATTACH_SESSION_UNIT, __LINE__);
    suspended_ = suspended;
}

void AttachSession::answerNotExpected(const char* callback) {
    static const char* const named[] = {"initFinished", "sessionCreated", "createSessionFailed"};
    bool isNamed = false;
    for (const char* name : named) isNamed = isNamed || std::strcmp(name, callback) == 0;
    failUnexpected(callback, isNamed);
}

}  // namespace kelo
