/*
 * Runs one client session: it checks the user's calls, turns them into actions and keeps those in
 * m_table until they are answered or cancelled. initialize must come first, then enable binds a
 * physical connection and makes the proxy that sends need. A send builds a task handle and a
 * SubmitTask, which enterAndExecute enters and executes under the object lock. With SEND_WAITS the
 * caller then blocks on a wait handle; otherwise the answer completes the action later. The
 * validity and connection flags are changed under that same lock, so an action entering the table
 * and a session ending cannot miss each other.
 */
#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/tasks/BaseTaskInputHandle.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/base/actions/InitSession.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/PendingActions.h"
#include "SDK/base/sessions/SessionLogger.h"
#include "SDK/base/actions/SubmitTask.h"
#include "SDK/base/core/WaitHandle.h"
#include "messaging/aio/CompletionEngine.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <cstdio>
#include <new>

namespace kelo {

namespace {
const char* const BASE_SESSION_UNIT = BaseSession::SOURCE_NAME;
const int32_t MSG_SESSION_ENDED = 20113;
}  // namespace

VOR_LOGGER_REF(sessionLogger, "api.base.BaseSession")

BaseSession::BaseSession() { ApiTraceScope trace("BaseSession::BaseSession", sessionLogger(), this); }

BaseSession::~BaseSession() {
    ApiTraceScope trace("BaseSession::~BaseSession", sessionLogger(), this);
    // Building the log text may throw, and an exception leaving a destructor ends the process.
    // Swallowing it costs only the log line; the releases below still run.
    try {
        // A session whose id is still 0 logs no summary.
        if (m_sessionId != 0) {
            const int32_t received = __counters_getTasksReceived();
            LOG4CXX_INFO(sessionLogger(),
                         catalogueText(MSG_SESSION_ENDED,
                                       vor::ArgList{ACE_CString(std::to_string(m_sessionId.load()).c_str()),
                                                    ACE_CString(std::to_string(received).c_str())},
                                       "#tasks received"));
        }
    } catch (...) {
    }
    // Updates still in the map are owned by it, so their references are given back here; an entry
    // may be null.
    for (auto& entry : m_pendingUpdates)
        if (entry.second) entry.second->release();
    if (m_commonData) m_commonData->release();
}

int32_t BaseSession::QueryInterface(const char* iid, void** out) {
    // The casts matter: the bases lie at different addresses within the object, and the caller
    // gets a bare void pointer that must already be the one for the requested interface. An
    // interface added to the class needs its own entry here.
    return answerQuery(iid, out,
                       {{IID_ISession, static_cast<ISession*>(this)},
                        {IID_ISession2, static_cast<ISession2*>(this)},
                        {IID_ISession3, static_cast<ISession3*>(this)},
                        {IID_IActionHandler, static_cast<IActionHandler*>(this)},
                        {IID_IReconnectSync, static_cast<IReconnectSync*>(this)},
                        {IID_IApiShutdownClient, static_cast<IApiShutdownClient*>(this)}},
                       BASE_SESSION_UNIT);
}

// ------------------------------------------------------- the user's operations

void BaseSession::checkUsable() {
    // Refuses the call when the session has ended with a recorded error. An invalid session
    // without an exception still passes, since there would be nothing to throw.
    KeloAPI::checkInitialized();
    InterfaceSmartPtr<IException> reason;
    {
        // The lock covers only the test and the copy. The reason is held by its own smart pointer,
        // so it can be logged and thrown after the lock is gone even if setException replaces
        // m_exception meanwhile.
        ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
        if (m_isValid || !m_exception) return;
        reason = m_exception;
    }
    raiseUnusable(reason);
}

// Makes the same test as checkUsable, but takes the action parts within the same locked section.
// With two separate calls the session could end or be bound anew between the test and the reading
// of the proxy.
ActionSessionParts BaseSession::usableActionParts() {
    KeloAPI::checkInitialized();
    InterfaceSmartPtr<IException> reason;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
        if (m_isValid || !m_exception) return actionPartsLocked();
        reason = m_exception;
    }
    raiseUnusable(reason);
}

// Never returns; usableActionParts relies on this, having no return value after the call.
void BaseSession::raiseUnusable(const InterfaceSmartPtr<IException>& reason) {
    logException(sessionLogger(), reason.get());
    throw reason;
}

int32_t BaseSession::getId(const char** id) {
    ApiTraceScope trace("BaseSession::getId", sessionLogger(), this);
    // Inside the lambda errors are thrown, while ISession promises a negative code and a last
    // exception; runBoundary stands between the two.
    return runBoundary(BASE_SESSION_UNIT, __LINE__, [&]() -> int32_t {
        // Called before the lock below is taken, since it takes and drops the object lock itself
        // and may throw.
        checkUsable();
        ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
        checkInitialized();
        reportAssertion(id != nullptr, "sessionId != KELO_NULL_PTR [BaseSession::getId]", BASE_SESSION_UNIT, __LINE__);
        if (!id) raise(KELO_E_NULL_ARGUMENT, "sessionId", BASE_SESSION_UNIT, __LINE__);
        *id = nullptr;
        // The text is formed on the first call and then kept, because pointers handed out earlier
        // point into it: id 4711 gives "4711", and later calls return the same characters.
        // setSessionId does not touch it, so the id has to be set before the first getId.
        if (m_sessionIdText.empty()) {
            char text[64];
            std::snprintf(text, sizeof text, "%u", m_sessionId.load());
            m_sessionIdText = text;
        }
        *id = m_sessionIdText.c_str();
        return 0;
    });
}

int32_t BaseSession::sendTaskInput(IObjectUnknown* message, IObjectUnknown** taskInputHandle) {
    ApiTraceScope trace("BaseSession::sendTaskInput", sessionLogger(), this);
    // The null attributes select the four-argument overload, which holds the whole send path, so
    // checks and errors are the same for all three operations.
    return sendTaskInputWithPriority(message, false, nullptr, taskInputHandle);
}

int32_t BaseSession::sendTaskInputWithPriority(IObjectUnknown* message, bool priority,
                                               IObjectUnknown** taskInputHandle) {
    ApiTraceScope trace("BaseSession::sendTaskInputWithPriority - ISession2", sessionLogger(), this);
    return sendTaskInputWithPriority(message, priority, nullptr, taskInputHandle);
}

int32_t BaseSession::sendTaskInputWithPriority(IObjectUnknown* message, bool priority, IObjectUnknown* attributes,
                                               IObjectUnknown** taskInputHandle) {
    ApiTraceScope trace("BaseSession::sendTaskInputWithPriority - ISession3", sessionLogger(), this);
    return runBoundary(BASE_SESSION_UNIT, __LINE__, [&]() -> int32_t {
        // Taken before the arguments are looked at, so an ended session is reported ahead of a
        // null message. The SubmitTask works with the proxy, connection and suspended flag as they
        // were at this moment.
        const ActionSessionParts parts = usableActionParts();
        reportAssertion(message != nullptr, "messageStream != KELO_NULL_PTR [BaseSession::sendTaskInputWithPriority]",
                        BASE_SESSION_UNIT, __LINE__);
        if (!message) raise(KELO_E_NULL_ARGUMENT, "messageStream", BASE_SESSION_UNIT, __LINE__);
        reportAssertion(taskInputHandle != nullptr,
                        "taskInputHandle != KELO_NULL_PTR [BaseSession::sendTaskInputWithPriority]", BASE_SESSION_UNIT, __LINE__);
        if (!taskInputHandle) raise(KELO_E_NULL_ARGUMENT, "taskInputHandle", BASE_SESSION_UNIT, __LINE__);
        *taskInputHandle = nullptr;

        InterfaceSmartPtr<IOutputStream> stream;
        int32_t code = message->QueryInterface(IID_IOutputStream, reinterpret_cast<void**>(&stream));
        if (code < 0) raiseLastOr(code, "Session::sendTaskInputWithPriority.QI.messageStream.IOutputStream", BASE_SESSION_UNIT, __LINE__);

        InterfaceSmartPtr<ITaskInputHandle2> made;
        // From here the smart pointer owns the handle, so any throw below drops it. The caller's
        // reference is made only at the very end.
        code = CreateInstance<BaseTaskInputHandle>(IID_ITaskInputHandle2, reinterpret_cast<void**>(&made));
        if (code < 0)
            raiseLastOr(code, "Session::sendTaskInputWithPriority.Create.Instance.TaskInputHandle", BASE_SESSION_UNIT, __LINE__);
        // Made just above as this class: no run-time cast needed.
        BaseTaskInputHandle* handle = static_cast<BaseTaskInputHandle*>(made.get());
        handle->initialize(stream.get());
        handle->setIsPriorityTask(priority);

        InterfaceSmartPtr<INamedAttributes> named;
        // Attributes are optional: without them named stays null and SubmitTask is given null. An
        // object that is passed but does not answer INamedAttributes fails the send.
        if (attributes) {
            code = attributes->QueryInterface(IID_INamedAttributes, reinterpret_cast<void**>(&named));
            if (code < 0)
                raiseLastOr(code, "BaseConnection::sendTaskInputWithPriority.QI.namedAttributes.INamedAttributes",
                            BASE_SESSION_UNIT, __LINE__);
        }

        // The nothrow form gives null instead of std::bad_alloc, so that running out of memory is
        // reported with the API's own code.
        SubmitTask* submitTask = new (std::nothrow) SubmitTask(this, parts, handle, named.get());
        if (!submitTask)
            raise(KELO_E_ALLOCATION, "session::sendTaskInputWithPriority.create.ActionSubmitTask", BASE_SESSION_UNIT, __LINE__);
        InterfaceSmartPtr<IAction> action = queryMade<IAction>(submitTask, IID_IAction, "QI.IAction", BASE_SESSION_UNIT, __LINE__);
        // The handle has to know its action before the action is executed, because an answer may
        // follow at once.
        handle->setAssociatedAction(action.get());

        // While armed, the guard takes the action out of the table when this scope is left. That
        // covers a throw as well as the waiting path, which never disarms it and so removes its
        // action after the answer.
        ActionCancelGuard guard(action.get(), this);
        if (m_flags & SEND_WAITS) {
            InterfaceSmartPtr<IWaitHandle> waitHandle;
            *&waitHandle = submit(action.get(), false);
            if (!waitHandle)
                raise(KELO_E_CREATE_QUERY, "BaseSession::sendTaskInputWithPriority WaitHandle.Missing", BASE_SESSION_UNIT, __LINE__);
            waitForAnswer(action.get(), waitHandle.get(), sessionLogger());
            // A waiting sender gets the submission's failure as the failure of this call, and
            // *taskInputHandle stays null. Without SEND_WAITS the call has already returned by
            // then, and the failure is seen through the task handle.
            if (action->getState() == ACTION_FAILED) action->throwLastException();
        } else {
            // Nobody waits now: the handle is made only if the task's handle
            // is waited on.
            submitTask->makeWaitHandleOnDemand();
            // Must come before the execution: once the request is out, the answer can arrive on
            // another thread and needs the handler in place.
            action->setHandler(this);
            // If this throws, the guard is still armed and the action does not stay behind in the
            // table.
            enterAndExecute(action.get());
            // The answer completes the action, which then leaves the table itself.
            guard.disarm();
        }
        // Counts the handle once more for the caller, so it outlives made, whose own reference
        // goes when the lambda ends.
        code = made->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(taskInputHandle));
        if (code < 0)
            raiseLastOr(code, "BaseSession::sendTaskInputWithPriority.newTaskInputHanlde.QI.IObjectUnknown", BASE_SESSION_UNIT,
                        __LINE__);
        return 0;
    });
}

int32_t BaseSession::signalEndOfInput() {
    ApiTraceScope trace("BaseSession::signalEndOfInput", sessionLogger(), this);
    return 0;
}

// ---------------------------------------------------------- the connection's steps

void BaseSession::initialize(ISessionConnection* connection, const std::string& sessionName,
                             const std::string& sessionType, uint32_t flags, IOutputStream* commonData) {
    ApiTraceScope trace("BaseSession::initialize", sessionLogger(), this);
    {
        ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
        // An initialized session is never bound a second time. The initialized mark is set as the
        // last step below, so an attempt that failed earlier may be repeated.
        if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "SessionObject.Already Init", BASE_SESSION_UNIT, __LINE__);
        if (!connection) raise(KELO_E_NULL_ARGUMENT, "BaseSession::Initialize.connection", BASE_SESSION_UNIT, __LINE__);
        InterfaceSmartPtr<IConnection> connectionInterface;
        const int32_t code =
            connection->QueryInterface(IID_IConnection, reinterpret_cast<void**>(&connectionInterface));
        if (code < 0) raiseLastOr(code, "BaseSession::Initialize.QI.connection.IConnection", BASE_SESSION_UNIT, __LINE__);
        // The cast gives null for a null argument and equally for another class's IOutputStream,
        // as the message block is needed below. A session without common data must therefore still
        // pass a BaseOutputStream.
        BaseOutputStream* stream = dynamic_cast<BaseOutputStream*>(commonData);
        if (!stream) raise(KELO_E_NULL_ARGUMENT, "BaseSession::Initialize.commonData", BASE_SESSION_UNIT, __LINE__);
        // Members are assigned only after every check has passed, so a refused initialize leaves
        // them as they were.
        m_connectionInterface = connectionInterface;
        m_connection = connection;
        m_managers = &connection->getApiManagers();
        m_sessionName = sessionName;
        m_sessionType = sessionType;
        m_flags = flags;
        // A repeated attempt may find the block of the earlier one. duplicate then takes a counted
        // reference to the stream's data instead of copying it, and the destructor gives that
        // reference back.
        if (m_commonData) m_commonData->release();
        m_commonData = stream->getMessageBlock()->duplicate();
    }
    // The session's lock is not held during the call into KeloAPI. Until the id is stored the
    // session stays uninitialized, so operations that begin with checkInitialized still refuse.
    const int32_t id = KeloAPI::registerShutdownClient(this);
    reportAssertion(id != 0, "m_shutdownClientId != 0 [BaseSession::initialize]", BASE_SESSION_UNIT, __LINE__);
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    m_shutdownClientId = id;
    setInitialized(true);
}

void BaseSession::enable(IPhysicalConnection* connection, bool sendInit) {
    ApiTraceScope trace("BaseSession::enable", sessionLogger(), this);
    {
        ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
        checkInitialized();
        m_physicalConnection = connection;
        // getStubName keeps answering this copy when setRemoteSessionName changes the name later;
        // the next enable takes the new one.
        m_stubName = m_remoteSessionName;
    }
    // A null connection is allowed and leads to a null channel.
    allocProxyAndStub(connection ? connection->getChannel() : nullptr);
    // Set once proxy and stub are made; an action entered before this is treated by
    // enterAndExecute as disconnected.
    setIsConnected(true);
    // Without sendInit the session is only bound to the connection: no request goes out and
    // nothing is waited for.
    if (!sendInit) return;
    InitSession* made = new (std::nothrow) InitSession(this);
    if (!made) raise(KELO_E_ALLOCATION, "session::enable.create.ActionInitSession", BASE_SESSION_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_SESSION_UNIT, __LINE__);
    // A broken transport fails it rather than starting a reconnection.
    action->setShouldFailOnAnyError(true);
    // Blocks until the InitSession has ended; if it failed, its error is thrown out of enable.
    runAction(action.get(), "connection::enable.connection.Submit - WaitHandle.Missing");
}

// Submits the action, waits for its end and throws its failure. It keeps the handler the action
// already has, unlike a task send, which makes this session the handler. The guard takes the
// action out of the table on every way out.
void BaseSession::runAction(IAction* action, const char* missingHandleText) {
    ActionCancelGuard guard(action, this);
    InterfaceSmartPtr<IWaitHandle> waitHandle;
    *&waitHandle = submit(action, true);
    if (!waitHandle) raise(KELO_E_CREATE_QUERY, missingHandleText, BASE_SESSION_UNIT, __LINE__);
    waitForAnswer(action, waitHandle.get(), sessionLogger());
    if (action->getState() == ACTION_FAILED) action->throwLastException();
}

// ------------------------------------------------------------------ the actions

IWaitHandle* BaseSession::submit(IAction* action, bool keepHandler) {
    ApiTraceScope trace("BaseSession::submit", sessionLogger(), this);
    reportAssertion(action != nullptr, "action != KELO_NULL_PTR [BaseSession::submit]", BASE_SESSION_UNIT, __LINE__);
    if (!action) raise(KELO_E_NULL_ARGUMENT, "action", BASE_SESSION_UNIT, __LINE__);
    if (!keepHandler) action->setHandler(this);
    // Attached before the execution, since an answer that came first would find no wait handle to
    // signal and the caller would wait in vain.
    InterfaceSmartPtr<IWaitHandle> waitHandle =
        attachWaitHandle(action, "Connection.submit.create wait handle", BASE_SESSION_UNIT, __LINE__);
    enterAndExecute(action);
    // The reference passes to the caller, which stores the pointer straight into its smart pointer
    // without counting it again.
    return waitHandle.detach();
}

void BaseSession::enterAndExecute(IAction* action) {
    // Keeps the action alive to the end of this function: its answer may take it out of the table
    // before the steps after the lock use it.
    InterfaceSmartPtr<IAction> held(action);
    bool valid = false;
    bool connected = false;
    bool lostTooLong = false;
    {
        // A request sent at once completes on this thread as soon as the
        // lock below is released (declared after the scope, it goes first),
        // not on a messaging thread woken for it: a caller that waits for
        // the action next finds its send done.
        aio::CallerCompletions sendCompletions;
        // Sent under the lock: an answer cannot find the action missing.
        ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
        checkInitialized();
        // Requires an initialized session. The action is entered before it is executed, so that
        // whatever execute sets off can find it by its context.
        m_table.enter(held);
        action->execute();
        // The action is executed even while the session is disconnected and told of the loss
        // afterwards; how it reacts is its own matter.
        if (!m_isConnected) action->disconnectSensed();
        // Read in the same taking: an end or a loss that comes after it
        // finds the action in the table and fails or holds it itself.
        valid = m_isValid;
        // Copies are taken because the steps below run without the lock, when the members may
        // already have changed.
        connected = m_isConnected;
        lostTooLong = this->lostTooLong();
    }
    // An ended session fails what it was asked; a disconnected one
    // reconnects for a request that may wait for it, unless the loss has
    // outlasted the wait limit.
    if (!valid) terminateActions();
    // Applies to a session that is still valid but has been disconnected beyond the limit. An
    // IAction that is not a BaseAction has no such notice and is passed over.
    if (valid && lostTooLong)
        if (BaseAction* waiting = dynamic_cast<BaseAction*>(action)) waiting->waitLimitPassed();
    // An action that fails on any error, such as the InitSession sent by enable, starts no
    // reconnection. One past the wait limit still does: it is told of the limit above, and the
    // session tries again for later requests.
    if (!connected && !action->getShouldFailOnAnyError()) beginReconnect();
}

void BaseSession::cancel(IAction* action) {
    ApiTraceScope trace("BaseSession::cancel", sessionLogger(), this);
    if (!action) return;
    // Holds the action until the function ends, so if this is the last reference the action is
    // destroyed after take has returned, not inside the table.
    InterfaceSmartPtr<IAction> removed;
    checkInitialized();
    removed = m_table.take(action);
}

InterfaceSmartPtr<IAction> BaseSession::getAction(std::string_view context, bool requireActive) {
    ApiTraceScope trace("BaseSession::getAction", sessionLogger(), this);
    checkInitialized();
    InterfaceSmartPtr<IAction> found = m_table.find(context);
    // An empty pointer is thrown, so whoever catches it must expect no error object. This happens
    // for instance when an answer names an action that was cancelled before.
    if (!found) throw InterfaceSmartPtr<IException>();
    // With requireActive an action that has already succeeded or failed counts as not found, so a
    // second answer to the same context is turned away.
    if (requireActive) {
        const int32_t state = found->getState();
        if (state == ACTION_SUCCEEDED || state == ACTION_FAILED) throw InterfaceSmartPtr<IException>();
    }
    return found;
}

// The contexts are a copy; an action named in it may have left the table by the time getAction is
// asked for it, which then throws.
std::vector<std::string> BaseSession::pendingContexts() { return m_table.contexts(); }

// ------------------------------------------------------------------ accessors

uint32_t BaseSession::getSessionId() { return m_sessionId; }

// Needs no lock, as m_sessionId is read and written atomically.
void BaseSession::setSessionId(uint32_t id) { m_sessionId = id; }

std::string BaseSession::getRemoteSessionName() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    // Returned by value: the copy is made under the lock, while a reference would be read after it
    // is released.
    return m_remoteSessionName;
}

void BaseSession::setRemoteSessionName(const std::string& name) {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    m_remoteSessionName = name;
}

std::string BaseSession::getStubName() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_stubName;
}

bool BaseSession::getIsValid() { return m_isValid; }

// The lock is needed although getIsValid reads without it: enterAndExecute enters an action and
// reads the flag in one taking. A session that ends therefore either is seen there as invalid or
// finds the action already in the table.
void BaseSession::setIsValid(bool valid) {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    m_isValid = valid;
}

bool BaseSession::getIsConnected() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_isConnected;
}

// Takes the lock for the same reason as setIsValid: a loss cannot fall between an action's entry
// and the test that tells it of the disconnection.
void BaseSession::setIsConnected(bool connected) {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    m_isConnected = connected;
}

bool BaseSession::getIsReconnecting() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_isReconnecting;
}

void BaseSession::setIsReconnecting(bool reconnecting) {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    m_isReconnecting = reconnecting;
}

bool BaseSession::getIsRecoverable() { return m_isRecoverable; }

void BaseSession::setIsRecoverable(bool recoverable) { m_isRecoverable = recoverable; }

bool BaseSession::getIsClosed() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_isClosed;
}

bool BaseSession::getIsSuspended() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_isSuspended;
}

void BaseSession::getException(IException** out) {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    if (!out) return;
    *out = m_exception.get();
    // The caller receives its own reference and must release it; without a recorded error *out is
    // null.
    if (*out) (*out)->AddRef();
}

void BaseSession::setException(IException* exception) {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    // Null clears the error. checkUsable refuses only when the session is invalid and an exception
    // is present, so ending a session for its user takes both this and setIsValid(false).
    m_exception = exception;
}

std::string BaseSession::getSessionName() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_sessionName;
}

std::string BaseSession::getSessionType() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return m_sessionType;
}

ACE_Message_Block* BaseSession::getCommonData() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    // No reference is added: the block stays the session's, and a caller that wants to keep it has
    // to duplicate it.
    return m_commonData;
}

ISessionConnection* BaseSession::getConnection() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    // Borrowed as well: the pointer is not counted for the caller.
    return m_connection.get();
}

tranzo::Proxy* BaseSession::getProxy() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    reportAssertion(m_proxy != nullptr, "m_proxy != KELO_NULL_PTR [BaseSession]", BASE_SESSION_UNIT, __LINE__);
    return m_proxy;
}

IPhysicalConnection* BaseSession::getPhysicalConnection() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    reportAssertion(m_physicalConnection.get() != nullptr, "m_physicalConnection != KELO_NULL_PTR [BaseSession]",
                    BASE_SESSION_UNIT, __LINE__);
    return m_physicalConnection.get();
}

// Unlike usableActionParts this makes no test of validity and throws no recorded error.
ActionSessionParts BaseSession::getActionParts() {
    ObjectLock lock(objectLock(), BASE_SESSION_UNIT, __LINE__);
    return actionPartsLocked();
}

// The caller must hold the object lock, so that proxy, connection and suspended flag all belong to
// the same moment.
ActionSessionParts BaseSession::actionPartsLocked() {
    reportAssertion(m_physicalConnection.get() != nullptr, "m_physicalConnection != KELO_NULL_PTR [BaseSession]",
                    BASE_SESSION_UNIT, __LINE__);
    reportAssertion(m_proxy != nullptr, "m_proxy != KELO_NULL_PTR [BaseSession]", BASE_SESSION_UNIT, __LINE__);
    return {m_proxy, m_physicalConnection.get(), m_isSuspended};
}

// ------------------------------------------------------------------ callback

void BaseSession::setCallback(ISessionCallback* callback) {
    ApiTraceScope trace("BaseSession::setCallback()", sessionLogger(), this);
    reportAssertion(!m_callback.isSet(), "BaseSession::setCallback[callback already set on session]", BASE_SESSION_UNIT,
                    __LINE__);
    // Reads the flags, so it has to follow initialize. A callback is kept only for a session with
    // RECEIVE_ASYNC; otherwise it is dropped without an error.
    if ((m_flags & RECEIVE_ASYNC) == 0 || !callback) return;
    m_callback.set(callback);
}

ISessionCallback* BaseSession::acquireCallback() {
    ApiTraceScope trace("BaseSession::acquireCallback()", sessionLogger(), this);
    // m_callback alone settles how acquire, release and invalidate meet on different threads; the
    // session's object lock is not taken for any of them.
    return m_callback.acquire();
}

void BaseSession::releaseCallback() {
    ApiTraceScope trace("BaseSession::releaseCallback()", sessionLogger(), this);
    m_callback.release();
}

void BaseSession::invalidateCallback() {
    ApiTraceScope trace("BaseSession::invalidateCallback()", sessionLogger(), this);
    m_callback.invalidate();
}

// ------------------------------------------------------------------ counters

int32_t BaseSession::__counters_getTasksReceived() {
    ApiTraceScope trace("BaseSession::__counters_getTasksReceived()", sessionLogger(), this);
    // The counters live in m_counters and are reached without the object lock, so two of them read
    // one after the other need not describe the same moment.
    return m_counters.tasksReceived();
}

int32_t BaseSession::__counters_incrementTasksReceived() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksReceived()", sessionLogger(), this);
    return m_counters.incrementTasksReceived();
}

// The received count is the only one that can be taken back here; the others offer only
// increments.
int32_t BaseSession::__counters_decrementTasksReceived() { return m_counters.decrementTasksReceived(); }

int32_t BaseSession::__counters_getTasksConfirmed() {
    ApiTraceScope trace("BaseSession::__counters_getTasksConfirmed()", sessionLogger(), this);
    return m_counters.tasksConfirmed();
}

int32_t BaseSession::__counters_incrementTasksConfirmed() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksConfirmed()", sessionLogger(), this);
    return m_counters.incrementTasksConfirmed();
}

int32_t BaseSession::__counters_getTasksDelivered() {
    ApiTraceScope trace("BaseSession::__counters_getTasksDelivered()", sessionLogger(), this);
    return m_counters.tasksDelivered();
}

int32_t BaseSession::__counters_incrementTasksDelivered() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksDelivered()", sessionLogger(), this);
    return m_counters.incrementTasksDelivered();
}

int32_t BaseSession::__counters_getTasksDeliveryFailed() {
    ApiTraceScope trace("BaseSession::__counters_getTasksDeliveryFailed()", sessionLogger(), this);
    return m_counters.tasksDeliveryFailed();
}

int32_t BaseSession::__counters_incrementTasksDeliveryFailed() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksDeliveryFailed()", sessionLogger(), this);
    return m_counters.incrementTasksDeliveryFailed();
}

int32_t BaseSession::__counters_getTasksQueuedForDelivery() {
    ApiTraceScope trace("BaseSession::__counters_getTasksQueuedForDelivery()", sessionLogger(), this);
    return m_counters.tasksQueuedForDelivery();
}

int32_t BaseSession::__counters_incrementTasksQueuedForDelivery() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksQueuedForDelivery()", sessionLogger(), this);
    // Hands back what m_counters returns, as the other increments do, so a caller needs no
    // separate read that another thread's increment could get ahead of.
    return m_counters.incrementTasksQueuedForDelivery();
}

}  // namespace kelo
