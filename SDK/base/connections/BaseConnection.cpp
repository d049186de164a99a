#include "SDK/base/connections/BaseConnection.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/connections/ClientSecurityContext.h"
#include "SDK/base/actions/CloseConnection.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/actions/InitConnection.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/PendingActions.h"
#include "interfaces/client/ReceiverNames.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "SDK/base/contracts/TransportBinding.h"
#include "SDK/base/core/WaitHandle.h"

#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"
#include "base/VorLogger.h"

#include <new>
#include <utility>

namespace kelo {

namespace {
const char BASE_CONNECTION_UNIT[] = "KeloBaseConnection";
const int32_t KELO_E_CONNECTION_CLOSED = static_cast<int32_t>(0x86004E9F);
const int32_t KELO_E_CONNECTION_SHUT_DOWN = static_cast<int32_t>(0x86004EA0);
const int32_t KELO_E_MARSHAL = static_cast<int32_t>(0x86004E8B);

VOR_LOGGER_REF(baseConnectionLogger, "api.base.BaseConnection")

// An error with the catalogue text of its code's message id (arguments
// optional) or the fallback.
InterfaceSmartPtr<IException> catalogueError(int32_t code, const vor::ArgList& arguments, const char* fallback,
                                             long line) {
    return createError(code, catalogueText(messageIdOf(code), arguments, fallback), BASE_CONNECTION_UNIT, line);
}

std::string text(const corvCDRMarshal::Owned<ACE_CString>& value) {
    return value ? std::string(value->c_str(), value->length()) : std::string();
}

}  // namespace

BaseConnection::BaseConnection() { ApiTraceScope trace("BaseConnection::BaseConnection", baseConnectionLogger(), this); }

BaseConnection::~BaseConnection() {
    ApiTraceScope trace("BaseConnection::~BaseConnection", baseConnectionLogger(), this);
    if (securityContext_) {
        try {
            securityContext_->unbind();
        } catch (...) {
        }
    }
}

void BaseConnection::endOfApiReferences() {
    ApiTraceScope trace("BaseConnection::destroy", baseConnectionLogger(), this);
    try {
        freeProxyAndStub();
    } catch (...) {
    }
    // The object goes with the messaging layer's last reference.
    IVorORK2APIConnection::CallCompletionImp::release();
}

int32_t BaseConnection::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IConnection, static_cast<IConnection*>(this)},
                        {IID_IConnection2, static_cast<IConnection2*>(this)},
                        {IID_IConnection3, static_cast<IConnection3*>(this)},
                        {IID_IActionHandler, static_cast<IActionHandler*>(this)},
                        {IID_IReconnectHost, static_cast<IReconnectHost*>(this)},
                        {IID_IReconnectSync, static_cast<IReconnectSync*>(this)},
                        {IID_IApiShutdownClient, static_cast<IApiShutdownClient*>(this)}},
                       BASE_CONNECTION_UNIT);
}

// ------------------------------------------------------ the user's operations

void BaseConnection::checkValid() {
    InterfaceSmartPtr<IException> reason;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        if (isValid_ || !exception_) return;
        reason = exception_;
    }
    logException(baseConnectionLogger(), reason.get());
    throw reason;
}

void BaseConnection::checkUsable(bool requireInitialized) {
    KeloAPI::checkInitialized();
    if (requireInitialized) {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        checkInitialized();
    }
    checkValid();
}

int32_t BaseConnection::getId(const char** id) {
    ApiTraceScope trace("BaseConnection::getId", baseConnectionLogger(), this);
    return runBoundary(BASE_CONNECTION_UNIT, __LINE__, [&]() -> int32_t {
        checkUsable(false);
        reportAssertion(id != nullptr, "id != KELO_NULL_PTR [BaseConnection::getId]", BASE_CONNECTION_UNIT, __LINE__);
        if (!id) raise(KELO_E_NULL_ARGUMENT, "BaseConnection::getId.id", BASE_CONNECTION_UNIT, __LINE__);
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        *id = connectionId_.c_str();
        return 0;
    });
}

int32_t BaseConnection::close(int32_t, int32_t) {
    // Letting the API singleton's reference go may leave the caller's as the
    // last: the object stays until close returns.
    InterfaceSmartPtr<IConnection> keepAlive(static_cast<IConnection*>(this));
    ApiTraceScope trace("BaseConnection::close", baseConnectionLogger(), this);
    runBoundary(BASE_CONNECTION_UNIT, __LINE__, [&]() -> int32_t {
        bool first = false;
        InterfaceSmartPtr<IException> reason;
        InterfaceSmartPtr<IClientSecurityContext> context;
        int32_t shutdownClientId = 0;
        {
            ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
            if (!isClosed_) {
                first = true;
                isClosed_ = true;
                reason = catalogueError(KELO_E_CONNECTION_CLOSED, {}, "connection already closed by the client",
                                        __LINE__);
                exception_ = reason;
                context = securityContext_;
            }
            shutdownClientId = std::exchange(shutdownClientId_, 0);
        }
        if (first) {
            try {
                if (context) context->invalidateCallback();
            } catch (...) {
            }
            closeAllSessions();
            terminate(reason.get());
            failPendingActions(reason.get());
        }
        if (shutdownClientId != 0) KeloAPI::unregisterShutdownClient(shutdownClientId);
        return 0;
    });
    try {
        freeProxyAndStub();
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        physicalConnection_.release();
    } catch (...) {
    }
    return 0;
}

// ------------------------------------------------------------------ binding

void BaseConnection::initialize(IApiManagers& managers, const std::string& clusterUrl,
                                const std::string& applicationName, IConnectionSecurityCallback* callback) {
    ApiTraceScope trace("BaseConnection::initialize", baseConnectionLogger(), this);
    InterfaceSmartPtr<IClientSecurityContext> context;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "ConnectionObject.Already Init", BASE_CONNECTION_UNIT, __LINE__);
        managers_ = &managers;
        applicationName_ = applicationName;
        clusterUrl_ = clusterUrl;
        ClientSecurityContext* made = new (std::nothrow) ClientSecurityContext(callback, applicationName_, managers);
        if (!made)
            raise(KELO_E_ALLOCATION, "BaseConnection::initialize.create ClientSecurityContext", BASE_CONNECTION_UNIT, __LINE__);
        securityContext_ =
            queryMade<IClientSecurityContext>(made, IID_IClientSecurityContext, "QI.IClientSecurityContext", BASE_CONNECTION_UNIT,
                                              __LINE__);
        context = securityContext_;
    }
    // Bound outside the connection's lock, as the clean-up unbinds it: the
    // context's own lock and the security library's are never taken under it.
    context->bind();
    const int32_t id = KeloAPI::registerShutdownClient(this);
    reportAssertion(id != 0, "m_shutdownClientId != 0 [BaseConnection::initialize]", BASE_CONNECTION_UNIT, __LINE__);
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    shutdownClientId_ = id;
    setInitialized(true);
}

void BaseConnection::enable(IPhysicalConnection* connection, bool sendInit) {
    ApiTraceScope trace("BaseConnection::enable", baseConnectionLogger(), this);
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        checkInitialized();
        physicalConnection_ = connection;
        stubName_ = remoteConnectionName_;
    }
    allocProxyAndStub(connection ? connection->getChannel() : nullptr);
    if (!sendInit) return;
    InitConnection* made = new (std::nothrow) InitConnection(this);
    if (!made) raise(KELO_E_ALLOCATION, "connection::enable.create.ActionInitConnection", BASE_CONNECTION_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_CONNECTION_UNIT, __LINE__);
    // A broken transport fails it rather than starting a reconnection.
    action->setShouldFailOnAnyError(true);
    runAction(action.get(), "connection::enable.connection.Submit - WaitHandle.Missing");
    setIsConnected(true);
}

void BaseConnection::runAction(IAction* action, const char* missingHandleText) {
    ActionCancelGuard guard(action, this);
    InterfaceSmartPtr<IWaitHandle> waitHandle;
    *&waitHandle = submit(action, true);
    if (!waitHandle) raise(KELO_E_CREATE_QUERY, missingHandleText, BASE_CONNECTION_UNIT, __LINE__);
    waitForAnswer(action, waitHandle.get(), baseConnectionLogger());
    if (action->getState() == ACTION_FAILED) action->throwLastException();
}

void BaseConnection::allocProxyAndStub(tranzo::Channel* channel) {
    ApiTraceScope trace("BaseConnection::allocProxyAndStub", baseConnectionLogger(), this);
    freeProxyAndStub();
    std::string peerName;
    std::string stubName;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        peerName = remoteConnectionName_;
        stubName = stubName_;
    }
    TransportBinding made = bindTransport<IVorORK2APIConnection>(channel, peerName, this, stubName);
    if (!made.proxy) raise(KELO_E_ALLOCATION, "Proxy.ConnectionInstance", BASE_CONNECTION_UNIT, __LINE__);
    if (made.stubName != stubName)
        LOG4CXX_DEBUG(baseConnectionLogger(), trace.prefix() << "retrying registration with Interface ID: " << made.stubName);
    const bool stubBound = made.stub != nullptr;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        std::swap(proxy_, made.proxy);
        std::swap(stub_, made.stub);
        stubName_ = made.stubName;
    }
    // What another binding made meanwhile.
    destroyTransport(made.proxy, made.stub);
    if (made.bound == -1 && !stubBound)
        raise(KELO_E_ALLOCATION, "BaseConnection::allocProxyAndStub.Stub.ConnectionInstance", BASE_CONNECTION_UNIT, __LINE__);
    if (made.bound != 0)
        raise(KELO_E_CREATE_QUERY,
              "BaseConnection::allocProxyAndStub.registerCalls[unable to register calls on stub]", BASE_CONNECTION_UNIT, __LINE__);
}

void BaseConnection::freeProxyAndStub() {
    ApiTraceScope trace("BaseConnection::freeProxyAndStub", baseConnectionLogger(), this);
    tranzo::Proxy* proxy = nullptr;
    tranzo::Stub* stub = nullptr;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        proxy = std::exchange(proxy_, nullptr);
        stub = std::exchange(stub_, nullptr);
    }
    destroyTransport(proxy, stub);
}

void BaseConnection::terminate(IException* reason) {
    ApiTraceScope trace("BaseConnection::terminate", baseConnectionLogger(), this);
    try {
        if (!getIsConnected() || !getIsValid()) return;
        setLastException(reason);
        setIsValid(false);
        CloseConnection* made = new (std::nothrow) CloseConnection(getProxy(), getPhysicalConnection());
        if (!made) return;
        InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_CONNECTION_UNIT, __LINE__);
        action->setShouldFailOnAnyError(true);
        {
            ActionCancelGuard guard(action.get(), this);
            InterfaceSmartPtr<IWaitHandle> waitHandle;
            *&waitHandle = submit(action.get(), true);
            // Whatever the manager answers, the connection ends.
            if (waitHandle) waitHandle->wait(action->getTimeoutInSeconds());
        }
        setIsConnected(false);
    } catch (...) {
    }
}

void BaseConnection::signalForShutdown() {
    ApiTraceScope trace("BaseConnection::signalForShutdown", baseConnectionLogger(), this);
    try {
        // Outside the lock: unbinding the stub waits for a call being handed to it.
        freeProxyAndStub();
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        physicalConnection_.release();
        for (auto& entry : pendingActions_) {
            IAction* action = entry.second.get();
            action->setLastException(catalogueError(KELO_E_SHUT_DOWN,
                                                    vor::ArgList{ACE_CString(action->getName().c_str())},
                                                    "action aborted due to API being shutdown", __LINE__)
                                         .get());
            action->setState(ACTION_FAILED);
            if (IWaitHandle* waitHandle = action->getWaitHandle()) waitHandle->signal();
        }
        exception_ = catalogueError(KELO_E_CONNECTION_SHUT_DOWN, {}, "conneciton was already shutdown by the client",
                                    __LINE__);
        isValid_ = false;
    } catch (...) {
    }
}

// ----------------------------------------------------------- the actions

IWaitHandle* BaseConnection::submit(IAction* action, bool keepHandler) {
    ApiTraceScope trace("BaseConnection::submit", baseConnectionLogger(), this);
    reportAssertion(action != nullptr, "action != KELO_NULL_PTR [BaseConnection::submit]", BASE_CONNECTION_UNIT, __LINE__);
    if (!action) raise(KELO_E_NULL_ARGUMENT, "action", BASE_CONNECTION_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> held(action);
    if (!keepHandler) action->setHandler(this);
    InterfaceSmartPtr<IWaitHandle> waitHandle =
        attachWaitHandle(action, "Connection.submit.create wait handle", BASE_CONNECTION_UNIT, __LINE__);
    const std::string& context = action->getContext();
    bool lostTooLong = false;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        checkInitialized();
        pendingActions_.emplace(context, held);
        action->execute();
        // A disconnected connection leaves the action disconnected (or
        // failed, when it fails on any error) until it has reconnected, or
        // until the loss has outlasted the wait limit.
        if (!isConnected_) action->disconnectSensed();
        lostTooLong = this->lostTooLong();
    }
    if (lostTooLong)
        if (BaseAction* waiting = dynamic_cast<BaseAction*>(action)) waiting->waitLimitPassed();
    if (!getIsConnected() && !action->getShouldFailOnAnyError()) beginReconnect();
    return waitHandle.detach();
}

void BaseConnection::cancel(IAction* action) {
    ApiTraceScope trace("BaseConnection::cancel", baseConnectionLogger(), this);
    if (!action) return;
    InterfaceSmartPtr<IAction> removed;
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    checkInitialized();
    removed = takePendingAction(pendingActions_, action);
}

InterfaceSmartPtr<IAction> BaseConnection::getAction(const std::string& context, bool checkFinished) {
    ApiTraceScope trace("BaseConnection::getAction", baseConnectionLogger(), this);
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    checkInitialized();
    auto found = pendingActions_.find(context);
    if (found == pendingActions_.end()) raise(KELO_E_ACTION_NOT_PENDING, "Connection", BASE_CONNECTION_UNIT, __LINE__);
    if (checkFinished) {
        const int32_t state = found->second->getState();
        if (state == ACTION_FAILED || state == ACTION_SUCCEEDED)
            raise(KELO_E_ACTION_NOT_PENDING, "Connection", BASE_CONNECTION_UNIT, __LINE__);
    }
    return found->second;
}

void BaseConnection::failPendingActions(IException* error) {
    ApiTraceScope trace("BaseConnection::failPendingActions", baseConnectionLogger(), this);
    std::map<std::string, InterfaceSmartPtr<IAction>> failed;
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    for (auto& entry : pendingActions_) {
        IAction* action = entry.second.get();
        action->setLastException(error);
        action->setState(ACTION_FAILED);
        if (IWaitHandle* waitHandle = action->getWaitHandle()) waitHandle->signal();
    }
    failed.swap(pendingActions_);
    exception_ = error;
    isValid_ = false;
}

std::vector<InterfaceSmartPtr<IAction>> BaseConnection::pendingActionsCopy() {
    std::vector<InterfaceSmartPtr<IAction>> actions;
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    for (const auto& entry : pendingActions_) actions.push_back(entry.second);
    return actions;
}

std::vector<std::string> BaseConnection::pendingContexts() {
    std::vector<std::string> contexts;
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    for (const auto& entry : pendingActions_) contexts.push_back(entry.first);
    return contexts;
}

// ------------------------------------------------------ the receiving side

void BaseConnection::complete(int32_t error, tranzo::Call* call) {
    ApiTraceScope trace("BaseConnection::retrieve_CB", baseConnectionLogger(), this);
    try {
        IVorORK2APIConnection::CallCompletionImp::complete(error, call);
        if (error == 0) return;
        std::string address;
        bool lost = false;
        uint32_t loss = 0;
        {
            ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
            checkInitialized();
            sessionsResolved_ = false;
            lost = isConnected_;
            if (isConnected_) ++losses_;
            loss = losses_;
            isConnected_ = false;
            // An action that fails on any error leaves the table (its cancel)
            // while it is told: the table is walked on a copy.
            for (const InterfaceSmartPtr<IAction>& action : pendingActionsCopy()) action->disconnectSensed();
            if (physicalConnection_) address = physicalConnection_->getAddress();
        }
        LOG4CXX_DEBUG(baseConnectionLogger(), trace.prefix() << "disconnect detected from " << address);
        if (lost) watchLoss(loss);
        beginReconnect();
    } catch (...) {
    }
}

void BaseConnection::checkForMarshalError() {
    ApiTraceScope trace("BaseConnection::checkForMarshalError", baseConnectionLogger(), this);
    if (IVorORK2APIConnection::CallCompletionImp::getState() >= 0) return;
    InterfaceSmartPtr<IException> error =
        catalogueError(KELO_E_MARSHAL, {}, "error during marshalling ... data lost", __LINE__);
    failPendingActions(error.get());
    throw error;
}

IVorORK2APIConnection::CallCompletionImp* BaseConnection::answersOf(IAction* action) {
    return dynamic_cast<IVorORK2APIConnection::CallCompletionImp*>(action);
}

IVorORK2APIConnection::CallCompletionImp* BaseConnection::routeTarget(
    const char* handler, const std::string& context, std::initializer_list<std::pair<const char*, bool>> required) {
    checkForMarshalError();
    for (const auto& argument : required) {
        if (argument.second) continue;
        const std::string text = std::string("BaseConnection::") + handler + "." + argument.first;
        LOG4CXX_ERROR(baseConnectionLogger(), text);
        raise(KELO_E_INVALID_POINTER, text, BASE_CONNECTION_UNIT, __LINE__);
    }
    InterfaceSmartPtr<IAction> action = getAction(context, true);
    // The action stays alive through the routing: the table's reference may go meanwhile.
    IVorORK2APIConnection::CallCompletionImp* answers = answersOf(action.get());
    if (answers) answers->reference();
    return answers;
}

namespace {
// Runs a routed answer and lets the action's messaging reference go.
template <class Call>
void routeTo(IVorORK2APIConnection::CallCompletionImp* target, Call call) {
    if (!target) return;
    try {
        call(*target);
    } catch (...) {
    }
    target->release();
}
}  // namespace

void BaseConnection::initFinished() {
    ApiTraceScope trace("BaseConnection::initFinished", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("initFinished", INIT_CONTEXT, {}), [](auto& target) { target.initFinished(); });
    } catch (...) {
    }
}

void BaseConnection::sessionCreated(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t sessionId,
                                    const ACE_CString& sessionReceiverName, AttributeList& attributes) {
    ApiTraceScope trace("BaseConnection::sessionCreated", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("sessionCreated", text(contextID), {{"contextID", contextID != nullptr}}),
                [&](auto& target) { target.sessionCreated(std::move(contextID), sessionId, sessionReceiverName, attributes); });
    } catch (...) {
    }
}

void BaseConnection::createSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                         corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseConnection::createSessionFailed", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("createSessionFailed", text(contextID),
                            {{"contextID", contextID != nullptr}, {"errorInfo", errorInfo != nullptr}}),
                [&](auto& target) { target.createSessionFailed(std::move(contextID), std::move(errorInfo)); });
    } catch (...) {
    }
}

void BaseConnection::sessionAttached(corvCDRMarshal::Owned<ACE_CString> contextID,
                                     const ACE_CString& sessionReceiverName) {
    ApiTraceScope trace("BaseConnection::sessionAttached", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("sessionAttached", text(contextID), {{"contextID", contextID != nullptr}}),
                [&](auto& target) { target.sessionAttached(std::move(contextID), sessionReceiverName); });
    } catch (...) {
    }
}

void BaseConnection::attachSessionFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                                         corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseConnection::attachSessionFailed", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("attachSessionFailed", text(contextID),
                            {{"contextID", contextID != nullptr}, {"errorInfo", errorInfo != nullptr}}),
                [&](auto& target) { target.attachSessionFailed(std::move(contextID), std::move(errorInfo)); });
    } catch (...) {
    }
}

void BaseConnection::getSessionsResult(corvCDRMarshal::Owned<SessionArray> sessionArray) {
    ApiTraceScope trace("BaseConnection::getSessionsResult", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("getSessionsResult", GET_SESSIONS_CONTEXT, {{"sessionArray", sessionArray != nullptr}}),
                [&](auto& target) { target.getSessionsResult(std::move(sessionArray)); });
    } catch (...) {
    }
}

void BaseConnection::getSessionsFailed(corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseConnection::getSessionsFailed", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("getSessionsFailed", GET_SESSIONS_CONTEXT, {{"errorInfo", errorInfo != nullptr}}),
                [&](auto& target) { target.getSessionsFailed(std::move(errorInfo)); });
    } catch (...) {
    }
}

void BaseConnection::closeReturn() {
    ApiTraceScope trace("BaseConnection::closeReturn", baseConnectionLogger(), this);
    try {
        routeTo(routeTarget("closeReturn", CLOSE_CONTEXT, {}), [](auto& target) { target.closeReturn(); });
    } catch (...) {
    }
}

void BaseConnection::suspend() {
    ApiTraceScope trace("BaseConnection::suspend", baseConnectionLogger(), this);
    try {
        LOG4CXX_DEBUG(baseConnectionLogger(), "connection.suspend(CID=" << getConnectionId() << ") triggered in API from Front-End");
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        isSuspended_ = true;
        signalSuspendResume(true);
    } catch (...) {
    }
}

void BaseConnection::resume() {
    ApiTraceScope trace("BaseConnection::resume", baseConnectionLogger(), this);
    try {
        LOG4CXX_DEBUG(baseConnectionLogger(), "resume(SID=" << getConnectionId() << ") triggered in API from Front-End");
        ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
        isSuspended_ = false;
        signalSuspendResume(false);
    } catch (...) {
    }
}

void BaseConnection::signalSuspendResume(bool suspend) {
    ApiTraceScope trace("BaseConnection::signalSuspendResume", baseConnectionLogger(), this);
    for (const InterfaceSmartPtr<IAction>& action : pendingActionsCopy()) {
        IVorORK2APIConnection::CallCompletionImp* answers = answersOf(action.get());
        if (!answers) continue;
        if (suspend)
            answers->suspend();
        else
            answers->resume();
    }
}

// ------------------------------------------------------------------ accessors

std::string BaseConnection::getConnectionId() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return connectionId_;
}

void BaseConnection::setConnectionId(const std::string& id) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    connectionId_ = id;
}

void BaseConnection::setRemoteConnectionName(const std::string& name) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    remoteConnectionName_ = name;
}

std::string BaseConnection::getStubName() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return stubName_;
}

std::string BaseConnection::getApplicationName() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return applicationName_;
}

std::string BaseConnection::getClusterUrl() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return clusterUrl_;
}

std::string BaseConnection::getManagerUrl() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return managerUrl_;
}

void BaseConnection::setManagerUrl(const std::string& url) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    managerUrl_ = url;
}

std::string BaseConnection::getSubmissionUser() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return submissionUser_;
}

void BaseConnection::setSubmissionUser(const std::string& user) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    submissionUser_ = user;
}

bool BaseConnection::getIsConnected() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return isConnected_;
}

void BaseConnection::setIsConnected(bool connected) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    isConnected_ = connected;
}

bool BaseConnection::getIsValid() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return isValid_;
}

void BaseConnection::setIsValid(bool valid) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    isValid_ = valid;
}

bool BaseConnection::getIsClosed() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return isClosed_;
}

void BaseConnection::setIsClosed(bool closed) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    isClosed_ = closed;
}

bool BaseConnection::getIsSuspended() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return isSuspended_;
}

void BaseConnection::getLastException(IException** out) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    if (!out) return;
    *out = exception_.get();
    if (*out) (*out)->AddRef();
}

void BaseConnection::setLastException(IException* exception) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    exception_ = exception;
}

IClientSecurityContext* BaseConnection::getSecurityContext() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    return securityContext_.get();
}

tranzo::Proxy* BaseConnection::getProxy() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    reportAssertion(proxy_ != nullptr, "m_proxy != KELO_NULL_PTR [BaseConnection]", BASE_CONNECTION_UNIT, __LINE__);
    return proxy_;
}

IPhysicalConnection* BaseConnection::getPhysicalConnection() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_UNIT, __LINE__);
    reportAssertion(physicalConnection_.get() != nullptr, "m_physicalConnection != KELO_NULL_PTR [BaseConnection]",
                    BASE_CONNECTION_UNIT, __LINE__);
    return physicalConnection_.get();
}

}  // namespace kelo
