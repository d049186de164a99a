#ifndef SDK_BASE_ISERVICEDRIVER_H
#define SDK_BASE_ISERVICEDRIVER_H

#include "SDK/base/public/IObjectUnknown.h"
#include "SDK/base/public/IServiceContainer.h"

#include <cstdint>

namespace kelo {

// The process's service driver (keloGetServiceDriver): initialize, then run
// or runContainer, which return when the service is over. A live run always
// ends with a failure code; 0x86004EAE is its normal end (the instance
// manager went away or deregistered the service).
class IServiceDriver : public virtual IObjectUnknown {
public:
    // Connects to the instance manager at the port of __TEP_LISTENPORT_; the argument is not read.
    virtual int32_t initialize(int32_t reserved) = 0;
    // Runs an unversioned container. The worker thread that calls it gets
    // the given stack when address and size are both set, a stack of the size
    // when only the size is, else the default stack.
    virtual int32_t runContainer(IServiceContainer* container, void* stackAddress, uint32_t stackSize) = 0;
    // Ends the service: the container is deregistered and run returns.
    virtual int32_t stop() = 0;

protected:
    ~IServiceDriver() = default;
};

class IServiceDriver2 : public IServiceDriver {
public:
    virtual int32_t run(IVersionedServiceContainer* container, void* stackAddress, uint32_t stackSize) = 0;

protected:
    ~IServiceDriver2() = default;
};

}  // namespace kelo

#endif
