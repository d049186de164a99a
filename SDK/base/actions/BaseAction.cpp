#include "SDK/base/actions/BaseAction.h"

#include "SDK/base/core/DisconnectedWaitLimit.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/ExceptionTranslation.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/ObjectLock.h"
#include "messaging/calls/Proxy.h"
#include "interfaces/client/ReceiverNames.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "base/VorLogger.h"

#include <ace/UUID.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <string_view>

namespace kelo {

namespace {
const char BASE_ACTION_UNIT[] = "BaseAction";
// A typed sender's result for arguments it could not encode.
constexpr int32_t NOT_ENCODED = -100;

// The UUID's text of a 36-character UUID text (lower-case hexadecimal
// digits); "" for anything else.
std::string uuidText(const std::string& text) {
    if (text.size() != 36) return "";
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return "";
    }
    ACE_Utils::UUID uuid;
    uuid.from_string(ACE_CString(text.c_str()));
    const ACE_CString* back = uuid.to_string();
    if (!back || back->length() != 36) return "";
    const std::string parsed(back->c_str(), back->length());
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != parsed[i]) return "";
    return parsed;
}

VOR_LOGGER_REF(baseLogger, "api.base.actions.BaseAction")

// "api.base.actions." and the action's name, looked up once per name: the
// library's own lookup takes its hierarchy's lock and converts the name each
// time, and an action is made for every task. Kept for the process's life,
// as every logger of the library is.
const log4cxx::LoggerPtr& lookUpActionLogger(const char* name) {
    static std::mutex lock;
    static auto* const known = new std::map<std::string, log4cxx::LoggerPtr, std::less<>>();
    std::lock_guard<std::mutex> held(lock);
    auto found = known->find(std::string_view(name));
    if (found == known->end())
        found = known->emplace(name, log4cxx::Logger::getLogger(std::string("api.base.actions.") + name)).first;
    return found->second;
}

// The same, first by the name's address among the last few this thread
// asked for: a name is a literal, and a thread making a task's actions asks
// for two or three names over and over, where the lookup above takes its
// lock and compares texts each time.
const log4cxx::LoggerPtr& actionLoggerNamed(const char* name) {
    struct Recent {
        const char* name = nullptr;
        const log4cxx::LoggerPtr* logger = nullptr;
    };
    constexpr size_t RECENT = 4;
    thread_local Recent recent[RECENT];
    thread_local size_t next = 0;
    for (const Recent& known : recent)
        if (known.name == name) return *known.logger;
    const log4cxx::LoggerPtr& logger = lookUpActionLogger(name);
    recent[next] = {name, &logger};
    next = (next + 1) % RECENT;
    return logger;
}
}  // namespace

namespace {
int32_t asWaitSeconds(uint32_t seconds) {
    return seconds > static_cast<uint32_t>(INT32_MAX) ? TIMEOUT_INFINITE : static_cast<int32_t>(seconds);
}
}  // namespace

int32_t apiCallTimeout() { return asWaitSeconds(KeloAPI::getConfigManager()->getTimeout()); }

void waitForAnswer(IAction* action, IWaitHandle* waitHandle, const log4cxx::LoggerPtr& logger) {
    try {
        waitHandle->wait(action->getTimeoutInSeconds());
    } catch (InterfaceSmartPtr<IException>& raised) {
        int32_t code = 0;
        if (raised) raised->getCode(&code);
        if (code != KELO_E_WAIT_TIMEOUT) throw;
        const std::string name = action->getName();
        raiseLogged(logger, KELO_E_WAIT_TIMEOUT,
                    catalogueText(messageIdOf(KELO_E_WAIT_TIMEOUT), vor::ArgList{ACE_CString(name.c_str())},
                                  ("no answer to " + name).c_str()),
                    BASE_ACTION_UNIT, __LINE__);
    }
}

int32_t apiActionTimeout() {
    KeloConfigManager* config = KeloAPI::configManagerIfInitialized();
    if (!config) return TIMEOUT_INFINITE;
    return asWaitSeconds(config->getActionTimeout());
}

BaseAction::BaseAction(const char* name, IPhysicalConnection* connection, const std::string& context)
    : name_(name), logger_(actionLoggerNamed(name)) {
    // No request waits for its answer for ever: a peer that never answers
    // would hold the caller's thread.
    timeoutInSeconds_ = apiActionTimeout();
    connection_ = connection;
    if (context.empty()) {
        context_ = corvCDRMarshal::newReceiverNameText();
        reportAssertion(!context_.empty(), "context != KELO_NULL_PTR [BaseAction::BaseAction]", BASE_ACTION_UNIT, __LINE__);
        if (context_.empty()) raise(KELO_E_ALLOCATION, "BaseAction.Context", BASE_ACTION_UNIT, __LINE__);
    } else {
        setContext(context);
    }
    LOG4CXX_DEBUG(baseLogger(), "BaseAction(" << name_ << ", " << context_ << ")");
}

BaseAction::~BaseAction() {
    if (proxy_) proxy_->release();
}

int32_t BaseAction::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out,
                       {{IID_IAction, static_cast<IAction*>(this)}, {IID_IReconnectSync, static_cast<IReconnectSync*>(this)}},
                       BASE_ACTION_UNIT);
}

void BaseAction::destroy() { releaseMessagingReference(); }

std::string BaseAction::getName() { return std::string(name_); }

const std::string& BaseAction::getContext() { return context_; }

// The text goes through the UUID form and back: what is kept is the UUID's
// own 36-character text, and anything that is not one is refused.
void BaseAction::setContext(const std::string& context) {
    const std::string parsed = uuidText(context);
    reportAssertion(!parsed.empty(), "context != KELO_NULL_PTR [BaseAction::setContext]", BASE_ACTION_UNIT, __LINE__);
    if (parsed.empty()) raise(KELO_E_ALLOCATION, "BaseAction.Context", BASE_ACTION_UNIT, __LINE__);
    context_ = parsed;
}

// Before the action is shared (IAction): no lock. Its later readers reach the
// action through the table's or the session's lock, which orders the write
// before them.
void BaseAction::setHandler(IActionHandler* handler) { handler_ = handler; }

IActionHandler* BaseAction::getHandler() {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    return handler_.get();
}

void BaseAction::setWaitHandle(IWaitHandle* waitHandle) {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    waitHandle_ = waitHandle;
}

IWaitHandle* BaseAction::getWaitHandle() {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    if (!waitHandle_ && waitHandleOnDemand_) waitHandle_ = waitHandleMadeLocked();
    return waitHandle_.get();
}

InterfaceSmartPtr<IWaitHandle> BaseAction::handleToWaitOn() {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    if (!waitHandle_ && waitHandleOnDemand_ && !signalledWithoutHandle_) waitHandle_ = waitHandleMadeLocked();
    return waitHandle_;
}

InterfaceSmartPtr<IWaitHandle> BaseAction::waitHandleMadeLocked() {
    InterfaceSmartPtr<IWaitHandle> made;
    WaitHandle* handle = new (std::nothrow) WaitHandle(context_);
    if (!handle) return made;
    *&made = handle;
    if (signalledWithoutHandle_) handle->signal();
    return made;
}

// A handle asked for from here on comes signalled; one asked for since the
// completion began is signalled by the caller.
InterfaceSmartPtr<IWaitHandle> BaseAction::signalledOnDemand() {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    if (!waitHandle_) signalledWithoutHandle_ = true;
    return waitHandle_;
}

int32_t BaseAction::getState() { return state_; }

void BaseAction::setState(int32_t state) {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    state_ = state;
}

void BaseAction::throwLastException() {
    InterfaceSmartPtr<IException> stored;
    {
        ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
        stored = lastException_;
    }
    if (stored) {
        logException(logger_, stored.get());
        throw stored;
    }
    reportAssertion(false, "lastException != KELO_NULL_PTR [BaseAction::throwLastException]", BASE_ACTION_UNIT, __LINE__);
    raiseLogged(logger_, KELO_E_CREATE_QUERY,
                catalogueText(messageIdOf(KELO_E_CREATE_QUERY), vor::ArgList{ACE_CString(name_)},
                              "Internal Exception in action"), BASE_ACTION_UNIT,
                __LINE__);
}

void BaseAction::setLastException(IException* exception) {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    lastException_ = exception;
}

void BaseAction::getLastException(IException** out) {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    if (!out) return;
    *out = lastException_.get();
    if (*out) (*out)->AddRef();
}

int32_t BaseAction::getTimeoutInSeconds() { return timeoutInSeconds_; }

void BaseAction::setTimeoutInSeconds(int32_t seconds) {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    timeoutInSeconds_ = seconds;
}

IPhysicalConnection* BaseAction::getPhysicalConnection() {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    return connection_.get();
}

tranzo::Proxy* BaseAction::getProxy() {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    return proxy_;
}

void BaseAction::setProxy(tranzo::Proxy* proxy) {
    ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
    bindProxy(proxy);
}

void BaseAction::bindProxy(tranzo::Proxy* proxy) {
    if (proxy == proxy_) return;
    holdProxyLocked(proxy);
    if (proxy_) bindSender(proxy_);
}

void BaseAction::releaseProxyLocked() {
    if (!proxy_) return;
    proxy_->release();
    proxy_ = nullptr;
}

void BaseAction::holdProxyLocked(tranzo::Proxy* proxy) {
    releaseProxyLocked();
    reportAssertion(proxy != nullptr, "proxy != KELO_NULL_PTR [BaseAction::freeProxy]", BASE_ACTION_UNIT, __LINE__);
    if (!proxy) return;
    proxy->reference();
    proxy_ = proxy;
}

void BaseAction::setShouldFailOnAnyError(bool fail) { shouldFailOnAnyError_ = fail; }

bool BaseAction::getShouldFailOnAnyError() { return shouldFailOnAnyError_; }

void BaseAction::disconnectSensed() {
    uint32_t loss = 0;
    {
        // A completed or failed action stays as it ended.
        ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
        if (state_ == ACTION_SUCCEEDED || state_ == ACTION_FAILED) return;
        if (state_ != ACTION_DISCONNECTED) ++losses_;
        state_ = ACTION_DISCONNECTED;
        loss = losses_;
    }
    if (getShouldFailOnAnyError()) {
        reconnectFailed(nullptr, nullptr);
        return;
    }
    InterfaceSmartPtr<IAction> self(static_cast<IAction*>(this));
    DisconnectedWaitLimit::instance().watch([self, loss] {
        if (BaseAction* action = dynamic_cast<BaseAction*>(self.get())) action->waitedTooLong(loss);
    });
}

void BaseAction::waitedTooLong(uint32_t loss) {
    {
        // Taken as failed under the lock, so that a reconnection that
        // succeeds at this moment does not send it again.
        ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
        if (state_ != ACTION_DISCONNECTED || (loss != 0 && losses_ != loss)) return;
        state_ = ACTION_FAILED;
    }
    fatalError(KELO_E_CLIENT_DISCONNECTED, "Client disconnected from system", BASE_ACTION_UNIT, __LINE__,
               lostConnectionText(name_));
}

void BaseAction::waitLimitPassed() { waitedTooLong(0); }

std::string lostConnectionText(const std::string& request) {
    return request + " (the connection has been lost for " + std::to_string(DisconnectedWaitLimit::instance().seconds()) +
           " seconds, KELO_RECONNECTION_WAIT_LIMIT; the reconnection goes on)";
}

void BaseAction::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor*) {
    // Only a disconnected action is sent again: disconnectSensed leaves a
    // finished one as it is, so a finished request never goes out twice.
    if (getState() == ACTION_DISCONNECTED) execute();
}

void BaseAction::suspend() { LOG4CXX_TRACE(logger_, "suspend(" << name_ << ")"); }

void BaseAction::resume() { LOG4CXX_TRACE(logger_, "resume(" << name_ << ")"); }

void BaseAction::reconnectFailed(IReconnectHost*, IReconnectDescriptor* descriptor) {
    // Credentials refused on the way back are the reason the user can act on.
    if (InterfaceSmartPtr<IException> refusal = credentialRefusalOf(descriptor)) {
        setLastException(refusal.get());
        completeWith(ACTION_FAILED, true);
        return;
    }
    fatalError(KELO_E_CLIENT_DISCONNECTED, "Client disconnected from system", BASE_ACTION_UNIT, __LINE__, name_);
}

// The steps run one after the other without a common lock: the handler and
// the waiter take their own.
void BaseAction::completeWith(int32_t state, bool signal) {
    LOG4CXX_DEBUG(logger_, "completeWith(" << name_ << ", " << getContext() << ", " << state << ")");
    InterfaceSmartPtr<IActionHandler> handler;
    InterfaceSmartPtr<IWaitHandle> waitHandle;
    {
        ObjectLock lock(objectLock(), BASE_ACTION_UNIT, __LINE__);
        state_ = state;
        handler = handler_;
        waitHandle = waitHandle_;
    }
    try {
        // A handler that is shut down refuses; the waiter must wake all the same.
        if (handler) handler->cancel(this);
    } catch (...) {
        LOG4CXX_DEBUG(logger_, "completeWith(" << name_ << ") : the handler refused to cancel the action");
    }
    preComplete();
    if (signal && !waitHandle && waitHandleOnDemand_) waitHandle = signalledOnDemand();
    if (signal && waitHandle) waitHandle->signal();
    postComplete();
}

void BaseAction::fatalError(int32_t code, const char* fallback, const char* unit, long line,
                            const std::string& param0, const std::string& param1, const std::string& param2) {
    vor::ArgList arguments;
    int number = 0;
    for (const std::string* param : {&param0, &param1, &param2}) {
        ++number;
        if (param->empty()) continue;
        LOG4CXX_DEBUG(logger_, "param" << number - 1 << ": " << *param);
        arguments.push_back(ACE_CString(param->c_str()));
    }
    fatalErrorImpl(code, catalogueTextOrWarn(logger_, code, arguments, fallback, unit, line), unit, line);
}

void BaseAction::fatalErrorImpl(int32_t code, const std::string& text, const char* unit, long line) {
    LOG4CXX_DEBUG(logger_, "fatalError(" << name_ << ", " << code << ", " << text << ")");
    setLastException(createError(code, text, unit, line).get());
    completeWith(ACTION_FAILED, true);
}

void BaseAction::handleDispatchError(const char* unit, long line) {
    fatalError(KELO_E_DISPATCH, "General communication error", unit, line, std::string(" ... error dispatching ") + name_ + "()");
}

void BaseAction::failUnexpected(const char* callback, bool named, const char* fallback) {
    LOG4CXX_DEBUG(logger_, name_ << " does not expect " << callback);
    if (named)
        fatalError(KELO_E_UNEXPECTED_ANSWER, fallback, BASE_ACTION_UNIT, __LINE__, callback, name_);
    else
        fatalError(KELO_E_UNEXPECTED_ANSWER, fallback, BASE_ACTION_UNIT, __LINE__);
}

void BaseAction::failNotYetImplemented() {
    fatalError(KELO_E_NOT_IMPLEMENTED, " ... this feature not YET implemented in this action", BASE_ACTION_UNIT, __LINE__);
}

void requirePart(bool present, const char* description, const char* unit, long line) {
    if (present) return;
    reportAssertion(false, description, unit, line);
    raise(KELO_E_ASSERTION, description, unit, line);
}

void BaseAction::answerNotExpected(const char* callback) {
    LOG4CXX_DEBUG(logger_, name_ << " drops the answer " << callback);
}

void BaseAction::requestSent(int32_t result) {
    setLastCommError(result);
    if (result == NOT_ENCODED && !getShouldFailOnAnyError()) {
        handleDispatchError(BASE_ACTION_UNIT, __LINE__);
        return;
    }
    validateConnection();
}

void BaseAction::failWithPeerError(const IVorErrorInfo* errorInfo, const char* unit, long line) {
    InterfaceSmartPtr<IException> failure;
    if (!errorInfo || ikeloTranslateException(errorInfo, &failure) < 0 || !failure)
        failure = createError(KELO_E_UNEXPECTED, getName() + ": the peer's failure answer could not be read", unit, line);
    setLastException(failure.get());
    completeWith(ACTION_FAILED, true);
}

// A send's success keeps nothing.
void BaseAction::setLastCommError(int32_t code) {
    if (code != 0) lastCommError_ = code;
}

int32_t BaseAction::getLastCommError() { return lastCommError_; }

void BaseAction::validateConnection() {
    if (failsFast()) reconnectFailed(nullptr, nullptr);
}

bool BaseAction::failsFast() const { return lastCommError_ != 0 && shouldFailOnAnyError_; }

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
            int32_t executing = ACTION_EXECUTING;
            state_.compare_exchange_strong(executing, ACTION_SENT);
        }
        // Checked before it is kept: a failure known only here fails a
        // fail-fast action at its next check.
        if (failsFast()) reconnectFailed(nullptr, nullptr);
        setLastCommError(error);
    } catch (...) {
    }
}

}  // namespace kelo
