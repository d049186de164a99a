#ifndef SERVERS_TEP_DAEMON_SERVICESTATES_H
#define SERVERS_TEP_DAEMON_SERVICESTATES_H

#include "servers/tep/daemon/brokers/ServiceState.h"

// The four states of a service instance, in the order an instance goes
// through them. Each answers every request of ServiceState (declared once,
// TEP_SERVICE_STATE_REQUESTS); their behaviour is in ServiceState<name>.cpp.
namespace tep {

// The requests of ServiceState, as each state class overrides them.
#define TEP_SERVICE_STATE_REQUESTS                                                                       \
    ISiAdaptor* preallocateService(ServiceProperty& property) override;                                 \
    ISiAdaptor* groupAllocateService(ServiceProperty& property) override;                               \
    ISiAdaptor* allocateService(ServiceProperty& property) override;                                    \
    ISiAdaptor* reallocateService(ServiceProperty& property) override;                                  \
    void deallocateService(ServiceProperty& property) override;                                         \
    void killTask(SessionProperty* session, ServiceProperty& property) override;                        \
    void suspendTask(SessionProperty* session, ServiceProperty& property) override;                     \
    void bindService(SessionProperty* session, ServiceProperty& property, bool reply) override;         \
    void updateSession(SessionProperty* session, ServiceProperty& property, bool reply, bool force) override; \
    void unbindService(SessionProperty* session, ServiceProperty& property) override;                   \
    void invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property) override;

// A state class with its one object per broker.
template <class State>
class ServiceStateOf : public ServiceState {
public:
    // The broker's object, made on first use and kept until the broker ends.
    static State* instance(ServiceBroker* broker) { return stateOf<State>(broker); }

protected:
    explicit ServiceStateOf(ServiceBroker* broker) : ServiceState(broker) {}
};

// The state a broker starts in: no usable service process yet. Its
// allocation parses the service definition, obtains the adaptor and starts
// the process; a failed start leaves the instance here.
class ServiceStateConstruction : public ServiceStateOf<ServiceStateConstruction> {
public:
    TEP_SERVICE_STATE_REQUESTS

private:
    friend class ServiceState;
    explicit ServiceStateConstruction(ServiceBroker* broker) : ServiceStateOf(broker) {}
};

// The service process runs, has registered and its service is created;
// no session is bound. Tasks may still be invoked (the session may be none).
class ServiceStateUnbound : public ServiceStateOf<ServiceStateUnbound> {
public:
    TEP_SERVICE_STATE_REQUESTS

private:
    friend class ServiceState;
    explicit ServiceStateUnbound(ServiceBroker* broker) : ServiceStateOf(broker) {}
};

// A session is bound to the instance; its tasks run here. Kill, suspend
// and unbind must name the bound session, and so must an invocation: a task
// of another session is refused, not run with the bound session's data.
class ServiceStateBound : public ServiceStateOf<ServiceStateBound> {
public:
    TEP_SERVICE_STATE_REQUESTS

private:
    friend class ServiceState;
    explicit ServiceStateBound(ServiceBroker* broker) : ServiceStateOf(broker) {}

    // Kill and suspend: leave the session when it is the requested one.
    void leaveSession(SessionProperty* session, ServiceProperty& property, uint32_t kind, int32_t code);
};

// The service has been destroyed and its process stopped; only a
// restart (reallocateService) brings the instance back.
class ServiceStateDeconstruction : public ServiceStateOf<ServiceStateDeconstruction> {
public:
    TEP_SERVICE_STATE_REQUESTS

private:
    friend class ServiceState;
    explicit ServiceStateDeconstruction(ServiceBroker* broker) : ServiceStateOf(broker) {}
};

}  // namespace tep

#endif
