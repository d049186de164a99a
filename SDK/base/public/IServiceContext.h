#ifndef SDK_BASE_ISERVICECONTEXT_H
#define SDK_BASE_ISERVICECONTEXT_H

#include "IObjectUnknown.h"

#include <cstdint>

namespace kelo {

// What a service's code learns about the service instance it runs in, and
// how it reports its control code. Texts handed out stay valid until the
// instance manager names them again or the context ends.
class IServiceContext : public virtual IObjectUnknown {
public:
    // The service's name, null before the instance manager named it.
    virtual int32_t getServiceName(const char** name) = 0;
    // The interrupt the instance manager announced during the running call
    // (1 kill, 2 suspend; 0 none) and the time it allows, in seconds.
    virtual int32_t getLastInterruptEvent(int32_t* event, int32_t* timeout) = 0;
    // The code sent with the answer to the running call.
    virtual int32_t setControlCode(int32_t code) = 0;

protected:
    ~IServiceContext() = default;
};

// The application's texts of the last Create request; null when that
// request carried none.
class IServiceContext2 : public IServiceContext {
public:
    virtual int32_t getApplicationName(const char** name) = 0;
    virtual int32_t getConsumerId(const char** id) = 0;
    virtual int32_t getDeployDirectory(const char** directory) = 0;
    virtual int32_t getLogDirectory(const char** directory) = 0;

protected:
    ~IServiceContext2() = default;
};

}  // namespace kelo

#endif
