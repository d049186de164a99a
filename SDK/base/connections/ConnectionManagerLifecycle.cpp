#include "SDK/base/connections/ConnectionManager.h"

#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/ObjectLock.h"
#include "common/sync/PeriodicManager.h"
#include "base/VorLogger.h"

#include <utility>

// The connection manager as an API component: initialisation, the shutdown
// mark, shutdown and uninitialisation.
namespace kelo {

namespace {
const char CONNECTION_MANAGER_LIFECYCLE_UNIT[] = "ConnectionManager";
const char SHUTDOWN_REASON[] = "the connection manager is being unintialized";

VOR_LOGGER_REF(connectionManagerLifecycleLogger, "api.base.ConnectionManager")
}  // namespace

int32_t ConnectionManager::initializeComponent(int32_t) {
    return runBoundary(CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ConnectionManager::initializeComponent", connectionManagerLifecycleLogger(), this);
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
        if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "ConnectionManager.Already Init", CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
        setInitialized(true);
        return 0;
    });
}

bool ConnectionManager::shutdownHasStarted() {
    ApiTraceScope trace("inline ConnectionManager::shutdownHasStarted", connectionManagerLifecycleLogger(), this);
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
    return shutdownStarted_;
}

void ConnectionManager::setShutdownHasStarted(bool started) {
    ApiTraceScope trace("inline ConnectionManager::setShutdownHasStarted", connectionManagerLifecycleLogger(), this);
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
    shutdownStarted_ = started;
}

void ConnectionManager::checkForShutdown(const char* caller) {
    ObjectLock lock(objectLock(), CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
    if (!shutdownStarted_) return;
    raiseLogged(connectionManagerLifecycleLogger(), KELO_E_SHUT_DOWN,
                catalogueText(messageIdOf(KELO_E_SHUT_DOWN), vor::ArgList{ACE_CString(caller ? caller : "")},
                              "ConnectionManager::checkForShutdown"),
                CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
}

// Nothing is waited for before every connection is cancelled and every
// pending action has failed: an attempt blocked on an action or a connect
// then ends at once, and the wait for it is short.
int32_t ConnectionManager::shutdownComponent() {
    return runBoundary(CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ConnectionManager::shutdownComponent", connectionManagerLifecycleLogger(), this);
        setShutdownHasStarted(true);
        std::vector<InterfaceSmartPtr<IReconnectDescriptor>> running;
        {
            ObjectLock lock(objectLock(), CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
            setInitialized(false);
            // A reconnection whose timer is cancelled never runs and is not
            // reported; only those already running stay, to be waited for.
            PeriodicManager* timers = PeriodicManagerSingleton::instance();
            for (auto entry = pendingReconnections_.begin(); entry != pendingReconnections_.end();) {
                if (timers->unregisterMethod((*entry)->getPeriodicID()) == 0) {
                    running.push_back(*entry);
                    ++entry;
                } else {
                    entry = pendingReconnections_.erase(entry);
                }
            }
        }
        InterfaceSmartPtr<IPhysicalConnection> inProgress;
        {
            ObjectLock lock(inProgressLock_, CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
            inProgress = connectionInProgress_;
        }
        if (inProgress) inProgress->cancelConnect(SHUTDOWN_REASON);
        std::vector<InterfaceSmartPtr<IPhysicalConnection>> shared;
        {
            ObjectLock lock(connectionMapLock_, CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
            for (const auto& entry : physicalConnections_) shared.push_back(entry.second);
        }
        for (const InterfaceSmartPtr<IPhysicalConnection>& connection : shared) connection->cancelConnect(SHUTDOWN_REASON);
        failLost(actionsOn(nullptr));
        for (const InterfaceSmartPtr<IReconnectDescriptor>& descriptor : running) descriptor->waitForComplete();
        return 0;
    });
}

int32_t ConnectionManager::uninitializeComponent() {
    return runBoundary(CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("ConnectionManager::uninitializeComponent", connectionManagerLifecycleLogger(), this);
        std::map<std::string, InterfaceSmartPtr<IPhysicalConnection>> released;
        {
            ObjectLock lock(connectionMapLock_, CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
            released.swap(physicalConnections_);
        }
        released.clear();
        ObjectLock lock(objectLock(), CONNECTION_MANAGER_LIFECYCLE_UNIT, __LINE__);
        setInitialized(false);
        return 0;
    });
}

}  // namespace kelo
