#include "SecurityManager.h"

#include "ApiTraceScope.h"
#include "InterfaceIds.h"
#include "KeloSecurityWrapper.h"
#include "ObjectLock.h"

#include <atomic>

namespace kelo {

namespace {
const char SECURITY_MANAGER_UNIT[] = "KeloSecurityManager";

// Set once the security library is initialised; never cleared.
std::atomic<bool> securityLibraryInitialized{false};

const log4cxx::LoggerPtr& securityManagerLogger() {
    static log4cxx::LoggerPtr managerLogger = log4cxx::Logger::getLogger("api.base.SecurityManager");
    return managerLogger;
}

const log4cxx::LoggerPtr& callbackLogger() {
    static log4cxx::LoggerPtr secCallbackLogger = log4cxx::Logger::getLogger("api.base.SecurityManager.SecCallback");
    return secCallbackLogger;
}

// The assertion of a required pointer: reported, then raised.
void requirePresent(bool present, const char* description, long line) {
    reportAssertion(present, description, SECURITY_MANAGER_UNIT, line);
    if (!present) raise(KELO_E_ASSERTION, "... general assertion failure", SECURITY_MANAGER_UNIT, line);
}
}  // namespace

SecurityManager::SecurityManager() { ApiTraceScope trace("SecurityManager::SecurityManager", securityManagerLogger(), this); }

SecurityManager::~SecurityManager() { ApiTraceScope trace("SecurityManager::~SecurityManager", securityManagerLogger(), this); }

int32_t SecurityManager::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IApiComponent, static_cast<IApiComponent*>(this)}}, SECURITY_MANAGER_UNIT);
}

int32_t SecurityManager::initializeComponent(int32_t) {
    return runBoundary(SECURITY_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("SecurityManager::initializeComponent", securityManagerLogger(), this);
        ObjectLock lock(objectLock(), SECURITY_MANAGER_UNIT, __LINE__);
        if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "SecurityManager.Already Init", SECURITY_MANAGER_UNIT, __LINE__);
        if (!securityLibraryInitialized) {
            const int32_t result = KeloSecurityWrapper::init();
            if (result < 0) raiseLastOr(result, "SecurityManager.initializeComponent.SecLib.init", SECURITY_MANAGER_UNIT, __LINE__);
            securityLibraryInitialized = true;
        }
        setInitialized(true);
        return 0;
    });
}

int32_t SecurityManager::shutdownComponent() {
    ApiTraceScope trace("SecurityManager::shutdownComponent", securityManagerLogger(), this);
    return 0;
}

int32_t SecurityManager::uninitializeComponent() {
    ApiTraceScope trace("SecurityManager::uninitializeComponent", securityManagerLogger(), this);
    setInitialized(false);
    return 0;
}

void SecurityManager::bindNewContext(IClientSecurityContext* context) {
    ApiTraceScope trace("SecurityManager::bindNewContext", securityManagerLogger(), this);
    requirePresent(context != nullptr, "context != KELO_NULL_PTR [SecurityManager::bindNewContext]", __LINE__);
    InterfaceSmartPtr<IClientSecurityContext> registration(context);
    const sec_callback_entry callbacks[] = {{1, smSecCallback, context},
                                            {3, smSecCallback, context},
                                            {2, smSecCallback, context},
                                            {4, smSecCallback, context},
                                            {0, nullptr, nullptr}};
    uint32_t handle = 0;
    const int32_t result = KeloSecurityWrapper::clientInitialize(&handle, callbacks);
    if (result < 0) raiseLastOr(result, "SecurityManager.getNewContext.SecWrapper.clientInit", SECURITY_MANAGER_UNIT, __LINE__);
    requirePresent(handle != 0, "handle != 0 [SecurityManager::bindNewContext]", __LINE__);
    context->setInternalContext(handle);
    // The library's registration keeps this reference until unbindContext.
    registration.detach();
}

void SecurityManager::unbindContext(IClientSecurityContext* context) {
    ApiTraceScope trace("SecurityManager::unbindContext", securityManagerLogger(), this);
    requirePresent(context != nullptr, "context != KELO_NULL_PTR [SecurityManager::unbindContext]", __LINE__);
    uint32_t handle = context->getInternalContext();
    KeloSecurityWrapper::clientFinalize(&handle);
    context->setInternalContext(0);
    context->Release();
}

void SecurityManager::generateToken(IClientSecurityContext* context, void** token, int32_t* length) {
    ApiTraceScope trace("SecurityManager::generateToken", securityManagerLogger(), this);
    requirePresent(context != nullptr, "context != KELO_NULL_PTR [SecurityManager::generateToken]", __LINE__);
    const int32_t result = KeloSecurityWrapper::clientStart(context->getInternalContext(), token, length);
    if (result < 0) raiseLastOr(result, "SecurityManager.generateToken.SecWrapper.clientStart", SECURITY_MANAGER_UNIT, __LINE__);
}

void SecurityManager::freeToken(void*& token, int32_t) {
    ApiTraceScope trace("SecurityManager::freeToken", securityManagerLogger(), this);
    token = nullptr;
}

extern "C" int smSecCallback(int32_t kind, void* callbackData, void** buffer, int32_t* length) {
    ApiTraceScope trace("smSecCallback", callbackLogger(), callbackData);
    if (buffer) *buffer = nullptr;
    if (length) *length = 0;
    const int32_t result = runBoundary(SECURITY_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        IClientSecurityContext* context = static_cast<IClientSecurityContext*>(callbackData);
        requirePresent(context != nullptr, "context != KELO_NULL_PTR [smSecCallback]", __LINE__);
        context->delegateSecurityCallback(kind, buffer, length);
        return 0;
    });
    return result < 0 ? 1 : 0;
}

}  // namespace kelo
