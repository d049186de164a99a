/*
 * Answers a broker's requests once its service is deconstructed: reallocateService goes on to
 * restart, preallocateService hands back the adaptor at hand, and the other operations are
 * refused. A refusal logs the invalid state, then calls refuse with an error code and the
 * CommandResp kind that belongs to the request; a refused allocation also returns null. Session,
 * task and property play no part in a refusal.
 */
#include "ServiceStateDeconstruction.h"

#include "CommandResp.h"
#include "TepErrors.h"

namespace tep {

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.backend.ServiceStateDeconstruction");
    return instance;
}

}  // namespace

// stateOf is instantiated with this class, so the result needs no cast.
ServiceStateDeconstruction* ServiceStateDeconstruction::instance(ServiceBroker* broker) {
    return stateOf<ServiceStateDeconstruction>(broker);
}

// Not refused, unlike groupAllocateService and allocateService: it starts nothing and returns what
// getSiAdaptor gives, which is null until setSiAdaptor has stored an adaptor.
ISiAdaptor* ServiceStateDeconstruction::preallocateService(ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::preallocateService()");
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateDeconstruction::groupAllocateService(ServiceProperty&) {
    // A named local, so it lives until the method returns and spans both the log line and the
    // refusal.
    StateTrace trace(logger(), "ServiceStateDeconstruction::groupAllocateService()");
    logInvalidState(logger(), "ServiceStateDeconstruction::groupAllocateService()");
    refuse(STATE_ALLOCATE_DECONSTRUCTED, CommandResp::Allocation);
    return nullptr;
}

// Refused with the same code and response kind as groupAllocateService, so only the log tells the
// two apart.
ISiAdaptor* ServiceStateDeconstruction::allocateService(ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::allocateService()");
    logInvalidState(logger(), "ServiceStateDeconstruction::allocateService()");
    refuse(STATE_ALLOCATE_DECONSTRUCTED, CommandResp::Allocation);
    return nullptr;
}

// The one operation here that uses its property: it goes on to restart, whose result is returned
// unchanged.
ISiAdaptor* ServiceStateDeconstruction::reallocateService(ServiceProperty& property) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::reallocateService()");
    return restart(property, true, false);
}

// With no return value, the call to refuse is the only way the outcome leaves this method; the
// same holds for the operations below.
void ServiceStateDeconstruction::deallocateService(ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::deallocateService()");
    logInvalidState(logger(), "ServiceStateDeconstruction::deallocateService()");
    refuse(STATE_DEALLOCATE_DECONSTRUCTED, CommandResp::Deallocation);
}

void ServiceStateDeconstruction::killTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::killTask()");
    logInvalidState(logger(), "ServiceStateDeconstruction::killTask()");
    refuse(STATE_KILL_DECONSTRUCTED, CommandResp::Kill);
}

void ServiceStateDeconstruction::suspendTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::suspendTask()");
    logInvalidState(logger(), "ServiceStateDeconstruction::suspendTask()");
    refuse(STATE_SUSPEND_DECONSTRUCTED, CommandResp::Suspend);
}

// The reply flag is not consulted: the refusal is made for either value.
void ServiceStateDeconstruction::bindService(SessionProperty*, ServiceProperty&, bool) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::bindService()");
    logInvalidState(logger(), "ServiceStateDeconstruction::bindService()");
    refuse(STATE_BIND_DECONSTRUCTED, CommandResp::Bind);
}

// Neither the reply nor the force flag changes the outcome.
void ServiceStateDeconstruction::updateSession(SessionProperty*, ServiceProperty&, bool, bool) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::updateSession()");
    logInvalidState(logger(), "ServiceStateDeconstruction::updateSession()");
    refuse(STATE_UPDATE_DECONSTRUCTED, CommandResp::Update);
}

void ServiceStateDeconstruction::unbindService(SessionProperty*, ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::unbindService()");
    logInvalidState(logger(), "ServiceStateDeconstruction::unbindService()");
    refuse(STATE_UNBIND_DECONSTRUCTED, CommandResp::Unbind);
}

void ServiceStateDeconstruction::invokeService(SessionProperty*, TaskProperty&, ServiceProperty&) {
    StateTrace trace(logger(), "ServiceStateDeconstruction::invokeService()");
    logInvalidState(logger(), "ServiceStateDeconstruction::invokeService()");
    refuse(STATE_INVOKE_DECONSTRUCTED, CommandResp::Invocation);
}

}  // namespace tep
