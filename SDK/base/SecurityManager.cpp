#include "SecurityManager.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "KeloSecurityWrapper.h"
#include "ObjectLock.h"

#include <atomic>

namespace kelo {

namespace {
const char UNIT[] = "KeloSecurityManager";

// Set once the security library is initialised; never cleared.
std::atomic<bool> securityLibraryInitialized{false};

const log4cxx::LoggerPtr& logger() {
    static log4cxx::LoggerPtr managerLogger = log4cxx::Logger::getLogger("api.base.SecurityManager");
    return managerLogger;
}
}  // namespace

SecurityManager::SecurityManager() { ApiTraceScope trace("SecurityManager::SecurityManager", logger(), this); }

SecurityManager::~SecurityManager() { ApiTraceScope trace("SecurityManager::~SecurityManager", logger(), this); }

int32_t SecurityManager::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IApiComponent, static_cast<IApiComponent*>(this)}}, UNIT);
}

int32_t SecurityManager::initializeComponent(int32_t) {
    return runBoundary(UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("SecurityManager::initializeComponent", logger(), this);
        ObjectLock lock(objectLock(), UNIT, __LINE__);
        if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "SecurityManager.Already Init", UNIT, __LINE__);
        if (!securityLibraryInitialized) {
            const int32_t result = KeloSecurityWrapper::init();
            if (result < 0) raiseLastOr(result, "SecurityManager.initializeComponent.SecLib.init", UNIT, __LINE__);
            securityLibraryInitialized = true;
        }
        setInitialized(true);
        return 0;
    });
}

int32_t SecurityManager::shutdownComponent() {
    ApiTraceScope trace("SecurityManager::shutdownComponent", logger(), this);
    return 0;
}

int32_t SecurityManager::uninitializeComponent() {
    ApiTraceScope trace("SecurityManager::uninitializeComponent", logger(), this);
    setInitialized(false);
    return 0;
}

void SecurityManager::freeToken(void*& token, int32_t) {
    ApiTraceScope trace("SecurityManager::freeToken", logger(), this);
    token = nullptr;
}

}  // namespace kelo
