#include "SDK/java/native/JavaSessionCallbackProxy.h"

#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/KeloCallbackManager.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/KeloSessionEvents.h"

namespace kelojni {

namespace {

const char JAVA_SESSION_CALLBACK_PROXY_MODULE[] = "JavaSessionCallbackProxy";

// The event's data object as the interface; a failed query's result is thrown.
template <class I>
kelo::InterfaceSmartPtr<I> dataAs(kelo::IObjectUnknown** objects, const char* iid, int line) {
    if (!objects || !objects[0]) raiseError(E_NULL_ARGUMENT, "objects", JAVA_SESSION_CALLBACK_PROXY_MODULE, line);
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> data(objects[0]);
    kelo::InterfaceSmartPtr<I> typed;
    const int32_t result = data->QueryInterface(iid, reinterpret_cast<void**>(&typed));
    if (result < 0) throw result;
    return typed;
}

}  // namespace

JavaSessionCallbackProxy::JavaSessionCallbackProxy(jobject globalRef) : JavaProxyBase(globalRef) {}

int32_t JavaSessionCallbackProxy::handleEvent(int32_t eventType, int32_t, kelo::IObjectUnknown** objects) {
    return guarded(JAVA_SESSION_CALLBACK_PROXY_MODULE, __LINE__, [&] {
        KeloCallbackManager* manager = KeloCallbackManager::getInstance("SessionCallbackType");
        if (eventType == 1) {
            auto output = dataAs<kelo::ITaskOutputHandle>(objects, __uuidofITaskOutputHandle(), __LINE__);
            KeloSessionResponseEvent event(output.get(), javaObject);
            manager->post(&event);
        } else if (eventType == 2) {
            auto exception = dataAs<kelo::IException>(objects, __uuidofIException(), __LINE__);
            KeloSessionExceptionEvent event(exception.get(), javaObject);
            manager->postFirst(&event);
        }
    });
}

}  // namespace kelojni
