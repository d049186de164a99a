#include "CreateSession.h"

#include "BaseConnection.h"
#include "BaseNamedAttributes.h"
#include "BaseSession.h"
#include "ObjectLock.h"

#include <ace/Message_Block.h>

namespace kelo {

namespace {
const char UNIT[] = "CreateSession";

BaseConnection* connectionOf(BaseSession* session) {
    BaseConnection* connection = session ? session->getConnection() : nullptr;
    if (!connection) raise(KELO_E_CREATE_QUERY, "CreateSession.session.connection", UNIT, __LINE__);
    return connection;
}
}  // namespace

CreateSession::CreateSession(BaseSession* session, IPhysicalConnection* connection, INamedAttributes* attributes)
    : ConnectionAction("CreateSession", connectionOf(session)->getProxy(), connection, ""),
      heldBack_(connectionOf(session)->getIsSuspended()) {
    name_ = session->getSessionName();
    type_ = session->getSessionType();
    const uint32_t flags = session->getFlags();
    sendAsap_ = (flags & 0x8) != 0 || ((flags & 0x4) != 0 && (flags & 0x100) != 0);
    if (ACE_Message_Block* data = session->getCommonData()) commonData_ = data->duplicate();
    names_.push_back(attributeNames::submissionUser);
    values_.push_back(connectionOf(session)->getSubmissionUser());
    if (BaseNamedAttributes* named = dynamic_cast<BaseNamedAttributes*>(attributes))
        named->exportAttributes(names_, values_);
    setTimeoutInSeconds(apiCallTimeout());
}

CreateSession::~CreateSession() {
    if (commonData_) commonData_->release();
}

void CreateSession::execute() {
    if (heldBack_) {
        setState(ACTION_SUSPENDED);
        return;
    }
    setState(ACTION_EXECUTING);
    SessionRequest request;
    request.name = name_.c_str();
    request.type = type_.c_str();
    request.sendAsap = sendAsap_;
    // The record's empty block leads the common data's chain, which the
    // writer follows; the chain is lent for the send only.
    ACE_Message_Block* chain = commonData_ ? commonData_->duplicate() : nullptr;
    request.commonData.cont(chain);
    for (size_t i = 0; i < names_.size(); ++i) {
        request.attributes.names.push_back(ACE_CString(names_[i].c_str()));
        request.attributes.values.push_back(ACE_CString(values_[i].c_str()));
    }
    const ACE_CString context(getContext().c_str());
    const int result = IVorAPI2ORKConnectionClient::createSession(&context, &request);
    request.commonData.cont(nullptr);
    if (chain) chain->release();
    sent(result);
}

void CreateSession::sessionCreated(corvCDRMarshal::Owned<ACE_CString>, uint32_t sessionId,
                                   const ACE_CString& sessionReceiverName, AttributeList& attributes) {
    try {
        bool recoverable = false;
        for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
            if (attributes.names[i] == attributeNames::recoverable) recoverable = attributes.values[i] == "true";
        {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            sessionId_ = sessionId;
            instanceName_.assign(sessionReceiverName.c_str(), sessionReceiverName.length());
            isValid_ = true;
            isRecoverable_ = recoverable;
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void CreateSession::createSessionFailed(corvCDRMarshal::Owned<ACE_CString>,
                                        corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        failWithPeerError(errorInfo.get(), UNIT, __LINE__);
    } catch (...) {
    }
}

uint32_t CreateSession::getSessionId() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return sessionId_;
}

std::string CreateSession::getRemoteInstaceId() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return instanceName_;
}

bool CreateSession::getIsValid() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return isValid_;
}

bool CreateSession::getIsSessionRecoverable() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return isRecoverable_;
}

}  // namespace kelo
