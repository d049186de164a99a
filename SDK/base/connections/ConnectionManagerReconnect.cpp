#include "SDK/base/connections/ConnectionManager.h"

#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/actions/CreateConnection.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloInternalUtils.h"
#include "SDK/base/core/ObjectLock.h"
#include "common/sync/PeriodicManager.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <new>
#include <utility>

// Loss of physical connections and the reconnection of logical ones: the
// attempts run one after the other on the process's timer thread.
namespace kelo {

namespace {
const char CONNECTION_MANAGER_RECONNECT_UNIT[] = "ConnectionManager";

VOR_LOGGER_REF(connectionManagerReconnectLogger, "api.base.ConnectionManager")

uint32_t contextNumber(IReconnectDescriptor* descriptor, const char* name) {
    return toUnsigned(descriptor->getContext(name).c_str());
}

ACE_CString text(const std::string& value) { return ACE_CString(value.c_str()); }
ACE_CString text(uint32_t value) { return ACE_CString(decimalText(static_cast<long>(value)).c_str()); }

// The sync of the descriptor, told of the outcome; what it throws stays here.
void tellSync(IReconnectDescriptor* descriptor, IReconnectHost* host, bool successful) {
    try {
        InterfaceSmartPtr<IReconnectSync> sync;
        descriptor->getSync(&sync);
        if (!sync) return;
        if (successful)
            sync->reconnectSuccessful(host, descriptor);
        else
            sync->reconnectFailed(host, descriptor);
    } catch (...) {
        LOG4CXX_DEBUG(connectionManagerReconnectLogger(), "ConnectionManager : the owner of a reconnection failed to take its outcome");
    }
}
}  // namespace

// ---------------------------------------------------------------- the loss

std::vector<InterfaceSmartPtr<IAction>> ConnectionManager::actionsOn(IPhysicalConnection* connection) {
    std::vector<InterfaceSmartPtr<IAction>> found;
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    for (const auto& entry : pendingActions_)
        if (!connection || entry.second->getPhysicalConnection() == connection) found.push_back(entry.second);
    return found;
}

void ConnectionManager::failLost(const std::vector<InterfaceSmartPtr<IAction>>& actions) {
    for (const InterfaceSmartPtr<IAction>& action : actions) {
        try {
            InterfaceSmartPtr<IReconnectSync> sync;
            const int32_t code = action->QueryInterface(IID_IReconnectSync, reinterpret_cast<void**>(&sync));
            if (code < 0) raiseLastOr(code, "BaseConnection::reconnectSuccessful.IAction.QI.IReconnectSync", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
            sync->reconnectFailed(this, nullptr);
        } catch (InterfaceSmartPtr<IException>& raised) {
            keepRaised(raised, CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        } catch (...) {
        }
    }
}

// Only the work on the lost connection fails; the director and the other
// session managers go on.
void ConnectionManager::disconnectSensed(IPhysicalConnection* connection) {
    ApiTraceScope trace("ConnectionManager::disconnectSensed", connectionManagerReconnectLogger(), this);
    if (!connection) return;
    const std::string address = connection->getAddress();
    LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "disconnect detected from " << address);
    LOG4CXX_INFO(connectionManagerReconnectLogger(), catalogueText(MSG_DISCONNECT_SENSED, vor::ArgList{text(address)}, "disconnect sensed"));
    failLost(actionsOn(connection));
    discardConnection(connection);
}

// The entry holding this very connection goes, whatever URL it was entered
// under; a newer connection entered under the same URL stays.
void ConnectionManager::discardConnection(IPhysicalConnection* connection) {
    ApiTraceScope trace("ConnectionManager::discardConnection", connectionManagerReconnectLogger(), this);
    InterfaceSmartPtr<IPhysicalConnection> discarded;
    {
        ObjectLock lock(connectionMapLock_, CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        for (auto entry = physicalConnections_.begin(); entry != physicalConnections_.end(); ++entry) {
            if (entry->second.get() != connection) continue;
            discarded = std::move(entry->second);
            physicalConnections_.erase(entry);
            break;
        }
    }
    if (discarded) LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "connection discarded");
}

// ---------------------------------------------------------- the schedule

void ConnectionManager::logRegistration(const ApiTraceScope& trace) {
    LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "about to register with periodic manager for reconnect");
    LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "From the beginning of reconnection to the result returned, the elapsed "
                                              "time is <"
                                           << lastAttemptDuration_.load() << " > milliseconds.");
}

void ConnectionManager::notifyFailed(IReconnectDescriptor* descriptor) { tellSync(descriptor, this, false); }

void ConnectionManager::registerForReconnect(IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("ConnectionManager::registerForReconnect", connectionManagerReconnectLogger(), this);
    checkForShutdown("ConnectionManager::registerForReconnect");
    if (!descriptor) raise(KELO_E_NULL_ARGUMENT, "descriptor", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    bool initialized;
    {
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        initialized = isInitialized();
    }
    const uint32_t attempts = contextNumber(descriptor, CONTEXT_ATTEMPTS);
    const uint32_t limit = contextNumber(descriptor, CONTEXT_LIMIT);
    if (!initialized || attempts >= limit) {
        notifyFailed(descriptor);
        return;
    }
    logRegistration(trace);
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    scheduleAttempt(descriptor, true, trace);
}

// The next attempt starts one interval after the start of the last failed
// one: an attempt that took longer than the interval is followed at once.
bool ConnectionManager::scheduleAttempt(IReconnectDescriptor* descriptor, bool enterPending,
                                        const ApiTraceScope& trace) {
    const int64_t interval = static_cast<int64_t>(contextNumber(descriptor, CONTEXT_INTERVAL)) * 1000;
    const int64_t lastDuration = lastAttemptDuration_.load();
    const int64_t delayMs = interval > lastDuration ? interval - lastDuration : 0;
    ACE_Time_Value firstDelay;
    firstDelay.msec(static_cast<long>(delayMs));
    InterfaceSmartPtr<IReconnectDescriptor> held(descriptor);
    const long timerId = PeriodicManagerSingleton::instance()->registerMethod(
        makeThreadInfo(this, &ConnectionManager::reEstablishConnection, held), ACE_Time_Value::zero, firstDelay,
        makeThreadInfo(this, &ConnectionManager::holdForTimer), makeThreadInfo(this, &ConnectionManager::releaseForTimer));
    if (timerId == -1) {
        LOG4CXX_ERROR(connectionManagerReconnectLogger(), catalogueText(MSG_PERIODIC_REGISTER_FAILED, vor::ArgList(),
                                              "register to periodic manager failed"));
        // The owner takes a failure of this kind as final.
        if (descriptor->getContext(CONTEXT_KIND) == KIND_SAME_MANAGER)
            descriptor->AddContext(CONTEXT_KIND, KIND_THROUGH_DIRECTOR);
        notifyFailed(descriptor);
        return false;
    }
    LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "successfully registered with periodic manager for reconnect");
    descriptor->setPeriodicID(static_cast<int32_t>(timerId));
    if (enterPending) pendingReconnections_.push_back(held);
    return true;
}

void ConnectionManager::holdForTimer() { AddRef(); }

void ConnectionManager::releaseForTimer() { Release(); }

void ConnectionManager::completeRun(IReconnectDescriptor* descriptor) {
    bool stillPending = false;
    {
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        bool removed = false;
        for (auto entry = pendingReconnections_.begin(); entry != pendingReconnections_.end();) {
            if (entry->get() != descriptor) {
                ++entry;
            } else if (!removed) {
                entry = pendingReconnections_.erase(entry);
                removed = true;
            } else {
                stillPending = true;
                ++entry;
            }
        }
    }
    // A second run registered from inside the owner's reconnectFailed
    // signals when it ends, so that a shutdown waits for its attempts too.
    if (!stillPending) descriptor->signalComplete();
}

// -------------------------------------------------------------- an attempt

void ConnectionManager::reEstablishConnection(InterfaceSmartPtr<IReconnectDescriptor> descriptor) {
    ApiTraceScope trace("ConnectionManager::reEstablishConnection", connectionManagerReconnectLogger(), this);
    if (!descriptor) return;
    InterfaceSmartPtr<IReconnectSync> sync;
    descriptor->getSync(&sync);
    BaseConnection* connection = dynamic_cast<BaseConnection*>(sync.get());
    reportAssertion(connection != nullptr, "connection != KELO_NULL_PTR [ConnectionManager::reEstablishConnection]",
                    CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    if (connection && connection->getIsClosed()) {
        // Closed by its user meanwhile: its remaining attempts are cancelled.
        LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "the connection was closed; its reconnection ends");
        tellSync(descriptor.get(), this, false);
        completeRun(descriptor.get());
        return;
    }
    const uint32_t attempts = contextNumber(descriptor.get(), CONTEXT_ATTEMPTS) + 1;
    const uint32_t limit = contextNumber(descriptor.get(), CONTEXT_LIMIT);
    const uint32_t interval = contextNumber(descriptor.get(), CONTEXT_INTERVAL);
    const bool sameManager = descriptor->getContext(CONTEXT_KIND) == KIND_SAME_MANAGER;
    attemptStart_ = std::chrono::steady_clock::now();
    try {
        if (!connection) raise(KELO_E_CREATE_QUERY, "ConnectionManager::reEstablishConnection.connection", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        if (sameManager)
            rejoinSessionManager(connection, descriptor.get());
        else
            refreshLogicalConnection(connection, false);
        std::string address;
        if (IPhysicalConnection* physical = connection->getPhysicalConnection()) address = physical->getAddress();
        LOG4CXX_INFO(connectionManagerReconnectLogger(),
                     catalogueText(MSG_RECONNECT_SUCCESSFUL, vor::ArgList{text(address)}, "re-connect sucessful"));
        descriptor->setLastException(nullptr);
        tellSync(descriptor.get(), this, true);
        completeRun(descriptor.get());
        return;
    } catch (InterfaceSmartPtr<IException>& raised) {
        keepRaised(raised, CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    } catch (int32_t code) {
        keepRaisedCode(code, CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    } catch (...) {
        keepUnexpected(CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    }
    lastAttemptDuration_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - attemptStart_)
                               .count();
    InterfaceSmartPtr<IException> failure;
    keloGetException(&failure);
    descriptor->setLastException(failure.get());
    const char* limitKey = sameManager ? "KELO_RECONNECTION_RETRY_LIMIT" : "KELO_RELOCATED_RECONNECTION_RETRY_LIMIT";
    const char* intervalKey =
        sameManager ? "KELO_RECONNECTION_RETRY_INTERVAL" : "KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL";
    // Credentials refused end the reconnection at once: the owner takes a
    // failure of the second kind as final and hands the refusal on.
    const bool refused = credentialRefusalOf(descriptor.get()).get() != nullptr;
    if (refused) descriptor->AddContext(CONTEXT_KIND, KIND_THROUGH_DIRECTOR);
    if (attempts >= limit || shutdownHasStarted() || refused) {
        LOG4CXX_INFO(connectionManagerReconnectLogger(), catalogueText(MSG_RECONNECT_STAT1,
                                             vor::ArgList{limitKey, text(limit), intervalKey, text(interval),
                                                          text(attempts)},
                                             "re-connect stat1 (giving up)"));
        tellSync(descriptor.get(), this, false);
        completeRun(descriptor.get());
        return;
    }
    LOG4CXX_INFO(connectionManagerReconnectLogger(), catalogueText(MSG_RECONNECT_STAT0,
                                         vor::ArgList{limitKey, text(limit), intervalKey, text(interval),
                                                      text(attempts), text(limit - attempts)},
                                         "re-connect stat0"));
    descriptor->AddContext(CONTEXT_ATTEMPTS, decimalText(static_cast<long>(attempts)));
    logRegistration(trace);
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    if (!scheduleAttempt(descriptor.get(), false, trace)) completeRun(descriptor.get());
}

// A session manager that does not answer at its address may have been
// restarted at another one: the director, asked at once, names it, so the
// connection rejoins it within an interval of its being ready instead of
// after the whole run at the dead address. Bound that way, the connection
// is new to the manager: its sessions attach again, as after the second kind.
// Named at the same address, the manager is not back yet: the attempt fails
// as it did, and the connection keeps its identity for the next one.
void ConnectionManager::rejoinSessionManager(BaseConnection* connection, IReconnectDescriptor* descriptor) {
    ApiTraceScope trace("ConnectionManager::rejoinSessionManager", connectionManagerReconnectLogger(), this);
    try {
        reconnectToORK(connection);
    } catch (...) {
        LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "the session manager did not answer at its address; the director is "
                                                  "asked where it is now");
        if (!bindIfManagerMoved(connection)) throw;
        descriptor->AddContext(CONTEXT_KIND, KIND_THROUGH_DIRECTOR);
    }
}

void ConnectionManager::reconnectToORK(BaseConnection* connection) {
    ApiTraceScope trace("ConnectionManager::reconnectToORK", connectionManagerReconnectLogger(), this);
    InterfaceSmartPtr<IPhysicalConnection> physical(connection->getPhysicalConnection());
    if (!physical) {
        LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "the connection has no physical connection");
        raise(KELO_E_CREATE_QUERY, "ConnectionManager::reconnectToORK - physical connection missing", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    }
    refreshPhysicalConnection(physical.get());
    CreateConnection* made = new (std::nothrow)
        CreateConnection(connection->getConnectionId(), physical.get(), connection->getSecurityContext());
    if (!made)
        raise(KELO_E_ALLOCATION, "ConnectionManager::reconnectToORK.create CreateConnectionAction[reconnect]", CONNECTION_MANAGER_RECONNECT_UNIT,
              __LINE__);
    InterfaceSmartPtr<IAction> action;
    const int32_t code = made->QueryInterface(IID_IAction, reinterpret_cast<void**>(&action));
    made->Release();
    if (code < 0) raiseLastOr(code, "QI.IAction", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    action->setShouldFailOnAnyError(true);
    runAction(action.get(), "ConnectionManager::refreshLogicalConnection.Submit.ConnectionManager WaitHandle.Missing",
              "ConnectToORK", "ConnectionManager::refreshLogicalConnection.ORK.Connect.Timeout");
    connection->setIsConnected(made->getIsConnected());
    connection->setRemoteConnectionName(made->getInterfaceId());
    connection->enable(physical.get(), true);
}

void ConnectionManager::refreshPhysicalConnection(IPhysicalConnection* connection) {
    ApiTraceScope trace("ConnectionManager::refreshPhysicalConnection", connectionManagerReconnectLogger(), this);
    LOG4CXX_DEBUG(connectionManagerReconnectLogger(), trace.prefix() << "attempting re-connection to " << connection->getAddress());
    if (connection->isValid()) return;
    connection->beginConnect();
    connection->waitForConnect();
}

// ------------------------------------------------- the manager as the target

void ConnectionManager::reconnectSuccessful(IReconnectHost*, IReconnectDescriptor*) {
    reportAssertion(false, "ConnectionManager::reconnectSuccessful[not supported]", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    raise(KELO_E_ASSERTION, "ConnectionManager::reconnectSuccessful[not supported]", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
}

void ConnectionManager::reconnectFailed(IReconnectHost* host, IReconnectDescriptor*) {
    ApiTraceScope trace("ConnectionManager::reconnectFailed", connectionManagerReconnectLogger(), this);
    if (!host) raise(KELO_E_NULL_ARGUMENT, "host", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    InterfaceSmartPtr<IPhysicalConnection> connection;
    const int32_t code = host->QueryInterface(IID_IPhysicalConnection, reinterpret_cast<void**>(&connection));
    if (code < 0)
        raiseLastOr(code, "ConnectionManager::reconnectFailed.IReconnectHost.QI.IPhysicalConnection", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
    {
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        checkInitialized();
    }
    for (const InterfaceSmartPtr<IAction>& action : actionsOn(connection.get())) {
        cancel(action.get());
        const std::string description =
            catalogueTextOrWarn(connectionManagerReconnectLogger(), KELO_E_CLIENT_DISCONNECTED, vor::ArgList{text(action->getName())},
                                "Client disconnected from system", CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__);
        action->setLastException(createError(KELO_E_CLIENT_DISCONNECTED, description, CONNECTION_MANAGER_RECONNECT_UNIT, __LINE__).get());
        action->setState(ACTION_FAILED);
        if (IWaitHandle* waitHandle = action->getWaitHandle()) waitHandle->signal();
    }
}

}  // namespace kelo
