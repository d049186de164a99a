#include "SDK/java/native/JavaServiceContainerProxy.h"

#include "SDK/java/native/JavaErrors.h"
#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/java/native/KeloCallbackManager.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/KeloServiceEvent.h"
#include "SDK/java/native/NativeHandles.h"

#include <cstring>
#include <memory>
#include <string>

namespace kelojni {

namespace {

const char JAVA_SERVICE_CONTAINER_PROXY_MODULE[] = "JavaServiceContainerProxy";
constexpr int32_t E_NOT_IMPLEMENTED = static_cast<int32_t>(0x86004E38u);
constexpr int32_t E_NO_INTERFACE = static_cast<int32_t>(0x86004E39u);

bool sameId(const char* iid, const char* known) { return known && std::strcmp(iid, known) == 0; }

// Keeps a new error object as the thread's last exception and returns its code.
int32_t keepNewError(int32_t code, const std::string& description, int line) {
    return guarded(JAVA_SERVICE_CONTAINER_PROXY_MODULE, line, [&] { raiseError(code, description, JAVA_SERVICE_CONTAINER_PROXY_MODULE, line); });
}

// Posts the event and waits for its run: a failure the Java side left is
// thrown. An event no worker ran (the pool was shut down) is a failure too:
// the driver must not answer the call as done.
void postAndWait(KeloServiceEvent& event) {
    if (!KeloCallbackManager::getInstance(event.managerName())->post(&event))
        raiseCatalogueError(E_SYNCHRONIZATION,
                            {std::string("the callback manager ") + event.managerName() + " is shut down"},
                            "Unexpected syncrhonization error", JAVA_SERVICE_CONTAINER_PROXY_MODULE, __LINE__);
    std::unique_ptr<KeloCallbackPackage> package = event.takePackage();
    if (auto* failed = dynamic_cast<ServiceContainerThreadPackage*>(package.get())) {
        if (failed->exception) throw failed->exception;
        throw failed->code;
    }
}

// One event of the kind for the context as the interface I.
template <class I>
int32_t postContext(jobject container, int32_t kind, kelo::IObjectUnknown* context, const char* iid, int line) {
    return guarded(JAVA_SERVICE_CONTAINER_PROXY_MODULE, line, [&] {
        if (!context) raiseError(E_NULL_ARGUMENT, "context", JAVA_SERVICE_CONTAINER_PROXY_MODULE, line);
        kelo::InterfaceSmartPtr<I> typed = queryAs<I>(context, iid);
        // The reference passes to the event.
        I* taken = typed.take();
        KeloServiceEvent event(container, kind, handleOf(taken), static_cast<kelo::IObjectUnknown*>(taken));
        postAndWait(event);
    });
}

}  // namespace

JavaServiceContainerProxy::JavaServiceContainerProxy(jobject globalRef) : JavaProxyBase(globalRef) {}

int32_t JavaServiceContainerProxy::supportsInterface(const char* iid) {
    if (iid && (sameId(iid, __uuidofIObjectUnknown()) || sameId(iid, __uuidofIUserObjectUnknown()) ||
                sameId(iid, __uuidofIVersionedServiceContainer()) ||
                sameId(iid, __uuidofIVersionedServiceContainer2())))
        return 0;
    return keepNewError(E_NO_INTERFACE, std::string("Interface not supported - ") + (iid ? iid : ""), __LINE__);
}

int32_t JavaServiceContainerProxy::initialize() { return 0; }
int32_t JavaServiceContainerProxy::deregister() { return 0; }
int32_t JavaServiceContainerProxy::loadService(const char*) { return 0; }
int32_t JavaServiceContainerProxy::unloadService() { return 0; }

int32_t JavaServiceContainerProxy::createService(kelo::IServiceContext* service) {
    return postContext<kelo::IServiceContext2>(javaObject, SERVICE_CREATE, service, __uuidofIServiceContext2(),
                                               __LINE__);
}

int32_t JavaServiceContainerProxy::destroyService() {
    return guarded(JAVA_SERVICE_CONTAINER_PROXY_MODULE, __LINE__, [&] {
        KeloServiceEvent event(javaObject, SERVICE_DESTROY, 0, nullptr);
        postAndWait(event);
    });
}

int32_t JavaServiceContainerProxy::sessionEnter(kelo::ISessionContext* session) {
    return postContext<kelo::ISessionContext>(javaObject, SERVICE_BIND, session, __uuidofISessionContext(), __LINE__);
}

int32_t JavaServiceContainerProxy::sessionLeave(kelo::ISessionContext* session) {
    return postContext<kelo::ISessionContext>(javaObject, SERVICE_UNBIND, session, __uuidofISessionContext(),
                                              __LINE__);
}

int32_t JavaServiceContainerProxy::invoke(kelo::ITaskContext* task) {
    return postContext<kelo::ITaskContext>(javaObject, SERVICE_INVOKE, task, __uuidofITaskContext(), __LINE__);
}

int32_t JavaServiceContainerProxy::sessionUpdate(kelo::ISessionContext*) {
    return keepNewError(E_NOT_IMPLEMENTED, "The ServiceContainer::updateSession has no implementation in this release.",
                        __LINE__);
}

int32_t JavaServiceContainerProxy::interruptService(kelo::IServiceContext* service) {
    return postContext<kelo::IServiceContext2>(javaObject, SERVICE_INTERRUPT, service, __uuidofIServiceContext2(),
                                               __LINE__);
}

}  // namespace kelojni
