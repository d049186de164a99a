#ifndef SDK_JAVA_NATIVE_JAVASERVICECONTAINERPROXY_H
#define SDK_JAVA_NATIVE_JAVASERVICECONTAINERPROXY_H

#include "SDK/base/public/IServiceContainer.h"
#include "SDK/java/native/JavaProxyBase.h"

#include <cstdint>

namespace kelojni {

// The service driver's container for a Java ServiceContainer. It never
// calls Java on the driver's threads: each call is posted as a
// KeloServiceEvent and waits until a Java worker has run it; a Java
// exception comes back as the call's code with its error object as the
// thread's last exception.
class JavaServiceContainerProxy : public kelo::IVersionedServiceContainer2, public JavaProxyBase {
public:
    explicit JavaServiceContainerProxy(jobject globalRef);

    int32_t supportsInterface(const char* iid) override;
    int32_t initialize() override;
    int32_t deregister() override;
    int32_t loadService(const char* moduleUrl) override;
    int32_t unloadService() override;
    int32_t createService(kelo::IServiceContext* service) override;
    int32_t destroyService() override;
    int32_t sessionEnter(kelo::ISessionContext* session) override;
    int32_t sessionLeave(kelo::ISessionContext* session) override;
    int32_t invoke(kelo::ITaskContext* task) override;
    int32_t sessionUpdate(kelo::ISessionContext* session) override;
    int32_t interruptService(kelo::IServiceContext* service) override;
};

}  // namespace kelojni

#endif
