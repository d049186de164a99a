#include "SDK/base/actions/CreateSession.h"

#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/contracts/IActionSession.h"
#include "SDK/base/core/ObjectLock.h"

#include <ace/Message_Block.h>

#include <cstring>

namespace kelo {

namespace {
const char CREATE_SESSION_UNIT[] = "CreateSession";
// The session manager refuses a new session for lack of system resources.
constexpr uint32_t NO_SESSION_RESOURCES = 31013;

ISessionConnection* connectionOf(IActionSession* session) {
    requirePart(session != nullptr, "session != KELO_NULL_PTR [CreateSession::CreateSession]", CREATE_SESSION_UNIT, __LINE__);
    requirePart(session->getCommonData() != nullptr,
                "session->getCommonData() != KELO_NULL_PTR [CreateSession::CreateSession]", CREATE_SESSION_UNIT, __LINE__);
    return required(session->getConnection(), "session->getConnection() != KELO_NULL_PTR [CreateSession::CreateSession]",
                    CREATE_SESSION_UNIT, __LINE__);
}
}  // namespace

CreateSession::CreateSession(IActionSession* session, IPhysicalConnection* connection, INamedAttributes* attributes)
    : CreateSession(session, connectionOf(session), connection, attributes) {}

CreateSession::CreateSession(IActionSession* session, ISessionConnection* connection, IPhysicalConnection* physicalConnection,
                             INamedAttributes* attributes)
    : ConnectionAction("CreateSession",
                       required(connection->getProxy(), "proxy != KELO_NULL_PTR [CreateSession::CreateSession]", CREATE_SESSION_UNIT,
                                __LINE__),
                       required(physicalConnection, "physicalConnection != KELO_NULL_PTR [CreateSession::CreateSession]",
                                CREATE_SESSION_UNIT, __LINE__),
                       ""),
      isSuspended_(connection->getIsSuspended()),
      session_(session),
      attributes_(attributes),
      submissionUser_(connection->getSubmissionUser()) {
    requirePart(attributes != nullptr, "namedAttributes != KELO_NULL_PTR [CreateSession::CreateSession]", CREATE_SESSION_UNIT,
                __LINE__);
    setTimeoutInSeconds(apiCallTimeout());
}

CreateSession::~CreateSession() {
    attributes_.release();
    session_.release();
}

void CreateSession::execute() {
    if (getIsSuspended()) {
        LOG4CXX_DEBUG(actionLogger(), "CreateSession::execute(" << getContext()
                                                                << ") : the connection is suspended, nothing sent");
        setState(ACTION_SUSPENDED);
        validateConnection();
        return;
    }
    InterfaceSmartPtr<IActionSession> session;
    InterfaceSmartPtr<INamedAttributes> attributes;
    {
        ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
        session = session_;
        attributes = attributes_;
    }
    if (!session) {
        // Let go of already: nothing is left to ask for.
        fatalErrorImpl(KELO_E_ASSERTION, "CreateSession::execute.session", CREATE_SESSION_UNIT, __LINE__);
        return;
    }
    SessionRequest request;
    request.name = session->getSessionName().c_str();
    request.type = session->getSessionType().c_str();
    request.sendAsap = resultsPushed(session->getFlags());
    // The common data may be large: the record's block refers to the bytes
    // of the session's own block, and only the rest of its chain is lent
    // (by count) for the send.
    ACE_Message_Block* data = session->getCommonData();
    request.commonData.init(data->rd_ptr(), data->length());
    request.commonData.wr_ptr(data->length());
    ACE_Message_Block* rest = data->cont() ? data->cont()->duplicate() : nullptr;
    request.commonData.cont(rest);
    std::vector<std::string> names{attributeNames::submissionUser};
    std::vector<std::string> values{submissionUser_};
    if (BaseNamedAttributes* named = dynamic_cast<BaseNamedAttributes*>(attributes.get()))
        named->exportAttributes(names, values);
    for (size_t i = 0; i < names.size(); ++i) {
        request.attributes.names.push_back(ACE_CString(names[i].c_str()));
        request.attributes.values.push_back(ACE_CString(values[i].c_str()));
    }
    setState(ACTION_EXECUTING);
    const ACE_CString context(getContext().c_str());
    const int result = IVorAPI2ORKConnectionClient::createSession(&context, &request);
    request.commonData.cont(nullptr);
    if (rest) rest->release();
    sent(result);
}

void CreateSession::sessionCreated(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                                   const ACE_CString& sessionReceiverName, AttributeList& attributes) {
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == m_context [CreateSession::sessionCreated]", CREATE_SESSION_UNIT, __LINE__);
        setRemoteInstaceId(std::string(sessionReceiverName.c_str(), sessionReceiverName.length()));
        setIsValid(true);
        setSessionID(sessionId);
        digestAttributes(attributes);
        LOG4CXX_DEBUG(actionLogger(), "CreateSession::sessionCreated() : remoteInstanceID("
                                          << sessionReceiverName.c_str() << ") sessionId(" << sessionId << ")");
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
        // Runs on a messaging thread.
    }
}

void CreateSession::digestAttributes(const AttributeList& attributes) {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    reportAssertion(attributes.names.size() == attributes.values.size(),
                    "names.size() == values.size() [CreateSession::digestAttributes]", CREATE_SESSION_UNIT, __LINE__);
    for (size_t i = 0; i < attributes.names.size() && i < attributes.values.size(); ++i)
        if (attributes.names[i] == attributeNames::recoverable) isRecoverable_ = attributes.values[i] == "true";
}

void CreateSession::createSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                        corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        reportAssertion(isOwnContext(contextID.get()),
                        "contextID == m_context [CreateSession::createSessionFailed]", CREATE_SESSION_UNIT, __LINE__);
        if (errorInfo && (static_cast<uint32_t>(errorInfo->getCode()) & 0xFFFFFFu) == NO_SESSION_RESOURCES) {
            // The caller keeps waiting; the manager's resume sends the request again.
            LOG4CXX_DEBUG(actionLogger(), "CreateSession::createSessionFailed() : suspended for lack of resources");
            setState(ACTION_SUSPENDED);
            return;
        }
        failWithPeerError(errorInfo.get(), CREATE_SESSION_UNIT, __LINE__);
    } catch (...) {
    }
}

void CreateSession::suspend() {
    try {
        BaseAction::suspend();
        setIsSuspended(true);
    } catch (...) {
    }
}

void CreateSession::resume() {
    try {
        BaseAction::resume();
        setIsSuspended(false);
        if (BaseAction::getState() == ACTION_SUSPENDED) execute();
    } catch (...) {
    }
}

void CreateSession::answerNotExpected(const char* callback) {
    const bool named = std::strcmp(callback, "initFinished") == 0 || std::strcmp(callback, "sessionAttached") == 0 ||
                       std::strcmp(callback, "attachSessionFailed") == 0;
    failUnexpected(callback, named);
}

std::string CreateSession::getRemoteInstaceId() {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    return remoteInstanceId_;
}

void CreateSession::setRemoteInstaceId(const std::string& id) {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    remoteInstanceId_ = id;
}

bool CreateSession::getIsValid() {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    return isValid_;
}

void CreateSession::setIsValid(bool valid) {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    isValid_ = valid;
}

uint32_t CreateSession::getSessionID() {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    return sessionId_;
}

void CreateSession::setSessionID(uint32_t id) {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    sessionId_ = id;
}

bool CreateSession::getIsSessionRecoverable() {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    return isRecoverable_;
}

bool CreateSession::getIsSuspended() {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    return isSuspended_;
}

void CreateSession::setIsSuspended(bool suspended) {
    ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
    isSuspended_ = suspended;
}

void CreateSession::releaseSessionReference() {
    // The session goes outside the action's lock.
    InterfaceSmartPtr<IActionSession> released;
    {
        ObjectLock lock(objectLock(), CREATE_SESSION_UNIT, __LINE__);
        released = std::move(session_);
    }
}

}  // namespace kelo
