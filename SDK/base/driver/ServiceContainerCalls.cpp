#include "ServiceContainerCalls.h"

#include "ApiRaise.h"
#include "ErrorBoundary.h"
#include "InterfaceIds.h"
#include "KeloErrors.h"

#include <string>

namespace kelo {

namespace {
const char SERVICE_CONTAINER_CALLS_UNIT[] = "KeloServiceDriver";

int32_t refuse(const std::string& what) {
    return runBoundary(SERVICE_CONTAINER_CALLS_UNIT, __LINE__, [&]() -> int32_t {
        raise(KELO_E_NO_INTERFACE, "Interface not supported - " + what, SERVICE_CONTAINER_CALLS_UNIT, __LINE__);
    });
}

template <class Call>
int32_t guarded(Call call) {
    return runBoundary(SERVICE_CONTAINER_CALLS_UNIT, __LINE__, call);
}
}  // namespace

bool ServiceContainerCalls::supports(const char* iid) const {
    if (!versioned_) return false;
    return guarded([&] { return versioned_->supportsInterface(iid); }) == 0;
}

template <class Call>
int32_t ServiceContainerCalls::checked(Call call) const {
    if (versioned_) {
        // A refused check is a failure, not a success the call never earned.
        if (!supports(IID_IVersionedServiceContainer)) return refuse(IID_IVersionedServiceContainer);
        return guarded([&] { return call(versioned_); });
    }
    return guarded([&] { return call(plain_); });
}

int32_t ServiceContainerCalls::initializeUnchecked() const {
    if (versioned_) return guarded([&] { return versioned_->initialize(); });
    return guarded([&] { return plain_->initialize(); });
}

int32_t ServiceContainerCalls::deregister() const {
    return checked([](auto* container) { return container->deregister(); });
}

int32_t ServiceContainerCalls::loadService(const char* moduleUrl) const {
    return checked([&](auto* container) { return container->loadService(moduleUrl); });
}

int32_t ServiceContainerCalls::unloadService() const {
    return checked([](auto* container) { return container->unloadService(); });
}

int32_t ServiceContainerCalls::createService(IServiceContext* service) const {
    return checked([&](auto* container) { return container->createService(service); });
}

int32_t ServiceContainerCalls::destroyService() const {
    return checked([](auto* container) { return container->destroyService(); });
}

int32_t ServiceContainerCalls::sessionEnter(ISessionContext* session) const {
    return checked([&](auto* container) { return container->sessionEnter(session); });
}

int32_t ServiceContainerCalls::sessionLeave(ISessionContext* session) const {
    return checked([&](auto* container) { return container->sessionLeave(session); });
}

int32_t ServiceContainerCalls::invoke(ITaskContext* task) const {
    return checked([&](auto* container) { return container->invoke(task); });
}

int32_t ServiceContainerCalls::sessionUpdate(ISessionContext* session) const {
    if (!versioned_) return refuse("IVersionedServiceContainer");
    return guarded([&] { return versioned_->sessionUpdate(session); });
}

int32_t ServiceContainerCalls::interruptService(IServiceContext* service) const {
    if (!versioned_ || !supports(IID_IVersionedServiceContainer2)) return 0;
    auto* second = static_cast<IVersionedServiceContainer2*>(versioned_);
    return guarded([&] { return second->interruptService(service); });
}

}  // namespace kelo
