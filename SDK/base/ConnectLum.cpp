#include "ConnectLum.h"

#include "BaseConnection.h"
#include "IPhysicalConnection.h"
#include "ObjectLock.h"

#include <new>

namespace kelo {

namespace {
const char UNIT[] = "ConnectLum";
}

ConnectLum::ConnectLum(BaseConnection* connection, IPhysicalConnection* physicalConnection,
                       const std::string& connectionId)
    : BaseAction("ConnectLum", physicalConnection, ""), IVorAPIConnectClient(nullptr), connectionId_(connectionId) {
    // The shared count starts with the typed sender's reference; the
    // receiving side holds its own.
    IVorAPIConnectResp::CallCompletionImp::reference();
    reportAssertion(connection != nullptr, "connection != KELO_NULL_PTR [ConnectLum::ConnectLum]", UNIT, __LINE__);
    if (connection) {
        applicationName_ = connection->getApplicationName();
        securityContext_ = connection->getSecurityContext();
    }
    tranzo::Channel* channel = physicalConnection ? physicalConnection->getChannel() : nullptr;
    IVorAPIConnectProxy* proxy = channel ? new (std::nothrow) IVorAPIConnectProxy("IVorAPIConnect", channel) : nullptr;
    reportAssertion(proxy != nullptr, "m_proxy != KELO_NULL_PTR [ConnectLum::ConnectLum]", UNIT, __LINE__);
    if (!proxy) raise(KELO_E_ALLOCATION, "LUMConnect Proxy", UNIT, __LINE__);
    BaseAction::setProxy(proxy);
    proxy->release();
    setTimeoutInSeconds(apiCallTimeout());
}

ConnectLum::~ConnectLum() {
    if (appProfile_) appProfile_->release();
    if (token_) token_->release();
}

void ConnectLum::releaseMessagingReference() {
    IVorAPIConnectResp::CallCompletionImp::release();
    IVorAPIConnectClient::release();
}

void ConnectLum::bindSender(tranzo::Proxy* proxy) { IVorAPIConnectClient::setProxy(proxy); }

void ConnectLum::execute() {
    void* token = nullptr;
    int32_t length = 0;
    if (securityContext_) securityContext_->getToken(&token, &length);
    // Wraps the token's bytes, which stay the library's; the call copies
    // them when it marshals.
    const size_t size = token && length > 0 ? static_cast<size_t>(length) : 0;
    ACE_Message_Block block(static_cast<const char*>(token), size);
    block.wr_ptr(size);
    BaseAction::setState(ACTION_EXECUTING);
    const ACE_CString context(getContext().c_str());
    const ACE_CString application(applicationName_.c_str());
    const int result = connectionId_.empty()
                           ? IVorAPIConnectClient::connect(context, application, &block)
                           : IVorAPIConnectClient::reconnect(ACE_CString(connectionId_.c_str()), application, &block);
    if (securityContext_) securityContext_->freeToken(&token, length);
    setLastCommError(result);
    validateConnection();
}

void ConnectLum::notify(tranzo::Call* call, int32_t error) {
    try {
        if (error == 0) {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            if (BaseAction::getState() == ACTION_EXECUTING) BaseAction::setState(ACTION_SENT);
        }
        validateConnection();
        setLastCommError(error);
    } catch (...) {
        // Runs on a messaging thread: the failure stays with the action's state.
    }
    delete call;
}

void ConnectLum::keepAttributes(const VorStringVector* attributes, bool withUser) {
    const size_t count = attributes ? attributes->size() : 0;
    reportAssertion(count == 2, "connectionAttrs.size() == 2 [ConnectLum]", UNIT, __LINE__);
    if (count > 0) sessionManagerUrl_.assign((*attributes)[0].c_str(), (*attributes)[0].length());
    if (withUser && count > 1) userName_.assign((*attributes)[1].c_str(), (*attributes)[1].length());
}

void ConnectLum::connectionEstablished(const ACE_CString& contextId, const ACE_CString& connectionId,
                                       corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                       corvCDRMarshal::Owned<ACE_Message_Block> token,
                                       corvCDRMarshal::Owned<ACE_Message_Block> appProfile) {
    try {
        reportAssertion(getContext() == contextId.c_str(), "contextId == m_context [ConnectLum]", UNIT, __LINE__);
        {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            reportAssertion(!appProfile_ && !token_, "no profile and token held yet [ConnectLum]", UNIT, __LINE__);
            connectionId_.assign(connectionId.c_str(), connectionId.length());
            if (appProfile_) appProfile_->release();
            appProfile_ = appProfile.release();
            if (token_) token_->release();
            token_ = token.release();
            keepAttributes(connectionAttrs.get(), true);
        }
        // Without a session manager address the answer cannot be used.
        if (getSessionManagerUrl().empty())
            fatalErrorImpl(KELO_E_CREATE_QUERY, "ConnectLum::connectionEstablished.connectionAttrs", UNIT, __LINE__);
        else
            completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void ConnectLum::connectionFailed(const ACE_CString& contextId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        reportAssertion(getContext() == contextId.c_str(), "contextId == m_context [ConnectLum]", UNIT, __LINE__);
        failWithPeerError(errorInfo.get(), UNIT, __LINE__);
    } catch (...) {
    }
}

void ConnectLum::reconnectionEstablished(const ACE_CString& connectionId,
                                         corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                         corvCDRMarshal::Owned<ACE_Message_Block> token) {
    try {
        reportAssertion(getConnectionId() == connectionId.c_str(), "connectionId == m_connectionId [ConnectLum]",
                        UNIT, __LINE__);
        {
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            reportAssertion(!appProfile_ && !token_, "no profile and token held yet [ConnectLum]", UNIT, __LINE__);
            if (token_) token_->release();
            token_ = token.release();
            keepAttributes(connectionAttrs.get(), false);
        }
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void ConnectLum::reconnectionFailed(const ACE_CString& connectionId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        reportAssertion(getConnectionId() == connectionId.c_str(), "connectionId == m_connectionId [ConnectLum]",
                        UNIT, __LINE__);
        failWithPeerError(errorInfo.get(), UNIT, __LINE__);
    } catch (...) {
    }
}

ACE_Message_Block* ConnectLum::getAppProfile() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    reportAssertion(appProfile_ != nullptr, "m_appProfile != KELO_NULL_PTR [ConnectLum::getAppProfile]", UNIT, __LINE__);
    return appProfile_;
}

ACE_Message_Block* ConnectLum::getTokenBlock() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    reportAssertion(token_ != nullptr, "m_token != KELO_NULL_PTR [ConnectLum::getTokenBlock]", UNIT, __LINE__);
    return token_;
}

std::string ConnectLum::getSessionManagerUrl() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return sessionManagerUrl_;
}

std::string ConnectLum::getConnectionId() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return connectionId_;
}

std::string ConnectLum::getUserName() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return userName_;
}

}  // namespace kelo
