#include "SDK/java/native/JavaSecurityCallbackProxy.h"

#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/KeloCallbackManager.h"
#include "SDK/java/native/KeloSecurityCallbackEvent.h"

namespace kelojni {

namespace {
const char JAVA_SECURITY_CALLBACK_PROXY_MODULE[] = "JavaSecurityCallbackProxy";
}

JavaSecurityCallbackProxy::JavaSecurityCallbackProxy(jobject globalRef) : JavaProxyBase(globalRef) {}

int32_t JavaSecurityCallbackProxy::supplyCredential(int32_t kind, void** buffer, int32_t* length) {
    return guarded(JAVA_SECURITY_CALLBACK_PROXY_MODULE, __LINE__, [&] {
        if (!buffer) raiseError(E_NULL_ARGUMENT, "buffer", JAVA_SECURITY_CALLBACK_PROXY_MODULE, __LINE__);
        if (!length) raiseError(E_NULL_ARGUMENT, "length", JAVA_SECURITY_CALLBACK_PROXY_MODULE, __LINE__);
        // kelobase takes whatever is here as the item, so no answer must mean an empty one.
        *buffer = nullptr;
        *length = 0;
        KeloSecurityCallbackEvent event(javaObject, kind);
        if (!event.hasMethod())
            raiseError(E_UNEXPECTED, "Unknown credential kind " + std::to_string(kind), JAVA_SECURITY_CALLBACK_PROXY_MODULE, __LINE__);
        if (!KeloCallbackManager::getInstance("SecurityConnectionCallbackType")->post(&event))
            raiseCatalogueError(E_SYNCHRONIZATION, {"the security callback manager is shut down"},
                                "Unexpected syncrhonization error", JAVA_SECURITY_CALLBACK_PROXY_MODULE, __LINE__);
        ErrorPtr error = event.takeError();
        if (error) throw error;
        std::unique_ptr<KeloCallbackPackage> package = event.takePackage();
        if (auto* item = dynamic_cast<SecurityCallbackThreadPackage*>(package.get())) {
            *buffer = item->buffer;
            *length = item->length;
        }
    });
}

}  // namespace kelojni
