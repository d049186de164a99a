#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/contracts/ISessionConnection.h"
#include "SDK/base/public/IConnection.h"
#include "SDK/base/core/DisconnectedWaitLimit.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/ExceptionMarshal.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/NamedLock.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/OperationManager.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "SDK/base/sessions/SessionLogger.h"
#include "SDK/base/sessions/SessionOperations.h"

#include "base/VorErrorInfo.h"

#include <cstdio>
#include <new>
#include <utility>

// The five ways a session ends (the user's close, the manager's terminate,
// a call that cannot be unmarshalled, the API's shutdown, a failed
// reconnection), the one step they share, and the session's registration
// for reconnection after its channel broke.
namespace kelo {

namespace {
const char* const BASE_SESSION_END_UNIT = BaseSession::SOURCE_NAME;
const char BASE_SESSION_END_RESULTS_LOCK[] = "ResultsLock";
const char SESSION_ID[] = "SID";
const int32_t KELO_E_SESSION_INVALID = static_cast<int32_t>(0x86004E73);
const int32_t KELO_E_DISCONNECTED_CALLBACK = static_cast<int32_t>(0x86004E75);
const int32_t KELO_E_SESSION_CLOSED = static_cast<int32_t>(0x86004E89);
const int32_t KELO_E_SESSION_MARSHAL = static_cast<int32_t>(0x86004E8A);
const int32_t KELO_E_CLOSE_FLAG = static_cast<int32_t>(0x86004EA1);
const int32_t CLOSE_FLAGS = 0x1 | 0x2;

// An error with the catalogue text of its code's message (with the one
// argument when given), or the fallback.
InterfaceSmartPtr<IException> endError(int32_t code, const char* argument, const char* fallback, long line) {
    const vor::ArgList arguments = argument ? vor::ArgList{ACE_CString(argument)} : vor::ArgList{};
    return createError(code, catalogueText(messageIdOf(code), arguments, fallback), BASE_SESSION_END_UNIT, line);
}

// The interface of the object, counted; the failure raised with the text.
template <class Interface>
InterfaceSmartPtr<Interface> queried(IObjectUnknown* object, const char* iid, const char* failureText, long line) {
    InterfaceSmartPtr<Interface> found;
    const int32_t code = object ? object->QueryInterface(iid, reinterpret_cast<void**>(&found)) : KELO_E_NULL_ARGUMENT;
    if (code < 0) raiseLastOr(code, failureText, BASE_SESSION_END_UNIT, line);
    return found;
}
}  // namespace

#define RESULTS_GUARD NamedLock held(m_resultsLock, BASE_SESSION_END_RESULTS_LOCK, sessionLogger(), BASE_SESSION_END_UNIT, __LINE__)

// -------------------------------------------------------- the shared step

void BaseSession::terminateWithReason(IException* reason, bool queueSessionException) {
    ApiTraceScope trace("BaseSession::terminateWithReason()", sessionLogger(), this);
    try {
        setException(reason);
        setIsValid(false);
        terminateActions();
        terminateRequests();
        if (!queueSessionException || !(m_flags & RECEIVE_ASYNC)) return;
        InterfaceSmartPtr<IException> stored;
        getException(&stored);
        if (!stored) return;
        OperationSessionException* made = new (std::nothrow) OperationSessionException(this, stored.get());
        if (!made)
            raise(KELO_E_ALLOCATION, "BaseSession::reconnectFailed.create.OperationSessionException", BASE_SESSION_END_UNIT, __LINE__);
        InterfaceSmartPtr<IOperation> operation =
            queryMade<IOperation>(made, IID_IOperation, "QI.IOperation", BASE_SESSION_END_UNIT, __LINE__);
        // At the head: the end is told before results queued earlier.
        m_managers->operationManager()->addOperation(operation.get(), true);
    } catch (...) {
    }
}

void BaseSession::terminateActions() {
    ApiTraceScope trace("BaseSession::terminateActions", sessionLogger(), this);
    ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
    checkInitialized();
    SessionActionMap failing = m_table.takeAll();
    for (auto& entry : failing) {
        IAction* action = entry.second.get();
        action->setLastException(m_exception.get());
        action->setState(ACTION_FAILED);
        if (IWaitHandle* waitHandle = action->getWaitHandle()) waitHandle->signal();
    }
}

// ---------------------------------------------------------- the five ways

int32_t BaseSession::close(int32_t closeFlags, int32_t) {
    // Leaving the connection's table may leave the caller's reference as
    // the last: the object stays until close returns.
    InterfaceSmartPtr<ISession> keepAlive(static_cast<ISession*>(this));
    ApiTraceScope trace("BaseSession::close", sessionLogger(), this);
    if (!(closeFlags & CLOSE_FLAGS)) {
        // Refused whole: a session unbound but not ended could neither send
        // nor be closed with its connection.
        return runBoundary(BASE_SESSION_END_UNIT, __LINE__, [&]() -> int32_t {
            char flagText[16];
            std::snprintf(flagText, sizeof flagText, "0x%08x", static_cast<uint32_t>(closeFlags));
            raiseLogged(sessionLogger(), KELO_E_CLOSE_FLAG,
                        catalogueText(messageIdOf(KELO_E_CLOSE_FLAG), vor::ArgList{ACE_CString(flagText)},
                                      "unknown close session flag"),
                        BASE_SESSION_END_UNIT, __LINE__);
        });
    }
    runBoundary(BASE_SESSION_END_UNIT, __LINE__, [&]() -> int32_t {
        bool first = false;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
            first = !m_isClosed;
            m_isClosed = true;
        }
        if (first) {
            invalidateCallback();
            InterfaceSmartPtr<IException> reason =
                endError(KELO_E_SESSION_CLOSED, nullptr, "session already closed by the client", __LINE__);
            terminate(reason.get(), closeFlags);
            terminateWithReason(reason.get());
        }
        int32_t shutdownClientId = 0;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
            shutdownClientId = std::exchange(m_shutdownClientId, 0);
        }
        if (shutdownClientId != 0) KeloAPI::unregisterShutdownClient(shutdownClientId);
        return 0;
    });
    try {
        freeProxyAndStub();
        detachFromConnection();
    } catch (...) {
    }
    return 0;
}

void BaseSession::checkForMarshalError() {
    ApiTraceScope trace("BaseSession::checkForMarshalError()", sessionLogger(), this);
    if (IVorORK2APISession::CallCompletionImp::getState() >= 0) return;
    InterfaceSmartPtr<IException> error =
        endError(KELO_E_SESSION_MARSHAL, nullptr, "error during marshalling ... data lost", __LINE__);
    terminate(error.get(), 1);
    terminateWithReason(error.get());
    logException(sessionLogger(), error.get());
    throw error;
}

void BaseSession::terminate(corvCDRMarshal::Owned<ACE_CString> reason, corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) {
    ApiTraceScope trace("BaseSession::terminate(remote)", sessionLogger(), this);
    try {
        checkForMarshalError();
        if (!reason) {
            reportAssertion(false, "BaseSession::terminate(remote).reason", BASE_SESSION_END_UNIT, __LINE__);
            raiseLogged(sessionLogger(), KELO_E_INVALID_POINTER, "BaseSession::terminate(remote).reason", BASE_SESSION_END_UNIT,
                        __LINE__);
        }
        const std::string description =
            catalogueText(messageIdOf(KELO_E_SESSION_INVALID),
                          vor::ArgList{ACE_CString(reason->c_str(), reason->length())}, "session invalid");
        InterfaceSmartPtr<IException> error;
        const ACE_Message_Block* data = errorInfo ? errorInfo->getData() : nullptr;
        if (data && data->total_length() != 0 && ikeloUnmarshalException(data, &error) >= 0 && error) {
            // The manager's own exception, told as this session's end.
            const InterfaceSmartPtr<IException> located = createError(KELO_E_SESSION_INVALID, description, BASE_SESSION_END_UNIT, __LINE__);
            const char* source = nullptr;
            located->getSource(&source);
            error->setCode(KELO_E_SESSION_INVALID);
            error->setDescription(description.c_str());
            if (source) error->setSource(source);
        } else {
            InterfaceSmartPtr<IException> dropped;
            keloGetException(&dropped);
            error = createError(KELO_E_SESSION_INVALID, description, BASE_SESSION_END_UNIT, __LINE__);
        }
        terminateWithReason(error.get());
    } catch (...) {
    }
}

void BaseSession::signalForShutdown() {
    ApiTraceScope trace("BaseSession::signalForShutdown", sessionLogger(), this);
    runBoundary(BASE_SESSION_END_UNIT, __LINE__, [&]() -> int32_t {
        InterfaceSmartPtr<IException> reason =
            endError(KELO_E_SESSION_INVALID, "The API is being shut down by the client.",
                     "session terminated due to API shutdown", __LINE__);
        // The operation thread is being stopped: this thread tells the
        // callback, and nothing is queued that could tell it a second time.
        terminateWithReason(reason.get(), false);
        if (m_flags & RECEIVE_ASYNC) {
            InterfaceSmartPtr<IException> stored;
            getException(&stored);
            OperationSessionException* made = new (std::nothrow) OperationSessionException(this, stored.get());
            if (!made)
                raise(KELO_E_ALLOCATION, "BaseSession::reconnectFailed.create.OperationSessionException", BASE_SESSION_END_UNIT,
                      __LINE__);
            InterfaceSmartPtr<IOperation> operation =
                queryMade<IOperation>(made, IID_IOperation, "QI.IOperation", BASE_SESSION_END_UNIT, __LINE__);
            operation->run();
        }
        return 0;
    });
    try {
        freeProxyAndStub();
        detachFromConnection();
    } catch (...) {
    }
}

// ------------------------------------------------------ the broken channel

void BaseSession::complete(int32_t error, tranzo::Call* call) {
    ApiTraceScope trace("BaseSession::retrieve_CB", sessionLogger(), this);
    try {
        IVorORK2APISession::CallCompletionImp::complete(error, call);
        if (error == 0) return;
        std::string address;
        bool lost = false;
        uint32_t loss = 0;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
            lost = m_isConnected;
            if (m_isConnected) ++m_connectionLosses;
            m_isConnected = false;
            loss = m_connectionLosses;
            if (m_physicalConnection) address = m_physicalConnection->getAddress();
            // A copy: an action that fails on any error leaves the table.
            for (const InterfaceSmartPtr<IAction>& action : m_table.copy()) action->disconnectSensed();
        }
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "disconnect detected from " << address);
        if (lost) watchLoss(loss);
        beginReconnect();
    } catch (...) {
    }
}

void BaseSession::watchLoss(uint32_t loss) {
    InterfaceSmartPtr<ISession> self(static_cast<ISession*>(this));
    DisconnectedWaitLimit::instance().watch([self, loss] {
        if (BaseSession* session = dynamic_cast<BaseSession*>(self.get())) session->lossLastedTooLong(loss);
    });
}

void BaseSession::lossLastedTooLong(uint32_t loss) {
    ApiTraceScope trace("BaseSession::lossLastedTooLong", sessionLogger(), this);
    try {
        std::vector<InterfaceSmartPtr<IAction>> actions;
        {
            // Marked first: a request or fetch that begins from here on
            // fails by itself, one listed before is found below.
            ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
            if (m_isConnected || m_connectionLosses != loss || !m_isValid) return;
            m_expiredLoss = loss;
            actions = m_table.copy();
        }
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "the connection has been lost longer than the wait limit");
        for (const InterfaceSmartPtr<IAction>& action : actions)
            if (BaseAction* waiting = dynamic_cast<BaseAction*>(action.get())) waiting->waitLimitPassed();
        std::vector<InterfaceSmartPtr<IFetchRequest>> fetches;
        {
            RESULTS_GUARD;
            fetches.assign(m_fetchRequests.begin(), m_fetchRequests.end());
        }
        for (const InterfaceSmartPtr<IFetchRequest>& request : fetches) failFetchOnLostConnection(request);
        if (!(m_flags & RECEIVE_ASYNC)) return;
        // Behind the results queued before: the callback hears them first.
        InterfaceSmartPtr<IException> told = endError(KELO_E_CLIENT_DISCONNECTED, lostConnectionText("session callback").c_str(),
                                                      "Client disconnected from system", __LINE__);
        OperationSessionException* made = new (std::nothrow) OperationSessionException(this, told.get());
        if (!made) raise(KELO_E_ALLOCATION, "BaseSession::lossLastedTooLong.create.OperationSessionException", BASE_SESSION_END_UNIT, __LINE__);
        InterfaceSmartPtr<IOperation> operation =
            queryMade<IOperation>(made, IID_IOperation, "QI.IOperation", BASE_SESSION_END_UNIT, __LINE__);
        m_managers->operationManager()->addOperation(operation.get(), false);
    } catch (...) {
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "the waits on the lost connection could not all be ended");
    }
}

void BaseSession::failFetchOnLostConnection(const InterfaceSmartPtr<IFetchRequest>& request) {
    {
        RESULTS_GUARD;
        const size_t before = m_fetchRequests.size();
        m_fetchRequests.remove_if([&](const InterfaceSmartPtr<IFetchRequest>& held) { return held.get() == request.get(); });
        if (m_fetchRequests.size() == before) return;
    }
    failOnLostConnection(request);
}

void BaseSession::failOnLostConnection(const InterfaceSmartPtr<IFetchRequest>& request) {
    request->setLastException(
        endError(KELO_E_CLIENT_DISCONNECTED, lostConnectionText("fetchTaskOutput").c_str(), "Client disconnected from system", __LINE__)
            .get());
    request->signal();
}

void BaseSession::beginReconnect() {
    ApiTraceScope trace("BaseSession::beginReconnect()", sessionLogger(), this);
    InterfaceSmartPtr<IReconnectHost> host;
    InterfaceSmartPtr<IReconnectDescriptor> descriptor;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
        if (!m_isValid || m_isReconnecting) {
            if (!m_isValid) terminateActions();
            return;
        }
        host = queried<IReconnectHost>(static_cast<IObjectUnknown*>(m_connection.get()), IID_IReconnectHost,
                                       "BaseSession::beginReconnect.Connection.QI.IReconnectHost", __LINE__);
        InterfaceSmartPtr<IReconnectSync> sync =
            queried<IReconnectSync>(static_cast<ISession*>(this), IID_IReconnectSync,
                                    "BaseSession::beginReconnect.Session.QI.IReconnectSync", __LINE__);
        ReconnectDescriptor* made = new (std::nothrow) ReconnectDescriptor(sync.get(), m_physicalConnection.get());
        if (!made) raise(KELO_E_ALLOCATION, "BaseSession::beginReconnect.ReconnectDescriptor.create", BASE_SESSION_END_UNIT, __LINE__);
        descriptor = queryMade<IReconnectDescriptor>(made, IID_IReconnectDescriptor,
                                                     "BaseSession::beginReconnect.ReconnectDescriptor.QI."
                                                     "IReconnectDescriptor",
                                                     BASE_SESSION_END_UNIT, __LINE__);
        char id[16];
        std::snprintf(id, sizeof id, "%u", m_sessionId.load());
        descriptor->AddContext(SESSION_ID, id);
        m_isReconnecting = true;
    }
    // Without the lock: the connection may answer on this thread, and the
    // session's registration with the manager waits for an answer that
    // needs the lock on a messaging thread.
    try {
        host->registerForReconnect(descriptor.get());
    } catch (...) {
        // Not registered: a later request must be able to register again.
        setIsReconnecting(false);
        throw;
    }
}

void BaseSession::reconnectFailed(IReconnectHost*, IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("BaseSession::reconnectFailed", sessionLogger(), this);
    ObjectLock lock(objectLock(), BASE_SESSION_END_UNIT, __LINE__);
    // However this ends, the reconnection is over: a session left
    // "reconnecting" would never try again.
    struct EndOfReconnection {
        bool& reconnecting;
        ~EndOfReconnection() { reconnecting = false; }
    } ended{m_isReconnecting};
    checkInitialized();
    // Credentials refused on the way back are the reason the user can act on.
    m_exception = credentialRefusalOf(descriptor);
    if (!m_exception)
        m_exception = endError(KELO_E_SESSION_INVALID, "The client has been diconnected from the middleware.",
                               "session no longer valid", __LINE__);
    m_isValid = false;
    IReconnectHost* self = static_cast<IReconnectHost*>(this);
    SessionActionMap failing = m_table.takeAll();
    for (auto& entry : failing) {
        InterfaceSmartPtr<IReconnectSync> sync =
            queried<IReconnectSync>(entry.second.get(), IID_IReconnectSync,
                                    "BaseSession::reconnectFailed.IAction.QI.IReconnectSync", __LINE__);
        sync->reconnectFailed(self, descriptor);
    }
    {
        RESULTS_GUARD;
        while (!m_fetchRequests.empty()) {
            InterfaceSmartPtr<IReconnectSync> sync = queried<IReconnectSync>(
                m_fetchRequests.front().get(), IID_IReconnectSync,
                "BaseSession::reconnectFailed.IOutstandingFetchRequest.QI.IReconnectSync", __LINE__);
            sync->reconnectFailed(self, descriptor);
            m_fetchRequests.pop_front();
        }
    }
    if (m_flags & RECEIVE_ASYNC) {
        InterfaceSmartPtr<IException> told =
            endError(KELO_E_DISCONNECTED_CALLBACK, nullptr, "client disconnected", __LINE__);
        OperationSessionException* made = new (std::nothrow) OperationSessionException(this, told.get());
        if (!made)
            raise(KELO_E_ALLOCATION, "BaseSession::reconnectFailed.create.OperationSessionException", BASE_SESSION_END_UNIT, __LINE__);
        InterfaceSmartPtr<IOperation> operation =
            queryMade<IOperation>(made, IID_IOperation, "QI.IOperation", BASE_SESSION_END_UNIT, __LINE__);
        m_managers->operationManager()->addOperation(operation.get(), true);
    }
}

}  // namespace kelo

// The guard is this file's own: a unity batch compiles the next file after it.
#undef RESULTS_GUARD
