#include "SDK/base/connections/PhysicalConnection.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/KeloInternalUtils.h"
#include "SDK/base/core/ObjectLock.h"
#include "messaging/calls/Stub.h"
#include "base/VorLogger.h"

#include <algorithm>
#include <new>

namespace kelo {

namespace {
const char PHYSICAL_CONNECTION_UNIT[] = "PhysicalConnection";
// The messaging layer's own connect attempt may run this long.
const int32_t CONNECT_TIMEOUT_MS = 180000;
// A caller waits at most this long for a connect.
const uint32_t CONNECT_WAIT_LIMIT_SECONDS = 30;

VOR_LOGGER_REF(physicalConnectionLogger, "api.base.PhysicalConnection")

int32_t checkedKind(int32_t kind) {
    if (kind == PhysicalConnection::PEER_DIRECTOR || kind == PhysicalConnection::PEER_SESSION_MANAGER) return kind;
    reportAssertion(false, "PhysicalConnection::initStub.unknown entity", PHYSICAL_CONNECTION_UNIT, __LINE__);
    raise(KELO_E_CREATE_QUERY, "PhysicalConnection::initStub.unknown entity", PHYSICAL_CONNECTION_UNIT, __LINE__);
}

const char* peerText(int32_t kind) { return kind == PhysicalConnection::PEER_DIRECTOR ? "*LUM*" : "*ORK*"; }
}  // namespace

// ---------------------------------------------------------------- the parts

PhysicalConnection::ProxyPart::ProxyPart(PhysicalConnection& owner, const char* name)
    : tranzo::Proxy(name, ACE_Time_Value::zero), owner_(owner) {}

void PhysicalConnection::ProxyPart::connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    owner_.connectDone(code, peerName, channel);
}

void PhysicalConnection::ProxyPart::bindChannel(int32_t code, const char* peerName, tranzo::Channel* channel) {
    tranzo::Proxy::connect_CB(code, peerName, channel);
}

tranzo::Proxy* PhysicalConnection::ProxyPart::reference() {
    owner_.addMessagingReference();
    return this;
}

int PhysicalConnection::ProxyPart::release() { return owner_.dropMessagingReference(); }

void PhysicalConnection::DirectorAnswers::complete(int32_t error, tranzo::Call* call) {
    try {
        IVorAPIConnectResp::CallCompletionImp::complete(error, call);
    } catch (...) {
    }
    if (error != 0) owner_.channelLost();
}

tranzo::CallCompletion* PhysicalConnection::DirectorAnswers::reference() {
    owner_.addMessagingReference();
    return this;
}

int PhysicalConnection::DirectorAnswers::release() { return owner_.dropMessagingReference(); }

void PhysicalConnection::DirectorAnswers::connectionEstablished(
    const ACE_CString& contextId, const ACE_CString& connectionId, corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
    corvCDRMarshal::Owned<ACE_Message_Block> token, corvCDRMarshal::Owned<ACE_Message_Block> appProfile) {
    ConnectionManager* manager = owner_.answerTarget(getState(), "connectionEstablished");
    try {
        if (manager)
            manager->directorAnswerRouter().connectionEstablished(contextId, connectionId, std::move(connectionAttrs),
                                                                  std::move(token), std::move(appProfile));
    } catch (...) {
    }
}

void PhysicalConnection::DirectorAnswers::connectionFailed(const ACE_CString& contextId,
                                                           corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ConnectionManager* manager = owner_.answerTarget(getState(), "connectionFailed");
    try {
        if (manager) manager->directorAnswerRouter().connectionFailed(contextId, std::move(errorInfo));
    } catch (...) {
    }
}

void PhysicalConnection::DirectorAnswers::reconnectionEstablished(
    const ACE_CString& connectionId, corvCDRMarshal::Owned<VorStringVector> connectionAttrs,
    corvCDRMarshal::Owned<ACE_Message_Block> token) {
    ConnectionManager* manager = owner_.answerTarget(getState(), "reconnectionEstablished");
    try {
        if (manager)
            manager->directorAnswerRouter().reconnectionEstablished(connectionId, std::move(connectionAttrs),
                                                                    std::move(token));
    } catch (...) {
    }
}

void PhysicalConnection::DirectorAnswers::reconnectionFailed(const ACE_CString& connectionId,
                                                             corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ConnectionManager* manager = owner_.answerTarget(getState(), "reconnectionFailed");
    try {
        if (manager) manager->directorAnswerRouter().reconnectionFailed(connectionId, std::move(errorInfo));
    } catch (...) {
    }
}

void PhysicalConnection::ManagerAnswers::complete(int32_t error, tranzo::Call* call) {
    try {
        IVorORK2APIConnectionManager::CallCompletionImp::complete(error, call);
    } catch (...) {
    }
    if (error != 0) owner_.channelLost();
}

tranzo::CallCompletion* PhysicalConnection::ManagerAnswers::reference() {
    owner_.addMessagingReference();
    return this;
}

int PhysicalConnection::ManagerAnswers::release() { return owner_.dropMessagingReference(); }

void PhysicalConnection::ManagerAnswers::connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID,
                                                               const ACE_CString& connectionName) {
    ConnectionManager* manager = owner_.answerTarget(getState(), "connectionEstablished");
    try {
        if (manager) manager->managerAnswerRouter().connectionEstablished(std::move(conID), connectionName);
    } catch (...) {
    }
}

void PhysicalConnection::ManagerAnswers::connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                                                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ConnectionManager* manager = owner_.answerTarget(getState(), "connectionFailed");
    try {
        if (manager) manager->managerAnswerRouter().connectionFailed(std::move(conID), std::move(errorInfo));
    } catch (...) {
    }
}

// ------------------------------------------------------ the physical connection

PhysicalConnection::PhysicalConnection(const std::string& address, int32_t kind, IConnectionRouter* router,
                                       ConnectionManager* manager, IApiManagers& managers)
    : address_(address),
      kind_(checkedKind(kind)),
      managers_(managers),
      messagingCount_(2),
      proxy_(*this, address.c_str()),
      directorAnswers_(*this),
      managerAnswers_(*this) {
    ApiTraceScope trace("PhysicalConnection::PhysicalConnection", physicalConnectionLogger(), this);
    WaitHandle* signal = new (std::nothrow) WaitHandle();
    if (!signal) raise(KELO_E_ALLOCATION, "PhysicalConnection.create wait handle", PHYSICAL_CONNECTION_UNIT, __LINE__);
    const int32_t queried = signal->QueryInterface(IID_IWaitHandle, reinterpret_cast<void**>(&connectSignal_));
    signal->Release();
    if (queried < 0) raiseLastOr(queried, "WaitHandle.QI.IWaitHandle", PHYSICAL_CONNECTION_UNIT, __LINE__);
    router_ = router;
    manager_ = manager;
    if (router) connector_ = router->createConnector();
    reportAssertion(connector_ != nullptr, "KELO_NULL_PTR != m_conn [router->createConnector()]", PHYSICAL_CONNECTION_UNIT, __LINE__);
    setInitialized(true);
}

PhysicalConnection::~PhysicalConnection() {
    ApiTraceScope trace("PhysicalConnection::~PhysicalConnection", physicalConnectionLogger(), this);
}

int32_t PhysicalConnection::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IPhysicalConnection, static_cast<IPhysicalConnection*>(this)},
                        {IID_IReconnectHost, static_cast<IReconnectHost*>(this)}},
                       PHYSICAL_CONNECTION_UNIT);
}

void PhysicalConnection::addMessagingReference() { messagingCount_.fetch_add(1); }

int PhysicalConnection::dropMessagingReference() {
    const int32_t left = messagingCount_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// The API count's end: the stub, connector and channel go, then the two
// messaging references the object was made with.
void PhysicalConnection::destroy() {
    ApiTraceScope trace("PhysicalConnection::destroy", physicalConnectionLogger(), this);
    try {
        Detached detached;
        {
            ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
            detach(detached, true);
        }
        dispose(detached, nullptr);
        if (kind_ == PEER_DIRECTOR) {
            LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "calling ... IVorAPIConnectResp::CallCompletionImp::destroy");
            directorAnswers_.destroy();
        } else {
            LOG4CXX_DEBUG(physicalConnectionLogger(),
                          trace.prefix() << "calling ... IVorORK2APIConnectionManager::CallCompletionImp::destroy");
            managerAnswers_.destroy();
        }
        LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "calling ... tranzo::RemoteProxy::destroy");
        proxy_.destroy();
    } catch (...) {
    }
}

void PhysicalConnection::detach(Detached& out, bool withConnector) {
    out.stub = stub_;
    stub_ = nullptr;
    out.channel = channel_;
    channel_ = nullptr;
    if (!withConnector) return;
    out.connector = connector_;
    connector_ = nullptr;
}

// The stub goes first, so that closing an old channel is not taken for the
// loss of the connection; a connector being let go of abandons its pending
// connects without callbacks.
void PhysicalConnection::dispose(Detached& detached, tranzo::ChannelConnector* pendingOn) {
    if (detached.stub) detached.stub->destroy();
    if (detached.channel && pendingOn) pendingOn->cancel(detached.channel);
    if (detached.connector) detached.connector->destroy();
    if (detached.channel) detached.channel->destroy();
    detached = Detached();
}

void PhysicalConnection::beginConnect() {
    ApiTraceScope trace("PhysicalConnection::beginConnect", physicalConnectionLogger(), this);
    Detached previous;
    tranzo::ChannelConnector* connector = nullptr;
    tranzo::Channel* channel = nullptr;
    {
        ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
        if (!connector_) raise(KELO_E_CREATE_QUERY, "PhysicalConnection::beginConnect.no connector", PHYSICAL_CONNECTION_UNIT, __LINE__);
        channel = router_->createChannel();
        detach(previous, false);
        channel_ = channel;
        LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "m_channel : " << pointerText(channel_));
        connectSignal_->reset();
        // A new attempt is judged by its own outcome only.
        connectError_.release();
        valid_ = false;
        connector = connector_;
        connector->reference();
        channel->reference();
    }
    dispose(previous, connector);
    int32_t result = 0;
    try {
        result = connector->connect(address_.c_str(), channel, &proxy_, CONNECT_TIMEOUT_MS);
    } catch (...) {
        connector->release();
        channel->release();
        raise(KELO_E_CREATE_QUERY, "An Internal error occured during a call to connect()", PHYSICAL_CONNECTION_UNIT, __LINE__);
    }
    if (result != 0) {
        LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "error (" << result << ") on connecting to \"" << address_ << "\"");
        LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "faking connect_CB(...)");
        connectDone(result, address_.c_str(), channel);
    }
    connector->release();
    channel->release();
}

void PhysicalConnection::connectDone(int32_t code, const char* peerName, tranzo::Channel* channel) {
    ApiTraceScope trace("PhysicalConnection::connect_CB", physicalConnectionLogger(), this);
    try {
        LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "channel : " << pointerText(channel));
        {
            ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
            LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "m_channel : " << pointerText(channel_));
            // The outcome of an attempt that a later one or a cancel replaced.
            if (channel_ == nullptr || (channel != nullptr && channel != channel_)) return;
        }
        if (code != 0) {
            const std::string text = catalogueText(messageIdOf(KELO_E_CONNECT_FAILED),
                                                   vor::ArgList{ACE_CString(address_.c_str())},
                                                   " ... couldn't connect to server");
            InterfaceSmartPtr<IException> failure = createError(KELO_E_CONNECT_FAILED, text, PHYSICAL_CONNECTION_UNIT, __LINE__);
            ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
            connectError_ = failure;
        } else {
            proxy_.bindChannel(0, peerName, channel);
            Detached unused;
            unused.stub = makeStub(channel);
            {
                ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
                if (channel_ == channel) {
                    std::swap(stub_, unused.stub);
                    peerName_ = peerName ? peerName : "";
                    valid_ = true;
                }
            }
            dispose(unused, nullptr);
        }
    } catch (...) {
        // Runs on a messaging thread; the waiter learns the outcome below.
    }
    try {
        connectSignal_->signal();
    } catch (...) {
    }
}

tranzo::Stub* PhysicalConnection::makeStub(tranzo::Channel* channel) {
    const char* name = kind_ == PEER_DIRECTOR ? "IVorAPIConnectResp" : "IVorORK2APIConnectionManager";
    tranzo::Stub* stub = new (std::nothrow) tranzo::Stub(name, channel);
    if (!stub) raise(KELO_E_ALLOCATION, "ConnectionStub.Stub", PHYSICAL_CONNECTION_UNIT, __LINE__);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    tranzo::CallCompletion* receiver;
    if (kind_ == PEER_DIRECTOR) {
        IVorAPIConnectResp::registerPrototypes(prototypes);
        receiver = &directorAnswers_;
    } else {
        IVorORK2APIConnectionManager::registerPrototypes(prototypes);
        receiver = &managerAnswers_;
    }
    const int result = stub->bind(prototypes, receiver);
    if (result != 0)
        LOG4CXX_ERROR(physicalConnectionLogger(), "PhysicalConnection::initStub : the answers of " << name << " cannot be received from "
                                                                                << address_ << " (" << result << ")");
    return stub;
}

void PhysicalConnection::waitForConnect() {
    ApiTraceScope trace("PhysicalConnection::waitForConnect", physicalConnectionLogger(), this);
    const uint32_t limit = std::min(CONNECT_WAIT_LIMIT_SECONDS, managers_.configManager()->getTimeout());
    try {
        connectSignal_->wait(static_cast<int32_t>(limit));
    } catch (InterfaceSmartPtr<IException>& raised) {
        int32_t code = 0;
        if (raised) raised->getCode(&code);
        if (code == KELO_E_WAIT_TIMEOUT)
            raiseLogged(physicalConnectionLogger(), KELO_E_CONNECT_TIMEOUT,
                        catalogueText(messageIdOf(KELO_E_CONNECT_TIMEOUT), vor::ArgList{ACE_CString(address_.c_str())},
                                      "PhysicalConnection::waitForConnect.Timeout"),
                        PHYSICAL_CONNECTION_UNIT, __LINE__);
        if (raised) logException(physicalConnectionLogger(), raised.get());
        throw;
    }
    InterfaceSmartPtr<IException> stored;
    {
        ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
        stored = connectError_;
    }
    if (!stored) return;
    logException(physicalConnectionLogger(), stored.get());
    throw stored;
}

void PhysicalConnection::cancelConnect(const std::string& reason) {
    ApiTraceScope trace("PhysicalConnection::cancelConnect", physicalConnectionLogger(), this);
    const std::string text = catalogueText(messageIdOf(KELO_E_CONNECT_CANCELLED),
                                           vor::ArgList{ACE_CString(address_.c_str()), ACE_CString(reason.c_str())},
                                           " ... connection cancelled\x0C"
                                           "orcefully broken by an internal component");
    InterfaceSmartPtr<IException> cancelled = createError(KELO_E_CONNECT_CANCELLED, text, PHYSICAL_CONNECTION_UNIT, __LINE__);
    Detached detached;
    {
        ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
        detach(detached, true);
        valid_ = false;
        connectError_ = cancelled;
    }
    dispose(detached, nullptr);
    connectSignal_->signal();
}

void PhysicalConnection::channelLost() {
    ApiTraceScope trace("PhysicalConnection::retrieve_CB", physicalConnectionLogger(), this);
    try {
        // Whatever the manager lets go of, this object outlives the call.
        InterfaceSmartPtr<IPhysicalConnection> self(this);
        InterfaceSmartPtr<ConnectionManager> manager;
        {
            ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
            checkInitialized();
            valid_ = false;
            manager = manager_;
        }
        LOG4CXX_DEBUG(physicalConnectionLogger(), trace.prefix() << "disconnect detected from " << peerText(kind_));
        if (manager) manager->disconnectSensed(this);
    } catch (...) {
    }
}

ConnectionManager* PhysicalConnection::answerTarget(int32_t state, const char* method) {
    if (state != 0) {
        LOG4CXX_DEBUG(physicalConnectionLogger(), "PhysicalConnection : " << method << " from " << address_
                                                        << " did not arrive whole (" << state << "); dropped");
        return nullptr;
    }
    ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
    return manager_.get();
}

std::string PhysicalConnection::getPeerName() {
    ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
    checkInitialized();
    return peerName_;
}

std::string PhysicalConnection::getAddress() {
    ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
    checkInitialized();
    return address_;
}

tranzo::Channel* PhysicalConnection::getChannel() {
    ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
    checkInitialized();
    return channel_;
}

bool PhysicalConnection::isValid() {
    ObjectLock lock(objectLock(), PHYSICAL_CONNECTION_UNIT, __LINE__);
    checkInitialized();
    return valid_;
}

void PhysicalConnection::registerForReconnect(IReconnectDescriptor*) {
    ApiTraceScope trace("PhysicalConnection::registerForReconnect", physicalConnectionLogger(), this);
}

}  // namespace kelo
