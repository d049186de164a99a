#ifndef SDK_BASE_ISERVICECONTAINER_H
#define SDK_BASE_ISERVICECONTAINER_H

#include "IServiceContext.h"
#include "ISessionContext.h"
#include "ITaskContext.h"

#include <cstdint>

// What a service program implements and hands to the service driver. Every
// operation returns a result code: negative is a failure, whose error object
// the operation leaves as the thread's last exception (keloSetException); a
// positive code with non-zero low 24 bits is reported as an error record of
// that code; 0 is success. The driver calls them on its worker thread, one
// at a time, except interruptService, which comes on the reading thread
// while another call may run.
namespace kelo {

// The unversioned container.
class IServiceContainer {
public:
    virtual int32_t initialize() = 0;
    virtual int32_t deregister() = 0;
    virtual int32_t loadService(const char* moduleUrl) = 0;
    virtual int32_t unloadService() = 0;
    virtual int32_t createService(IServiceContext* service) = 0;
    virtual int32_t destroyService() = 0;
    virtual int32_t sessionEnter(ISessionContext* session) = 0;
    virtual int32_t sessionLeave(ISessionContext* session) = 0;
    virtual int32_t invoke(ITaskContext* task) = 0;

protected:
    ~IServiceContainer() = default;
};

// 0 when the object implements the interface the id names.
class IUserObjectUnknown {
public:
    virtual int32_t supportsInterface(const char* iid) = 0;

protected:
    ~IUserObjectUnknown() = default;
};

// The versioned container: asked supportsInterface with the id of
// IVersionedServiceContainer before each call.
class IVersionedServiceContainer : public IUserObjectUnknown {
public:
    virtual int32_t initialize() = 0;
    virtual int32_t deregister() = 0;
    virtual int32_t loadService(const char* moduleUrl) = 0;
    virtual int32_t unloadService() = 0;
    virtual int32_t createService(IServiceContext* service) = 0;
    virtual int32_t destroyService() = 0;
    virtual int32_t sessionEnter(ISessionContext* session) = 0;
    virtual int32_t sessionLeave(ISessionContext* session) = 0;
    virtual int32_t invoke(ITaskContext* task) = 0;
    virtual int32_t sessionUpdate(ISessionContext* session) = 0;

protected:
    ~IVersionedServiceContainer() = default;
};

// Adds the interrupt, called only after supportsInterface with the id of
// IVersionedServiceContainer2 answered 0.
class IVersionedServiceContainer2 : public IVersionedServiceContainer {
public:
    virtual int32_t interruptService(IServiceContext* service) = 0;

protected:
    ~IVersionedServiceContainer2() = default;
};

}  // namespace kelo

#endif
