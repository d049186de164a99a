#ifndef SERVERS_TEP_DAEMON_SERVICESTATE_H
#define SERVERS_TEP_DAEMON_SERVICESTATE_H

// One state of a service instance. The broker hands each request to its
// current state object, on the broker thread; the state decides, reaches
// the process through the adaptor, reports the outcome to the broker
// (handleSiResponse or handleSiError) and may make another state current
// (changeState). The session may be none.
namespace tep {

class ISiAdaptor;
class ServiceBroker;
class ServiceProperty;
class SessionProperty;
class TaskProperty;

class ServiceState {
public:
    explicit ServiceState(ServiceBroker* broker) : broker_(broker) {}
    ServiceState(const ServiceState&) = delete;
    ServiceState& operator=(const ServiceState&) = delete;

    virtual ISiAdaptor* preallocateService(ServiceProperty& property) = 0;
    virtual ISiAdaptor* groupAllocateService(ServiceProperty& property) = 0;
    virtual ISiAdaptor* allocateService(ServiceProperty& property) = 0;
    virtual ISiAdaptor* reallocateService(ServiceProperty& property) = 0;
    virtual void deallocateService(ServiceProperty& property) = 0;
    virtual void killTask(SessionProperty* session, ServiceProperty& property) = 0;
    virtual void suspendTask(SessionProperty* session, ServiceProperty& property) = 0;
    virtual void bindService(SessionProperty* session, ServiceProperty& property, bool reply) = 0;
    virtual void updateSession(SessionProperty* session, ServiceProperty& property, bool reply, bool force) = 0;
    virtual void unbindService(SessionProperty* session, ServiceProperty& property) = 0;
    virtual void invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property) = 0;
    virtual ~ServiceState() = default;

    ServiceBroker* getBroker() const { return broker_; }
    ISiAdaptor* getSiAdaptor() const { return adaptor_; }
    void setSiAdaptor(ISiAdaptor* adaptor) { adaptor_ = adaptor; }
    // Makes next the broker's current state, used from its next request on.
    static void changeState(ServiceBroker* broker, ServiceState* next);

private:
    ServiceBroker* broker_;
    ISiAdaptor* adaptor_ = nullptr;
};

}  // namespace tep

#endif
