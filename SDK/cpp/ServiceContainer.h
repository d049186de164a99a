#ifndef SDK_CPP_SERVICECONTAINER_H
#define SDK_CPP_SERVICECONTAINER_H

#include "IServiceContainer.h"
#include "KeloSmartPtr.h"
#include "ServiceContexts.h"

#include <cstdint>
#include <mutex>

namespace kelo {
inline namespace cppapi {

// Base of a C++ service: the service driver calls the container, the
// container calls the user's callbacks (onInvoke at least) with C++
// contexts. An exception out of a callback becomes the call's failure code
// with an error object as the thread's last exception: a FatalException
// and a FailureException (thrown by value, by pointer or as their ...Ptr)
// are reported as the application's errors, attached to the error object at
// session enter and invoke; nothing escapes into the driver.
class ServiceContainer : public IVersionedServiceContainer2 {
public:
    ServiceContainer();
    virtual ~ServiceContainer();

    // The driver's calls.
    int32_t supportsInterface(const char* iid) override;
    int32_t initialize() override;
    int32_t deregister() override;
    int32_t loadService(const char* moduleUrl) override;
    int32_t unloadService() override;
    int32_t createService(IServiceContext* service) override;
    int32_t destroyService() override;
    int32_t sessionEnter(ISessionContext* session) override;
    int32_t sessionLeave(ISessionContext* session) override;
    int32_t invoke(ITaskContext* task) override;
    // Not implemented in this release: always 0x86004EA7.
    int32_t sessionUpdate(ISessionContext* session) override;
    int32_t interruptService(IServiceContext* service) override;

    // The user's callbacks.
    virtual void onCreateService(KeloSmartPtr<ServiceContext>& serviceContext);
    virtual void onDestroyService();
    virtual void onSessionEnter(KeloSmartPtr<SessionContext>& sessionContext);
    virtual void onSessionLeave();
    virtual void onInvoke(KeloSmartPtr<TaskContext>& taskContext) = 0;
    virtual void onServiceInterrupt(KeloSmartPtr<ServiceContext>& serviceContext);

    // Runs the process's service driver with this container until the
    // instance manager ends the service (its normal end returns); any other
    // failure throws KeloException.
    void run();
    // The same with the driver's worker thread on the given stack (address
    // and size; a size alone sets the stack's size). argc and argv are not read.
    int run(int argc, char** argv, void* stackAddress, uint32_t stackSize);

protected:
    KeloSmartPtr<ServiceContext> serviceContext;

private:
    std::mutex serviceContextLock_;
    void replaceServiceContext(IServiceContext* service);
};

}  // namespace cppapi
}  // namespace kelo

#endif
