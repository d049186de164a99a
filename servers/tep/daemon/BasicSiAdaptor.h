#ifndef SERVERS_TEP_DAEMON_BASICSIADAPTOR_H
#define SERVERS_TEP_DAEMON_BASICSIADAPTOR_H

#include "ISiAdaptor.h"

// The adaptor of one service instance. This first form starts no process:
// every request fails with -1 and no process is ever alive. The instance
// protocol endpoint and the process start give it its work.
namespace tep {

class ServiceBroker;

class BasicSiAdaptor : public ISiAdaptor {
public:
    explicit BasicSiAdaptor(ServiceBroker* broker);

    int32_t allocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                            bool reply) override;
    int32_t groupAllocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                                 bool reply) override;
    int32_t deallocateService(ServiceProperty& property, int32_t timeout) override;
    int32_t bindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply) override;
    int32_t updateSession(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply,
                          bool force) override;
    int32_t unbindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply) override;
    int32_t invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                          int32_t timeout) override;
    int32_t interruptService(ServiceProperty& property, int32_t timeout) override;
    void terminateProcess(ServiceProperty& property) override;
    bool isProcessAlive(int32_t seconds) override;

private:
    ServiceBroker* broker_;
};

}  // namespace tep

#endif
