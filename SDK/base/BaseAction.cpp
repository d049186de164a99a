/*
 * Carries one request to the peer from creation to its end and keeps its state, error, handler and
 * waiter under the object lock. A subclass's execute sends, sendCompleted takes the transport's
 * result, and the answer ends in completeWith, directly or through the failure methods. Ending an
 * action stores its state first, then tells the handler, then signals the waiter. A disconnect
 * parks the action until reconnectSuccessful runs execute again or reconnectFailed ends it.
 */
#include "BaseAction.h"

#include "ErrorLogForm.h"
#include "ExceptionTranslation.h"
#include "InterfaceIds.h"
#include "KeloAPI.h"
#include "KeloConfigManager.h"
#include "ObjectLock.h"
#include "Proxy.h"
#include "ReceiverNames.h"

#include <cstdint>

namespace kelo {

namespace {
const char UNIT[] = "BaseAction";

const log4cxx::LoggerPtr& baseLogger() {
    static log4cxx::LoggerPtr actionLogger = log4cxx::Logger::getLogger("api.base.actions.BaseAction");
    return actionLogger;
}
}  // namespace

int32_t apiCallTimeout() {
    const uint32_t seconds = KeloAPI::getConfigManager()->getTimeout();
    // The configured value is unsigned, so one beyond INT32_MAX would not fit the signed result:
    // 60 stays 60, while 3000000000 becomes TIMEOUT_INFINITE.
    return seconds > static_cast<uint32_t>(INT32_MAX) ? TIMEOUT_INFINITE : static_cast<int32_t>(seconds);
}

// An empty context asks for a generated receiver name, and an empty generated name is raised as an
// allocation failure. The logger follows the action's name, so AttachSession logs to
// "api.base.actions.AttachSession".
BaseAction::BaseAction(const std::string& name, IPhysicalConnection* connection, const std::string& context)
    : name_(name), logger_(log4cxx::Logger::getLogger("api.base.actions." + name)) {
    connection_ = connection;
    if (context.empty()) {
        const ACE_CString made = corvCDRMarshal::newReceiverName();
        if (made.length() == 0) raise(KELO_E_ALLOCATION, "BaseAction.Context", UNIT, __LINE__);
        context_.assign(made.c_str(), made.length());
    } else {
        context_ = context;
    }
    LOG4CXX_DEBUG(baseLogger(), "BaseAction(" << name_ << ", " << context_ << ")");
}

BaseAction::~BaseAction() {
    // Gives back the reference that setProxy took.
    if (proxy_) proxy_->release();
}

int32_t BaseAction::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IAction, static_cast<IAction*>(this)}, {IID_IReconnectSync, static_cast<IReconnectSync*>(this)}},
                       UNIT);
}

void BaseAction::destroy() { releaseMessagingReference(); }

std::string BaseAction::getName() { return name_; }

std::string BaseAction::getContext() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return context_;
}

void BaseAction::setContext(const std::string& context) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    context_ = context;
}

void BaseAction::setHandler(IActionHandler* handler) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    handler_ = handler;
}

// The pointer comes without a reference of its own, so it is good only while something else still
// holds the handler.
IActionHandler* BaseAction::getHandler() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return handler_.get();
}

void BaseAction::setWaitHandle(IWaitHandle* waitHandle) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    waitHandle_ = waitHandle;
}

IWaitHandle* BaseAction::getWaitHandle() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return waitHandle_.get();
}

int32_t BaseAction::getState() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return state_;
}

void BaseAction::setState(int32_t state) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    state_ = state;
}

// Throws the stored exception as an InterfaceSmartPtr<IException>, the type a catch clause has to
// name. With nothing stored it raises KELO_E_CREATE_QUERY with the action's name instead.
void BaseAction::throwLastException() {
    InterfaceSmartPtr<IException> stored;
    {
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        // Copied under the lock and thrown after it, so the exception stays alive even if another
        // thread replaces lastException_ meanwhile.
        stored = lastException_;
    }
    if (stored) {
        logException(logger_, stored.get());
        throw stored;
    }
    reportAssertion(false, "lastException != KELO_NULL_PTR [BaseAction::throwLastException]", UNIT, __LINE__);
    raiseLogged(logger_, KELO_E_CREATE_QUERY,
                catalogueText(messageIdOf(KELO_E_CREATE_QUERY), vor::ArgList{ACE_CString(name_.c_str())},
                              "Internal Exception in action"), UNIT,
                __LINE__);
}

void BaseAction::setLastException(IException* exception) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    lastException_ = exception;
}

// The caller receives its own reference and must release it. With no error stored, *out becomes
// null; a null out is ignored.
void BaseAction::getLastException(IException** out) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    if (!out) return;
    *out = lastException_.get();
    if (*out) (*out)->AddRef();
}

int32_t BaseAction::getTimeoutInSeconds() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return timeoutInSeconds_;
}

void BaseAction::setTimeoutInSeconds(int32_t seconds) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    timeoutInSeconds_ = seconds;
}

IPhysicalConnection* BaseAction::getPhysicalConnection() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return connection_.get();
}

tranzo::Proxy* BaseAction::getProxy() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return proxy_;
}

void BaseAction::setProxy(tranzo::Proxy* proxy) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    // Setting the same proxy again changes no reference count and does not bind the sender anew.
    if (proxy == proxy_) return;
    reportAssertion(proxy != nullptr, "proxy != KELO_NULL_PTR [BaseAction::freeProxy]", UNIT, __LINE__);
    // The new reference is taken before the old one is given up; the action holds one reference to
    // its current proxy.
    if (proxy) proxy->reference();
    if (proxy_) proxy_->release();
    proxy_ = proxy;
    bindSender(proxy_);
}

void BaseAction::setShouldFailOnAnyError(bool fail) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    shouldFailOnAnyError_ = fail;
}

bool BaseAction::getShouldFailOnAnyError() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return shouldFailOnAnyError_;
}

void BaseAction::disconnectSensed() {
    {
        // A completed or failed action stays as it ended.
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        if (state_ == ACTION_SUCCEEDED || state_ == ACTION_FAILED) return;
        state_ = ACTION_DISCONNECTED;
    }
    // Called after the lock is gone, since this ends in completeWith and so in the handler and
    // waiter. Without the flag the action waits in ACTION_DISCONNECTED for the outcome of the
    // reconnection.
    if (getShouldFailOnAnyError()) reconnectFailed(nullptr, nullptr);
}

// Sends the request again, but only for an action that disconnectSensed has parked; one that ended
// before the disconnect is not repeated.
void BaseAction::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor*) {
    if (getState() == ACTION_DISCONNECTED) execute();
}

void BaseAction::reconnectFailed(IReconnectHost*, IReconnectDescriptor*) {
    fatalError(KELO_E_CLIENT_DISCONNECTED, "Client disconnected from system", UNIT, __LINE__, name_);
}

// The steps run one after the other without a common lock: the handler and
// the waiter take their own.
void BaseAction::completeWith(int32_t state, bool signal) {
    LOG4CXX_DEBUG(logger_, "completeWith(" << name_ << ", " << getContext() << ", " << state << ")");
    setState(state);
    // These counted copies keep handler and waiter alive while they are called outside the lock,
    // even if a setter replaces them in between.
    InterfaceSmartPtr<IActionHandler> handler;
    InterfaceSmartPtr<IWaitHandle> waitHandle;
    {
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        handler = handler_;
        waitHandle = waitHandle_;
    }
    try {
        // A handler that is shut down refuses; the waiter must wake all the same.
        if (handler) handler->cancel(this);
    } catch (...) {
        LOG4CXX_DEBUG(logger_, "completeWith(" << name_ << ") : the handler refused to cancel the action");
    }
    // Comes after setState, so a woken thread reads the final state and not the one before it.
    if (signal && waitHandle) waitHandle->signal();
    completed();
}

void BaseAction::fatalError(int32_t code, const char* fallback, const char* unit, long line,
                            const std::string& param0, const std::string& param1, const std::string& param2) {
    vor::ArgList arguments;
    int number = 0;
    for (const std::string* param : {&param0, &param1, &param2}) {
        ++number;
        // Empty parameters are left out and later ones move up: "A", "", "C" gives the arguments
        // {A, C}, so C fills the second place in the text. The log line still shows C as param2,
        // its original position.
        if (param->empty()) continue;
        LOG4CXX_DEBUG(logger_, "param" << number - 1 << ": " << *param);
        arguments.push_back(ACE_CString(param->c_str()));
    }
    fatalErrorImpl(code, catalogueTextOrWarn(logger_, code, arguments, fallback, unit, line), unit, line);
}

void BaseAction::fatalErrorImpl(int32_t code, const std::string& text, const char* unit, long line) {
    LOG4CXX_DEBUG(logger_, "fatalError(" << name_ << ", " << code << ", " << text << ")");
    // The error must be stored before completeWith wakes the waiter, which may call
    // throwLastException at once.
    setLastException(createError(code, text, unit, line).get());
    completeWith(ACTION_FAILED, true);
}

void BaseAction::failWithPeerError(const IVorErrorInfo* errorInfo, const char* unit, long line) {
    InterfaceSmartPtr<IException> failure;
    // The order matters: a null errorInfo is caught before the translation is tried. A negative
    // result or an empty exception also leads to the substitute error, so the action never ends
    // here without a stored failure.
    if (!errorInfo || ikeloTranslateException(errorInfo, &failure) < 0 || !failure)
        failure = createError(KELO_E_UNEXPECTED, getName() + ": the peer's failure answer could not be read", unit, line);
    setLastException(failure.get());
    completeWith(ACTION_FAILED, true);
}

void BaseAction::setLastCommError(int32_t code) {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    // Zero does not clear an earlier error: reports of 0, 5 and 0 leave 5.
    if (code != 0) lastCommError_ = code;
}

int32_t BaseAction::getLastCommError() {
    ObjectLock lock(objectLock(), UNIT, __LINE__);
    return lastCommError_;
}

// Ends the action as disconnected when a communication error is on record and the action is set to
// fail on any error; otherwise the error is merely kept.
void BaseAction::validateConnection() {
    if (getLastCommError() != 0 && getShouldFailOnAnyError()) reconnectFailed(nullptr, nullptr);
}

// Cancels the action with its handler when the scope is left, by return or by exception. An empty
// action_ or handler_ turns the guard off.
ActionCancelGuard::~ActionCancelGuard() {
    if (!action_ || !handler_) return;
    try {
        handler_->cancel(action_.get());
    } catch (...) {
        // Runs while a failure may be leaving the scope: nothing may leave it.
    }
}

void BaseAction::sendCompleted(int32_t error) {
    try {
        if (error == 0) {
            // Holding the lock over both calls makes test and change one step; getState and
            // setState take it again, so it has to be reentrant. If the answer overtook this
            // report, the state is already ACTION_SUCCEEDED or ACTION_FAILED and is not set back
            // to ACTION_SENT.
            ObjectLock lock(objectLock(), UNIT, __LINE__);
            if (getState() == ACTION_EXECUTING) setState(ACTION_SENT);
        }
        setLastCommError(error);
        validateConnection();
    } catch (...) {
    }
}

}  // namespace kelo
