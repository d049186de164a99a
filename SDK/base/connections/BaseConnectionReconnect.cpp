/*
 * Carries a connection and its sessions over a lost channel. A run starts in beginReconnect, which
 * hands one descriptor to the connection manager; the outcome returns through reconnectSuccessful
 * or reconnectFailed, and a first failure sends the same descriptor out again under the second
 * kind. Sessions enter through registerForReconnect and are either answered there or wait in
 * pendingReconnects_ for the end of a run. The flags isReconnecting_ and sessionsResolved_, the
 * queue and the table of instance names are shared between threads and guarded by the object lock.
 * Pending actions are dealt with after the queued sessions, both on success and on final failure.
 */
#include "SDK/base/connections/BaseConnection.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/actions/BaseAction.h"
#include "SDK/base/connections/ConnectionManager.h"
#include "SDK/base/core/DisconnectedWaitLimit.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/actions/GetSessions.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloConfigManager.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "base/TextUtil.h"
#include "SDK/base/core/WaitHandle.h"
#include "base/VorLogger.h"

#include <cstdio>
#include <new>

// The connection's reconnection: it describes its own in a descriptor that
// the connection manager retries, and it is the reconnect host of its
// sessions, which it answers once it knows whether each still exists.
namespace kelo {

namespace {
// The source name given to the locks taken and the errors raised here.
const char BASE_CONNECTION_RECONNECT_UNIT[] = "KeloBaseConnection";
// Keys of the descriptor's text context. SID is read from a session's descriptor to learn which
// session asks; SINST is written to it before a success is reported; CINST carries the
// connection's id in the connection's own descriptor.
const char CONNECTION_INSTANCE[] = "CINST";
const char SESSION_ID[] = "SID";
const char SESSION_INSTANCE[] = "SINST";

VOR_LOGGER_REF(baseConnectionReconnectLogger, "api.base.BaseConnection")

std::string parameter(IApiManagers& managers, const char* name) {
    // Read as text because the descriptor's context holds text; the value is fetched at each call,
    // so each run takes the setting as it stands then.
    return managers.configManager()->getParamAsString(name);
}

// The key of sessionInstances_: writing and looking up must both go through here, or the texts
// would not match. Id 7 becomes "7"; the largest id, 4294967295, needs ten digits and the
// terminator, which fits the 16 bytes.
std::string sessionKey(uint32_t sessionId) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", sessionId);
    return text;
}

// The interface of the object, counted; the failure raised with the text.
template <class Interface>
InterfaceSmartPtr<Interface> queried(IObjectUnknown* object, const char* iid, const char* failureText, long line) {
    InterfaceSmartPtr<Interface> found;
    // A null object is turned into an error code without a call, so it takes the same failure path
    // as a refused interface. Negative codes are failures.
    const int32_t code = object ? object->QueryInterface(iid, reinterpret_cast<void**>(&found)) : KELO_E_NULL_ARGUMENT;
    if (code < 0) raiseLastOr(code, failureText, BASE_CONNECTION_RECONNECT_UNIT, line);
    return found;
}

// Raises instead of returning null, so callers may use the result directly; loops over several
// sessions must catch, or one bad descriptor would leave the rest unanswered.
InterfaceSmartPtr<IReconnectSync> syncOf(IReconnectDescriptor* descriptor) {
    InterfaceSmartPtr<IReconnectSync> sync;
    descriptor->getSync(&sync);
    if (!sync) raise(KELO_E_NULL_ARGUMENT, "BaseConnection.reconnect descriptor without sync", BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    return sync;
}
}  // namespace

// ------------------------------------------------------------ the start

void BaseConnection::beginReconnect() {
    ApiTraceScope trace("BaseConnection::beginReconnect", baseConnectionReconnectLogger(), this);
    InterfaceSmartPtr<IPhysicalConnection> physical;
    std::string connectionId;
    {
        // Test and set under one holding: threads that sense one break at
        // once hand over one descriptor.
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        // While a run is in progress a further request has nothing to do: the sessions and actions
        // already waiting are served when that run ends.
        if (isClosed_ || isReconnecting_ || isConnected_) return;
        // With nobody waiting, the loss is left alone. A session that registers later queues its
        // descriptor first and then calls here again, so this test passes.
        if (pendingReconnects_.empty() && pendingActions_.empty()) return;
        isReconnecting_ = true;
        // Copied under the lock because both are used after it is released, when other threads may
        // change the fields.
        physical = physicalConnection_;
        connectionId = connectionId_;
    }
    try {
        InterfaceSmartPtr<IReconnectHost> host =
            queried<IReconnectHost>(managers_->connectionManager(), IID_IReconnectHost,
                                    "BaseConnection::beginReconnect.ConnectionManager.QI.IReconnectHost", __LINE__);
        InterfaceSmartPtr<IReconnectSync> sync = queried<IReconnectSync>(
            static_cast<IConnection*>(this), IID_IReconnectSync,
            "BaseConnection::beginReconnect.Connection.QI.IReconnectSync", __LINE__);
        ReconnectDescriptor* made = new (std::nothrow) ReconnectDescriptor(sync.get(), physical.get());
        if (!made)
            raise(KELO_E_ALLOCATION, "ConnectionManager::disconnectSensed.ReconnectDescriptor.create", BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        InterfaceSmartPtr<IReconnectDescriptor> descriptor =
            queryMade<IReconnectDescriptor>(made, IID_IReconnectDescriptor,
                                            "ConnectionManager::disconnectSensed.ReconnectDescriptor.QI."
                                            "IReconnectDescriptor",
                                            BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        // The descriptor carries the whole state of the run: retry limit, interval, attempts made
        // so far and kind. reconnectSuccessful and reconnectFailed read the kind back to decide
        // what comes next.
        descriptor->AddContext(CONNECTION_INSTANCE, connectionId);
        descriptor->AddContext(CONTEXT_LIMIT, parameter(*managers_, "KELO_RECONNECTION_RETRY_LIMIT"));
        descriptor->AddContext(CONTEXT_ATTEMPTS, "0");
        descriptor->AddContext(CONTEXT_INTERVAL, parameter(*managers_, "KELO_RECONNECTION_RETRY_INTERVAL"));
        descriptor->AddContext(CONTEXT_KIND, KIND_SAME_MANAGER);
        // From here the flag is cleared by reconnectSuccessful or giveUpReconnection, so a
        // descriptor that is accepted must be answered for another run to become possible.
        host->registerForReconnect(descriptor.get());
    } catch (...) {
        // No descriptor reached the manager: nothing would ever clear the
        // flag, and a later request must be able to start a reconnection.
        {
            ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
            isReconnecting_ = false;
        }
        // Rethrown after the flag is reset, so the caller learns that no run was started.
        throw;
    }
}

// -------------------------------------------------- a session registers

void BaseConnection::registerForReconnect(IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("BaseConnection::registerForReconnect", baseConnectionReconnectLogger(), this);
    if (!descriptor) raise(KELO_E_NULL_ARGUMENT, "BaseConnection::registerForReconnect.descriptor", BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    bool closed = false;
    bool resolved = false;
    InterfaceSmartPtr<IException> closingReason;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        // The three values are taken under one holding so that they belong together; the session
        // is answered further down from these copies, without the lock.
        closed = isClosed_;
        closingReason = exception_;
        resolved = sessionsResolved_;
    }
    if (closed) {
        // The reason is stored before the session is told, so that it is there to be read during
        // the call. Returning here also keeps a closed connection from queuing the descriptor.
        descriptor->setLastException(closingReason.get());
        syncOf(descriptor)->reconnectFailed(static_cast<IReconnectHost*>(this), descriptor);
        return;
    }
    if (resolved) {
        // A session's descriptor carries no kind: this branch is for a
        // descriptor of the first kind only.
        if (descriptor->getContext(CONTEXT_KIND) == KIND_SAME_MANAGER) {
            // For this kind the table alone decides, with no request to the manager: an id without
            // a known instance name is answered as failed.
            const std::string instance =
                knownSessionInstance(toUnsigned(descriptor->getContext(SESSION_ID).c_str()));
            answerSession(descriptor, !instance.empty(), instance);
            // The session has its answer, but other requests may still wait; this call returns at
            // once when the connection is connected or nothing is pending.
            beginReconnect();
            return;
        }
        std::string instance;
        // A failed attach is not yet an answer: control falls through to the queue below, and the
        // session waits for a run to settle it.
        if (internalAttachSession(descriptor, instance)) {
            answerSession(descriptor, true, instance);
            beginReconnect();
            return;
        }
    }
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        // The descriptor stays queued until a run answers it, through answerQueuedSessions,
        // reattachQueuedSessions or giveUpReconnection.
        pendingReconnects_.push_back(InterfaceSmartPtr<IReconnectDescriptor>(descriptor));
    }
    // Must follow the queuing: with an empty queue and no pending actions beginReconnect would
    // return without starting anything.
    beginReconnect();
}

bool BaseConnection::internalAttachSession(IReconnectDescriptor* descriptor, std::string& instanceName) {
    ApiTraceScope trace("BaseConnection::internalAttachSession(reconnect descriptor)", baseConnectionReconnectLogger(), this);
    // The boundary turns an exception into a result code, so a failed attach comes back as false
    // and the caller chooses between queuing and failing the session. On failure the assignment
    // does not happen and instanceName keeps its earlier value.
    const int32_t result = runBoundary(BASE_CONNECTION_RECONNECT_UNIT, __LINE__, [&]() -> int32_t {
        // Fails on a broken transport rather than starting another reconnection.
        instanceName = internalAttachSession(toUnsigned(descriptor->getContext(SESSION_ID).c_str()), false);
        return 0;
    });
    return result == 0;
}

// Called without the object lock, which it takes just to copy the physical connection. It may
// raise, for instance on a descriptor without a sync, so the caller decides what a failed answer
// means.
void BaseConnection::answerSession(IReconnectDescriptor* descriptor, bool successful,
                                   const std::string& instanceName) {
    InterfaceSmartPtr<IReconnectSync> sync = syncOf(descriptor);
    if (!successful) {
        sync->reconnectFailed(static_cast<IReconnectHost*>(this), descriptor);
        return;
    }
    InterfaceSmartPtr<IPhysicalConnection> physical;
    {
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        physical = physicalConnection_;
    }
    // Instance name and physical connection go into the descriptor before the success call, since
    // the descriptor is what the session receives them in.
    descriptor->AddContext(SESSION_INSTANCE, instanceName);
    descriptor->setPhysicalConnection(physical.get());
    sync->reconnectSuccessful(static_cast<IReconnectHost*>(this), descriptor);
}

std::string BaseConnection::knownSessionInstance(uint32_t sessionId) {
    ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    auto found = sessionInstances_.find(sessionKey(sessionId));
    // An entry with an empty name reads the same as no entry; callers treat both as a session that
    // is gone.
    return found == sessionInstances_.end() ? std::string() : found->second;
}

bool BaseConnection::getIsReconnecting() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    return isReconnecting_;
}

bool BaseConnection::getSessionsResolved() {
    ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    return sessionsResolved_;
}

// ------------------------------------------------------------- success

void BaseConnection::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("BaseConnection::reconnectSuccessful", baseConnectionReconnectLogger(), this);
    if (!descriptor) raise(KELO_E_NULL_ARGUMENT, "BaseConnection::reconnectSuccessful.descriptor", BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    if (descriptor->getContext(CONTEXT_KIND) == KIND_SAME_MANAGER) {
        // Done before the flags change: the table must hold the manager's answer before
        // sessionsResolved_ lets registering sessions be answered from it.
        learnSessionInstances();
        std::list<InterfaceSmartPtr<IReconnectDescriptor>> queued;
        {
            ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
            sessionsResolved_ = true;
            isReconnecting_ = false;
            // The swap empties the shared queue in the same holding that ends the run, so the
            // sessions can be answered from the local list without the lock.
            queued.swap(pendingReconnects_);
        }
        answerQueuedSessions(queued);
    } else {
        // The queue is drained while isReconnecting_ is still set, so a beginReconnect called
        // during the attaches starts no second run.
        reattachQueuedSessions();
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        sessionsResolved_ = true;
        isReconnecting_ = false;
    }
    // Comes last for both kinds, so the queued sessions have had their answers before the pending
    // requests go out again.
    resendPendingActions(descriptor);
}

void BaseConnection::learnSessionInstances() {
    // The raw pointer is kept beside the counted one because getSessions belongs to the concrete
    // class; it stays valid as long as the action variable below holds the object.
    GetSessions* made = new (std::nothrow) GetSessions(this, getPhysicalConnection());
    if (!made) raise(KELO_E_ALLOCATION, "BaseConnection.reconnectSuccessful.create GetSessionsAction", BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    InterfaceSmartPtr<IActionHandler> handler =
        queried<IActionHandler>(static_cast<IConnection*>(this), IID_IActionHandler,
                                "BaseConnection.reconnectSuccessful.this.QI.IActionHandler", __LINE__);
    // The current run has not ended yet, so beginReconnect would start nothing for this action. If
    // the channel breaks again it has to fail, or this wait could hold up the run that it belongs
    // to.
    action->setShouldFailOnAnyError(true);
    try {
        // Takes the action out of the pending table on leaving the block, also by exception;
        // otherwise resendPendingActions would find it there and send it again.
        ActionCancelGuard guard(action.get(), handler.get());
        InterfaceSmartPtr<IWaitHandle> waitHandle;
        *&waitHandle = handler->submit(action.get(), true);
        if (waitHandle) waitForAnswer(action.get(), waitHandle.get(), baseConnectionReconnectLogger());
    } catch (InterfaceSmartPtr<IException>&) {
        // Logged where it was raised; the sessions then hear that they are lost.
    }
    // The state is the single test for success: it also covers a submit that gave no handle, where
    // no wait took place, and an exception swallowed above.
    if (action->getState() != ACTION_SUCCEEDED) {
        // Without the manager's list only the sessions known before are found again.
        LOG4CXX_WARN(baseConnectionReconnectLogger(), "BaseConnection::reconnectSuccessful: the sessions could not be synchronised with the "
                               "session manager after the reconnection");
        return;
    }
    std::vector<uint32_t> ids;
    std::vector<std::string> names;
    // The lists are parallel: ids 7 and 9 with names "a" and "b" give the entries "7" to "a" and
    // "9" to "b".
    made->getSessions(ids, names);
    ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    reportAssertion(ids.size() == names.size(), "sessions.count == instances.count [BaseConnection::reconnectSuccessful]",
                    BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    // Stops at the shorter list, so three ids with two names store two entries and read nothing
    // past the end. A known id has its name replaced.
    for (size_t i = 0; i < ids.size() && i < names.size(); ++i) sessionInstances_[sessionKey(ids[i])] = names[i];
}

// Works on the list swapped out by reconnectSuccessful, so no other thread changes it during the
// walk and the sessions are called without the lock.
void BaseConnection::answerQueuedSessions(std::list<InterfaceSmartPtr<IReconnectDescriptor>>& queued) {
    for (const InterfaceSmartPtr<IReconnectDescriptor>& descriptor : queued) {
        try {
            const std::string instance =
                knownSessionInstance(toUnsigned(descriptor->getContext(SESSION_ID).c_str()));
            if (instance.empty()) {
                syncOf(descriptor.get())->reconnectFailed(static_cast<IReconnectHost*>(this), descriptor.get());
                continue;
            }
            // The first kind keeps the physical connection object.
            descriptor->AddContext(SESSION_INSTANCE, instance);
            syncOf(descriptor.get())->reconnectSuccessful(static_cast<IReconnectHost*>(this), descriptor.get());
        } catch (...) {
            // One session's failure to take its answer does not keep the
            // others waiting.
            reportSyncFailure(descriptor.get());
        }
    }
}

// Takes one session per pass and looks at the queue afresh each time, so a descriptor added during
// an attach is served by a later pass. The lock is released for the attach, which waits for the
// manager's answer.
void BaseConnection::reattachQueuedSessions() {
    for (;;) {
        InterfaceSmartPtr<IReconnectDescriptor> head;
        {
            ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
            if (pendingReconnects_.empty()) return;
            head = pendingReconnects_.front();
        }
        try {
            std::string instance;
            const bool attached = internalAttachSession(head.get(), instance);
            // A failed attach is final in this run: the session is told that its reconnection
            // failed and does not go back to the queue.
            answerSession(head.get(), attached, instance);
        } catch (...) {
            reportSyncFailure(head.get());
        }
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        // The queue was unlocked during the attach, so the entry is looked for by identity instead
        // of taking the front for granted. One entry goes per pass: a descriptor queued twice is
        // answered twice.
        for (auto entry = pendingReconnects_.begin(); entry != pendingReconnects_.end(); ++entry) {
            if (entry->get() != head.get()) continue;
            pendingReconnects_.erase(entry);
            break;
        }
    }
}

// Lets no exception out, because it is called from the catch blocks of loops that must go on to
// the next session. A descriptor without a sync raises again in here and is then left with the log
// entry.
void BaseConnection::reportSyncFailure(IReconnectDescriptor* descriptor) {
    try {
        LOG4CXX_WARN(baseConnectionReconnectLogger(), "BaseConnection::reconnectSuccessful: session "
                                   << descriptor->getContext(SESSION_ID)
                                   << " could not be synchronised with the session manager after the reconnection");
        // Its reconnection is over: the session ends it with an error
        // rather than staying "reconnecting".
        syncOf(descriptor)->reconnectFailed(static_cast<IReconnectHost*>(this), descriptor);
    } catch (...) {
    }
}

void BaseConnection::resendPendingActions(IReconnectDescriptor* descriptor) {
    // Held across the whole walk, so each action is given the same proxy_.
    ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    // A copy: an action that completes at once leaves the table.
    for (const InterfaceSmartPtr<IAction>& action : pendingActionsCopy()) {
        // An action from before the loss may still refer to the proxy of that time, so the current
        // one is set before the action is told to go on.
        action->setProxy(proxy_);
        InterfaceSmartPtr<IReconnectSync> sync = queried<IReconnectSync>(
            action.get(), IID_IReconnectSync, "BaseConnection::reconnectSuccessful.IAction.QI.IReconnectSync", __LINE__);
        sync->reconnectSuccessful(static_cast<IReconnectHost*>(this), descriptor);
    }
}

// ------------------------------------------------------------- failure

void BaseConnection::reconnectFailed(IReconnectHost* host, IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("BaseConnection::reconnectFailed", baseConnectionReconnectLogger(), this);
    // A connection closed meanwhile is not looked for again.
    if (descriptor && !getIsClosed() && descriptor->getContext(CONTEXT_KIND) == KIND_SAME_MANAGER) {
        // The changed kind also bounds the sequence: when this descriptor fails again the test
        // above no longer matches, and control goes on to giveUpReconnection.
        descriptor->AddContext(CONTEXT_KIND, KIND_THROUGH_DIRECTOR);
        descriptor->AddContext(CONTEXT_LIMIT, parameter(*managers_, "KELO_RELOCATED_RECONNECTION_RETRY_LIMIT"));
        descriptor->AddContext(CONTEXT_INTERVAL, parameter(*managers_, "KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL"));
        // The count starts over, so the second run has the full number of attempts under its own
        // limit, whatever the first run used up.
        descriptor->AddContext(CONTEXT_ATTEMPTS, "0");
        {
            // The second run answers registering sessions by attaching them;
            // the connection stays reconnecting until that run ends, so no
            // other run starts beside it.
            ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
            sessionsResolved_ = true;
        }
        try {
            // Goes back to the host that reported the failure; without one, to the connection
            // manager, where the first run was registered.
            IReconnectHost* target = host ? host : managers_->connectionManager();
            target->registerForReconnect(descriptor);
            return;
        } catch (...) {
            // A host that refuses the second run ends the reconnection here.
        }
    }
    // Reached when the connection was closed meanwhile, when the second kind has failed, or when
    // the host refused the second run.
    giveUpReconnection(descriptor);
}

void BaseConnection::watchLoss(uint32_t loss) {
    // Captured by the callback below to keep the connection alive until the limit has been dealt
    // with, even if the user lets go of it earlier.
    InterfaceSmartPtr<IConnection> self(static_cast<IConnection*>(this));
    DisconnectedWaitLimit::instance().watch([self, loss] {
        if (BaseConnection* connection = dynamic_cast<BaseConnection*>(self.get())) connection->lossLastedTooLong(loss);
    });
}

void BaseConnection::lossLastedTooLong(uint32_t loss) {
    std::vector<InterfaceSmartPtr<IAction>> actions;
    {
        // Marked first: a request that begins from here on fails by itself.
        ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
        // The callback may come after the situation has changed. If loss 3 was watched and the
        // channel came back and broke again, losses_ is 4 and the call for loss 3 ends here; loss
        // 4 has its own time to run.
        if (isConnected_ || losses_ != loss || !isValid_) return;
        // Storing the number rather than a flag means nothing has to be reset: lostTooLong
        // compares it with losses_, so a later loss no longer matches.
        expiredLoss_ = loss;
        actions = pendingActionsCopy();
    }
    LOG4CXX_DEBUG(baseConnectionReconnectLogger(), "the connection has been lost longer than the wait limit");
    // Uses the copy without the lock, as an action that is told may change the table. An action
    // that is not a BaseAction is passed over.
    for (const InterfaceSmartPtr<IAction>& action : actions)
        if (BaseAction* waiting = dynamic_cast<BaseAction*>(action.get())) waiting->waitLimitPassed();
}

void BaseConnection::giveUpReconnection(IReconnectDescriptor* descriptor) {
    // Taken once, before anything is failed, so that sessions and actions report the same cause;
    // when empty, each action gets a disconnected error of its own below.
    const InterfaceSmartPtr<IException> refusal = credentialRefusalOf(descriptor);
    for (;;) {
        InterfaceSmartPtr<IReconnectDescriptor> head;
        {
            ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
            if (pendingReconnects_.empty()) break;
            head = pendingReconnects_.front();
            // Removed before it is told, so the lock is free during the call and the loop moves on
            // even if the session raises. Sessions queued meanwhile are failed too, until the
            // queue is found empty.
            pendingReconnects_.pop_front();
        }
        try {
            if (refusal) head->setLastException(refusal.get());
            syncOf(head.get())->reconnectFailed(static_cast<IReconnectHost*>(this), head.get());
        } catch (...) {
        }
    }
    // Held to the end, so the actions are failed and the flags changed in one step; another thread
    // cannot start a new run halfway through.
    ObjectLock lock(objectLock(), BASE_CONNECTION_RECONNECT_UNIT, __LINE__);
    for (const InterfaceSmartPtr<IAction>& action : pendingActionsCopy()) {
        if (refusal) {
            action->setLastException(refusal.get());
        } else {
            // Built anew for each action because the text takes the action's name as its argument;
            // the last argument is a plain English text handed over with it.
            const std::string description = catalogueText(messageIdOf(KELO_E_CLIENT_DISCONNECTED),
                                                          vor::ArgList{ACE_CString(action->getName().c_str())},
                                                          "Client disconnected from system");
            action->setLastException(createError(KELO_E_CLIENT_DISCONNECTED, description, BASE_CONNECTION_RECONNECT_UNIT, __LINE__).get());
        }
        // Error and state are in place before the signal, since a woken waiter goes on to look at
        // them. An action without a wait handle has nobody to wake.
        action->setState(ACTION_FAILED);
        if (IWaitHandle* waitHandle = action->getWaitHandle()) waitHandle->signal();
    }
    // The actions stay in the table: their waiters wake and cancel them.
    sessionsResolved_ = true;
    // Frees the connection for another attempt: a later beginReconnect may start a fresh run,
    // again with the first kind.
    isReconnecting_ = false;
}

}  // namespace kelo
