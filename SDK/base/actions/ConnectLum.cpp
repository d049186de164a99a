#include "SDK/base/actions/ConnectLum.h"

#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/contracts/TokenLoan.h"

#include <new>

namespace kelo {

namespace {
const char CONNECT_LUM_UNIT[] = "ConnectLum";
}

ConnectLum::ConnectLum(ISessionConnection* connection, IPhysicalConnection* physicalConnection,
                       const std::string& connectionId)
    : BaseAction("ConnectLum", physicalConnection, ""), IVorAPIConnectClient(nullptr), connectionId_(connectionId) {
    // The shared count starts with the typed sender's reference; the
    // receiving side holds its own.
    IVorAPIConnectResp::CallCompletionImp::reference();
    reportAssertion(connection != nullptr, "connection != KELO_NULL_PTR [ConnectLum::ConnectLum]", CONNECT_LUM_UNIT, __LINE__);
    if (connection) {
        applicationName_ = connection->getApplicationName();
        securityContext_ = connection->getSecurityContext();
    }
    reportAssertion(securityContext_.get() != nullptr, "m_securityContext != KELO_NULL_PTR [ConnectLum::ConnectLum]",
                    CONNECT_LUM_UNIT, __LINE__);
    tranzo::Channel* channel = physicalConnection ? physicalConnection->getChannel() : nullptr;
    IVorAPIConnectProxy* proxy = channel ? new (std::nothrow) IVorAPIConnectProxy("IVorAPIConnect", channel) : nullptr;
    reportAssertion(proxy != nullptr, "m_proxy != KELO_NULL_PTR [ConnectLum::ConnectLum]", CONNECT_LUM_UNIT, __LINE__);
    if (!proxy) raise(KELO_E_ALLOCATION, "LUMConnect Proxy", CONNECT_LUM_UNIT, __LINE__);
    bindProxy(proxy);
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
    TokenLoan token(securityContext_.get());
    BaseAction::setState(ACTION_EXECUTING);
    const std::string connectionId = getConnectionId();
    const ACE_CString application(applicationName_.c_str());
    const int result = connectionId.empty()
                           ? IVorAPIConnectClient::connect(ACE_CString(getContext().c_str()), application, token.block())
                           : IVorAPIConnectClient::reconnect(ACE_CString(connectionId.c_str()), application, token.block());
    setLastCommError(result);
    validateConnection();
}

void ConnectLum::notify(tranzo::Call* call, int32_t error) {
    sendCompleted(error);
    delete call;
}

bool ConnectLum::keepAttributes(const VorStringVector* attributes, bool withUser) {
    const size_t count = attributes ? attributes->size() : 0;
    const size_t needed = withUser ? 2 : 1;
    reportAssertion(count == needed,
                    withUser ? "connectionAttrs.size() == 2 [ConnectLum::connectionEstablished]"
                             : "connectionAttrs.size() == 1 [ConnectLum::reconnectionEstablished]",
                    CONNECT_LUM_UNIT, __LINE__);
    if (count < needed) return false;
    sessionManagerUrl_.assign((*attributes)[0].c_str(), (*attributes)[0].length());
    if (withUser) userName_.assign((*attributes)[1].c_str(), (*attributes)[1].length());
    return true;
}

void ConnectLum::connectionEstablished(const ACE_CString& contextId, const ACE_CString& connectionId,
                                       corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                       corvCDRMarshal::Owned<ACE_Message_Block> token,
                                       corvCDRMarshal::Owned<ACE_Message_Block> appProfile) {
    try {
        reportAssertion(getContext() == contextId.c_str(), "contextId == m_context [ConnectLum::connectionEstablished]",
                        CONNECT_LUM_UNIT, __LINE__);
        bool complete = false;
        {
            ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
            reportAssertion(appProfile_ == nullptr, "m_appProfile == KELO_NULL_PTR [ConnectLum::connectionEstablished]",
                            CONNECT_LUM_UNIT, __LINE__);
            reportAssertion(token_ == nullptr, "m_token == KELO_NULL_PTR [ConnectLum::connectionEstablished]", CONNECT_LUM_UNIT,
                            __LINE__);
            connectionId_.assign(connectionId.c_str(), connectionId.length());
            if (appProfile_) appProfile_->release();
            appProfile_ = appProfile.release();
            if (token_) token_->release();
            token_ = token.release();
            complete = keepAttributes(connectionAttrs.get(), true);
        }
        // Without the session manager's address and the user the answer
        // cannot be used: the action fails rather than reading past the list.
        if (complete)
            completeWith(ACTION_SUCCEEDED, true);
        else
            fatalErrorImpl(KELO_E_ASSERTION, "ConnectLum::connectionEstablished.connectionAttrs", CONNECT_LUM_UNIT, __LINE__);
    } catch (...) {
    }
}

void ConnectLum::connectionFailed(const ACE_CString& contextId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        reportAssertion(getContext() == contextId.c_str(), "contextId == m_context [ConnectLum::connectionFailed]",
                        CONNECT_LUM_UNIT, __LINE__);
        failWithPeerError(errorInfo.get(), CONNECT_LUM_UNIT, __LINE__);
    } catch (...) {
    }
}

void ConnectLum::reconnectionEstablished(const ACE_CString& connectionId,
                                         corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
                                         corvCDRMarshal::Owned<ACE_Message_Block> token) {
    try {
        reportAssertion(getConnectionId() == connectionId.c_str(), "connectionId == m_connectionId [ConnectLum]",
                        CONNECT_LUM_UNIT, __LINE__);
        bool complete = false;
        {
            ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
            reportAssertion(appProfile_ == nullptr,
                            "m_appProfile == KELO_NULL_PTR [ConnectLum::reconnectionEstablished]", CONNECT_LUM_UNIT, __LINE__);
            reportAssertion(token_ == nullptr, "m_token == KELO_NULL_PTR [ConnectLum::reconnectionEstablished]", CONNECT_LUM_UNIT,
                            __LINE__);
            connectionId_.assign(connectionId.c_str(), connectionId.length());
            if (token_) token_->release();
            token_ = token.release();
            complete = keepAttributes(connectionAttrs.get(), false);
        }
        if (complete)
            completeWith(ACTION_SUCCEEDED, true);
        else
            fatalErrorImpl(KELO_E_ASSERTION, "ConnectLum::reconnectionEstablished.connectionAttrs", CONNECT_LUM_UNIT, __LINE__);
    } catch (...) {
    }
}

void ConnectLum::reconnectionFailed(const ACE_CString& connectionId, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        reportAssertion(getConnectionId() == connectionId.c_str(), "connectionId == m_connectionId [ConnectLum]",
                        CONNECT_LUM_UNIT, __LINE__);
        failWithPeerError(errorInfo.get(), CONNECT_LUM_UNIT, __LINE__);
    } catch (...) {
    }
}

ACE_Message_Block* ConnectLum::getAppProfile() {
    ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
    reportAssertion(appProfile_ != nullptr, "m_appProfile != KELO_NULL_PTR [ConnectLum::getAppProfile]", CONNECT_LUM_UNIT, __LINE__);
    return appProfile_;
}

ACE_Message_Block* ConnectLum::getTokenBlock() {
    ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
    reportAssertion(token_ != nullptr, "m_token != KELO_NULL_PTR [ConnectLum::getTokenBlock]", CONNECT_LUM_UNIT, __LINE__);
    return token_;
}

std::string ConnectLum::getSessionManagerUrl() {
    ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
    return sessionManagerUrl_;
}

std::string ConnectLum::getConnectionId() {
    ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
    return connectionId_;
}

std::string ConnectLum::getUserName() {
    ObjectLock lock(objectLock(), CONNECT_LUM_UNIT, __LINE__);
    return userName_;
}

}  // namespace kelo
