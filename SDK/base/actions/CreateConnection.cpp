#include "SDK/base/actions/CreateConnection.h"

#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/contracts/TokenLoan.h"
#include "common/wire/VorVersion.h"

#include <new>

namespace kelo {

namespace {
const char CREATE_CONNECTION_UNIT[] = "CreateConnection";
}

CreateConnection::CreateConnection(const std::string& connectionId, IPhysicalConnection* physicalConnection,
                                   const std::string& applicationName, ACE_Message_Block* appProfile,
                                   ACE_Message_Block* token)
    : BaseAction("CreateConnection", physicalConnection, ""),
      IVorAPI2ORKConnectionManagerClient(nullptr),
      connectionId_(connectionId),
      applicationName_(applicationName),
      reconnect_(false) {
    // The shared count starts with the typed sender's reference; the
    // receiving side holds its own.
    IVorORK2APIConnectionManager::CallCompletionImp::reference();
    reportAssertion(!connectionId.empty(), "!connectionId.empty() [CreateConnection::CreateConnection]", CREATE_CONNECTION_UNIT,
                    __LINE__);
    reportAssertion(appProfile != nullptr, "appProfile != KELO_NULL_PTR [CreateConnection::CreateConnection]", CREATE_CONNECTION_UNIT,
                    __LINE__);
    if (appProfile) appProfile_ = appProfile->duplicate();
    if (token) token_ = token->duplicate();
    makeProxy(physicalConnection);
}

CreateConnection::CreateConnection(const std::string& connectionId, IPhysicalConnection* physicalConnection,
                                   IClientSecurityContext* securityContext)
    : BaseAction("CreateConnection", physicalConnection, ""),
      IVorAPI2ORKConnectionManagerClient(nullptr),
      connectionId_(connectionId),
      reconnect_(true),
      securityContext_(securityContext) {
    IVorORK2APIConnectionManager::CallCompletionImp::reference();
    reportAssertion(!connectionId.empty(), "!connectionId.empty() [CreateConnection::CreateConnection[reconnect]]",
                    CREATE_CONNECTION_UNIT, __LINE__);
    makeProxy(physicalConnection);
}

void CreateConnection::makeProxy(IPhysicalConnection* physicalConnection) {
    tranzo::Channel* channel = physicalConnection ? physicalConnection->getChannel() : nullptr;
    IVorAPI2ORKConnectionManagerProxy* proxy =
        channel ? new (std::nothrow) IVorAPI2ORKConnectionManagerProxy("IVorAPI2ORKConnectionManager", channel)
                : nullptr;
    reportAssertion(proxy != nullptr, "m_proxy != KELO_NULL_PTR [CreateConnection::CreateConnection]", CREATE_CONNECTION_UNIT,
                    __LINE__);
    if (!proxy) raise(KELO_E_ALLOCATION, "ClientConnectionManager Proxy", CREATE_CONNECTION_UNIT, __LINE__);
    bindProxy(proxy);
    proxy->release();
    setTimeoutInSeconds(apiCallTimeout());
}

CreateConnection::~CreateConnection() {
    if (appProfile_) appProfile_->release();
    if (token_) token_->release();
}

void CreateConnection::releaseMessagingReference() {
    IVorORK2APIConnectionManager::CallCompletionImp::release();
    IVorAPI2ORKConnectionManagerClient::release();
}

void CreateConnection::bindSender(tranzo::Proxy* proxy) { IVorAPI2ORKConnectionManagerClient::setProxy(proxy); }

void CreateConnection::execute() {
    BaseAction::setState(ACTION_EXECUTING);
    const ACE_CString connectionId(connectionId_.c_str());
    int result;
    if (reconnect_) {
        TokenLoan token(securityContext_.get());
        result = IVorAPI2ORKConnectionManagerClient::reconnect(&connectionId, token.block());
    } else {
        const ACE_CString application(applicationName_.c_str());
        result = IVorAPI2ORKConnectionManagerClient::connect(&connectionId, token_, &application, appProfile_,
                                                             &vor::productVersion());
    }
    setLastCommError(result);
    validateConnection();
}

void CreateConnection::notify(tranzo::Call* call, int32_t error) {
    sendCompleted(error);
    delete call;
}

void CreateConnection::setIsConnected(bool connected) {
    ObjectLock lock(objectLock(), CREATE_CONNECTION_UNIT, __LINE__);
    isConnected_ = connected;
}

bool CreateConnection::getIsConnected() {
    ObjectLock lock(objectLock(), CREATE_CONNECTION_UNIT, __LINE__);
    return isConnected_;
}

void CreateConnection::setInterfaceId(const std::string& interfaceId) {
    ObjectLock lock(objectLock(), CREATE_CONNECTION_UNIT, __LINE__);
    interfaceId_ = interfaceId;
}

std::string CreateConnection::getInterfaceId() {
    ObjectLock lock(objectLock(), CREATE_CONNECTION_UNIT, __LINE__);
    return interfaceId_;
}

void CreateConnection::connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID,
                                             const ACE_CString& connectionName) {
    try {
        reportAssertion(conID && connectionId_ == conID->c_str(), "conID == m_connectionId [CreateConnection]", CREATE_CONNECTION_UNIT,
                        __LINE__);
        setIsConnected(true);
        setInterfaceId(std::string(connectionName.c_str(), connectionName.length()));
        LOG4CXX_DEBUG(actionLogger(), "remoteInstanceID(" << connectionName.c_str() << ")");
        completeWith(ACTION_SUCCEEDED, true);
    } catch (...) {
    }
}

void CreateConnection::connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                                        corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    try {
        reportAssertion(conID && connectionId_ == conID->c_str(), "conID == m_connectionId [CreateConnection]", CREATE_CONNECTION_UNIT,
                        __LINE__);
        failWithPeerError(errorInfo.get(), CREATE_CONNECTION_UNIT, __LINE__);
    } catch (...) {
    }
}

}  // namespace kelo
