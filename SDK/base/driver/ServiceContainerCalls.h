#ifndef SDK_BASE_SERVICECONTAINERCALLS_H
#define SDK_BASE_SERVICECONTAINERCALLS_H

#include "SDK/base/public/IServiceContainer.h"

#include <cstdint>

namespace kelo {

// The user's container as the driver calls it, versioned or not. With a
// versioned container each call is made only after supportsInterface with
// the id of IVersionedServiceContainer answered 0; a refused check skips the
// call and fails with 0x86004E39 "Interface not supported - <id>". Whatever
// a call throws becomes its result code with an error object as the thread's
// last exception, as at every API boundary.
class ServiceContainerCalls {
public:
    ServiceContainerCalls() = default;
    explicit ServiceContainerCalls(IServiceContainer* container) : plain_(container) {}
    explicit ServiceContainerCalls(IVersionedServiceContainer* container) : versioned_(container) {}

    bool isSet() const { return plain_ || versioned_; }
    bool isVersioned() const { return versioned_ != nullptr; }
    // A versioned container's answer for the id; false for an unversioned one.
    bool supports(const char* iid) const;

    // initialize without the check (the driver checks at the start itself).
    int32_t initializeUnchecked() const;
    int32_t deregister() const;
    int32_t loadService(const char* moduleUrl) const;
    int32_t unloadService() const;
    int32_t createService(IServiceContext* service) const;
    int32_t destroyService() const;
    int32_t sessionEnter(ISessionContext* session) const;
    int32_t sessionLeave(ISessionContext* session) const;
    int32_t invoke(ITaskContext* task) const;
    // Without the check (the driver checks before it applies the update);
    // an unversioned container fails with 0x86004E39
    // "Interface not supported - IVersionedServiceContainer".
    int32_t sessionUpdate(ISessionContext* session) const;
    // Called only for a versioned container that supports
    // IVersionedServiceContainer2; otherwise nothing happens and the result is 0.
    int32_t interruptService(IServiceContext* service) const;

private:
    template <class Call>
    int32_t checked(Call call) const;

    IServiceContainer* plain_ = nullptr;
    IVersionedServiceContainer* versioned_ = nullptr;
};

}  // namespace kelo

#endif
