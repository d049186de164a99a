#ifndef SDK_BASE_APIMANAGERS_H
#define SDK_BASE_APIMANAGERS_H

#include "SDK/base/contracts/IApiManagers.h"

namespace kelo {

// The process root's managers, made by it on first use (KeloAPI's
// get*Manager), as the entry points hand them down.
class ApiManagers final : public IApiManagers {
public:
    // The process's one set; it lives as long as the process.
    static IApiManagers& process();

    KeloConfigManager* configManager() override;
    SecurityManager* securityManager() override;
    ConnectionManager* connectionManager() override;
    OperationManager* operationManager() override;
};

}  // namespace kelo

#endif
