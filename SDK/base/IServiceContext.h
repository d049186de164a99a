#ifndef SDK_BASE_ISERVICECONTEXT_H
#define SDK_BASE_ISERVICECONTEXT_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// What a service's code learns about the service instance it runs in. Its
// first slot reads the service name; the readers of the interrupt event,
// the control-code setter and the application texts come with the service
// driver's user interfaces.
class IServiceContext : public virtual IObjectUnknown {
public:
    // The service's name, null before the instance manager named it; valid
    // until it is set again or the context ends.
    virtual int32_t getServiceName(const char** name) = 0;

protected:
    ~IServiceContext() = default;
};

}  // namespace kelo

#endif
