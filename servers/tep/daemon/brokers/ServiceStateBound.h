#ifndef SERVERS_TEP_DAEMON_SERVICESTATEBOUND_H
#define SERVERS_TEP_DAEMON_SERVICESTATEBOUND_H

#include "ServiceState.h"

// A session is bound to the instance; its tasks run here. Kill, suspend
// and unbind must name the bound session, and so must an invocation: a task
// of another session is refused, not run with the bound session's data.
namespace tep {

class ServiceStateBound : public ServiceState {
public:
    // The broker's object, made on first use and kept for the life of the process.
    static ServiceStateBound* instance(ServiceBroker* broker);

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
    explicit ServiceStateBound(ServiceBroker* broker) : ServiceState(broker) {}

    // Kill and suspend: leave the session when it is the requested one.
    void leaveSession(SessionProperty* session, ServiceProperty& property, uint32_t kind, int32_t code);
};

}  // namespace tep

#endif
