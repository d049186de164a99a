#ifndef SERVERS_TEP_DAEMON_SERVICESTATEDECONSTRUCTION_H
#define SERVERS_TEP_DAEMON_SERVICESTATEDECONSTRUCTION_H

#include "ServiceState.h"

// The service has been destroyed and its process stopped; only a
// restart (reallocateService) brings the instance back.
namespace tep {

class ServiceStateDeconstruction : public ServiceState {
public:
    // The broker's object, made on first use and kept for the life of the process.
    static ServiceStateDeconstruction* instance(ServiceBroker* broker);

    ISiAdaptor* preallocateService(ServiceProperty& property) override;
    ISiAdaptor* groupAllocateService(ServiceProperty& property) override;
    ISiAdaptor* allocateService(ServiceProperty& property) override;
    ISiAdaptor* reallocateService(ServiceProperty& property) override;
    void deallocateService(ServiceProperty& property) override;
    void killTask(SessionProperty* session, ServiceProperty& property) override;
    void suspendTask(SessionProperty* session, ServiceProperty& property) override;
    void bindService(SessionProperty* session, ServiceProperty& property, bool reply) override;
    void updateSession(SessionProperty* session, ServiceProperty& property, bool reply, bool force) override;
    void unbindService(SessionProperty* session, ServiceProperty& property) override;
    void invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property) override;

private:
    friend class ServiceState;
    explicit ServiceStateDeconstruction(ServiceBroker* broker) : ServiceState(broker) {}
};

}  // namespace tep

#endif
