/*
 * Answers a broker's requests while no service process can be started: each operation writes a
 * debug line through notBuilt, and those that return an adaptor return null. The state objects
 * come from instance, which keeps one per broker in a map shared by all threads under one lock. No
 * operation here reads its arguments or makes another state current.
 */
#include "ServiceStateConstruction.h"

#include <ace/Guard_T.h>
#include <ace/Recursive_Thread_Mutex.h>
#include <log4cxx/logger.h>

#include <map>
#include <new>

namespace {

// A function-local static, so the logger is looked up on first use and not during static
// initialisation.
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.backend.ServiceStateConstruction");
    return instance;
}

// Takes the bare method name; the class prefix is added here.
void notBuilt(const char* operation) {
    LOG4CXX_DEBUG(logger(), "ServiceStateConstruction::" << operation << "(): no service process can be started yet");
}

}  // namespace

namespace tep {

// Gives null when the lock cannot be taken or the allocation fails.
ServiceStateConstruction* ServiceStateConstruction::instance(ServiceBroker* broker) {
    static ACE_Recursive_Thread_Mutex lock;
    static std::map<ServiceBroker*, ServiceStateConstruction*> states;
    ACE_GUARD_RETURN(ACE_Recursive_Thread_Mutex, guard, lock, nullptr);
    // A reference into the map, so the assignment below stores the new object; after a failed
    // allocation the entry stays null and the next call tries again.
    ServiceStateConstruction*& state = states[broker];
    if (state == nullptr) state = new (std::nothrow) ServiceStateConstruction(broker);
    return state;
}

ISiAdaptor* ServiceStateConstruction::preallocateService(ServiceProperty&) {
    notBuilt("preallocateService");
    return nullptr;
}

ISiAdaptor* ServiceStateConstruction::groupAllocateService(ServiceProperty&) {
    notBuilt("groupAllocateService");
    return nullptr;
}

ISiAdaptor* ServiceStateConstruction::allocateService(ServiceProperty&) {
    notBuilt("allocateService");
    return nullptr;
}

ISiAdaptor* ServiceStateConstruction::reallocateService(ServiceProperty&) {
    notBuilt("reallocateService");
    return nullptr;
}

void ServiceStateConstruction::deallocateService(ServiceProperty&) {
    notBuilt("deallocateService");
}

void ServiceStateConstruction::killTask(SessionProperty*, ServiceProperty&) {
    notBuilt("killTask");
}

void ServiceStateConstruction::suspendTask(SessionProperty*, ServiceProperty&) {
    notBuilt("suspendTask");
}

void ServiceStateConstruction::bindService(SessionProperty*, ServiceProperty&, bool) {
    notBuilt("bindService");
}

void ServiceStateConstruction::updateSession(SessionProperty*, ServiceProperty&, bool, bool) {
    notBuilt("updateSession");
}

void ServiceStateConstruction::unbindService(SessionProperty*, ServiceProperty&) {
    notBuilt("unbindService");
}

void ServiceStateConstruction::invokeService(SessionProperty*, TaskProperty&, ServiceProperty&) {
    notBuilt("invokeService");
}

}  // namespace tep
