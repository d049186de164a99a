#include "SDK/base/api/ApiManagers.h"

#include "SDK/base/core/KeloAPI.h"

namespace kelo {

IApiManagers& ApiManagers::process() {
    // Never destroyed: objects that outlive the process's statics still reach it.
    static ApiManagers* const managers = new ApiManagers();
    return *managers;
}

KeloConfigManager* ApiManagers::configManager() { return KeloAPI::getConfigManager(); }

SecurityManager* ApiManagers::securityManager() { return KeloAPI::getSecurityManager(); }

ConnectionManager* ApiManagers::connectionManager() { return KeloAPI::getConnectionManager(); }

OperationManager* ApiManagers::operationManager() { return KeloAPI::getOperationManager(); }

}  // namespace kelo
