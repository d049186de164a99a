#ifndef SERVERS_TEP_DAEMON_SERVICESTATE_H
#define SERVERS_TEP_DAEMON_SERVICESTATE_H

#include "servers/tep/daemon/settings/ActionsPair.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <log4cxx/logger.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <new>

// One state of a service instance. The broker hands each request to its
// current state object, on the broker thread; the state decides, reaches
// the process through the adaptor, reports the outcome to the broker
// (handleSiResponse or handleSiError) and may make another state current
// (changeState). The session may be none. The construction state makes the
// adaptor and every state keeps a copy of the pointer; it goes with the
// broker's states when the broker ends (endStatesOf).
namespace tep {

class CommandResp;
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
    // The broker ends: its state objects go, and with them the adaptor that
    // its construction state made and every state shared. A broker made
    // later at the same address starts afresh.
    static void endStatesOf(ServiceBroker* broker);

    // A refusal's error (location "ServiceState", the numbers as decimal
    // arguments) goes into the response, which goes to the broker as a
    // failure; what the broker's handleSiError returns.
    int32_t handleError(int32_t code, CommandResp& response);
    int32_t handleError(int32_t code, CommandResp& response, int64_t a, int64_t b);
    int32_t handleError(int32_t code, CommandResp& response, int64_t a, int64_t b, int64_t c);

protected:
    // The answer of a process call: kind and method, the control code that
    // the process reported last as value.
    void answer(uint32_t kind, ServiceMethod method, const ServiceProperty& property);
    // An answer without a process call: method 0, value 0.
    void acknowledge(uint32_t kind);
    // A request the state does not allow.
    void refuse(int32_t code, uint32_t kind, std::initializer_list<int64_t> numbers = {});
    // Sets next's adaptor to this state's and makes it current.
    void moveTo(ServiceState* next);
    // The restart shared by Unbound, Bound and Deconstruction: the process
    // is started again with the re-register time-out; leaveOnSuccess moves
    // to Unbound after a start, leaveOnFailure after a failed one (without
    // handing over the adaptor).
    ISiAdaptor* restart(ServiceProperty& property, bool leaveOnSuccess, bool leaveOnFailure);
    // The destroy shared by Unbound and Bound.
    void destroy(ServiceProperty& property, const log4cxx::LoggerPtr& logger);
    // The invocation shared by Unbound and Bound; the state stays.
    void invoke(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                const log4cxx::LoggerPtr& logger);
    // The DEBUG line of a request the table marks for logging.
    static void logInvalidState(const log4cxx::LoggerPtr& logger, const char* operation);

    // The broker's object of a state class, made on first use and kept
    // until the broker ends (endStatesOf); one map and one lock per class.
    template <class State>
    static State* stateOf(ServiceBroker* broker) {
        ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, StateTable<State>::lock, nullptr);
        State*& state = StateTable<State>::states[broker];
        if (state == nullptr) state = new (std::nothrow) State(broker);
        return state;
    }

private:
    template <class State>
    struct StateTable {
        static ACE_Recursive_Thread_Mutex lock;
        static std::map<ServiceBroker*, State*> states;
    };
    // Takes the broker's object of a state class out of its table (null when none was made).
    template <class State>
    static State* takeStateOf(ServiceBroker* broker) {
        ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, StateTable<State>::lock, nullptr);
        auto found = StateTable<State>::states.find(broker);
        if (found == StateTable<State>::states.end()) return nullptr;
        State* state = found->second;
        StateTable<State>::states.erase(found);
        return state;
    }

    int32_t refuseWith(int32_t code, CommandResp& response, std::initializer_list<int64_t> numbers);

    ServiceBroker* broker_;
    ISiAdaptor* adaptor_ = nullptr;
};

template <class State>
ACE_Recursive_Thread_Mutex ServiceState::StateTable<State>::lock;
template <class State>
std::map<ServiceBroker*, State*> ServiceState::StateTable<State>::states;

// Traces the entry and exit of a state operation at TRACE.
class StateTrace {
public:
    StateTrace(const log4cxx::LoggerPtr& logger, const char* operation);
    ~StateTrace();
    StateTrace(const StateTrace&) = delete;
    StateTrace& operator=(const StateTrace&) = delete;

private:
    // The state's logger function's own, which lives for good: no count
    // taken and dropped per operation.
    const log4cxx::LoggerPtr& logger_;
    const char* operation_;
};

}  // namespace tep

#endif
