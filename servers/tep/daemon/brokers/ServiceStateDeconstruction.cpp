/*
 * Answers the requests that reach a service instance after it has been destroyed. Two of them are
 * let through: preallocateService returns the current adaptor, and reallocateService goes to
 * restart, the way back into use. The other nine log an invalid state and refuse with an error
 * code and the CommandResp kind of the request. The refusals read neither the session nor the
 * property, so their result is the same whatever is passed in, null sessions included.
 */
#include "servers/tep/daemon/brokers/ServiceStates.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/VorLogger.h"

namespace tep {

namespace {

VOR_LOGGER_REF(serviceStateDeconstructionLogger, "tep.backend.ServiceStateDeconstruction")

}  // namespace

ISiAdaptor* ServiceStateDeconstruction::preallocateService(ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::preallocateService()");
    // Neither logged as invalid nor refused: the caller gets what getSiAdaptor returns, and no
    // command answer is made here.
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateDeconstruction::groupAllocateService(ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::groupAllocateService()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::groupAllocateService()");
    refuse(STATE_ALLOCATE_DECONSTRUCTED, CommandResp::Allocation);
    // Null leaves the caller no adaptor to go on with; the unbound state refuses the same request
    // but still returns its adaptor.
    return nullptr;
}

ISiAdaptor* ServiceStateDeconstruction::allocateService(ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::allocateService()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::allocateService()");
    // Same code and response kind as in groupAllocateService, so only the method name given to the
    // log tells the two apart.
    refuse(STATE_ALLOCATE_DECONSTRUCTED, CommandResp::Allocation);
    return nullptr;
}

ISiAdaptor* ServiceStateDeconstruction::reallocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::reallocateService()");
    // The first flag is true here and false in the unbound state's call; the second is false in
    // both.
    return restart(property, true, false);
}

void ServiceStateDeconstruction::deallocateService(ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::deallocateService()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::deallocateService()");
    // A second release of the same service ends here and is refused, not acknowledged as already
    // done.
    refuse(STATE_DEALLOCATE_DECONSTRUCTED, CommandResp::Deallocation);
}

void ServiceStateDeconstruction::killTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::killTask()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::killTask()");
    // The unbound state acknowledges a kill that finds no session; a destroyed service refuses it.
    // Suspend and unbind differ in the same way.
    refuse(STATE_KILL_DECONSTRUCTED, CommandResp::Kill);
}

void ServiceStateDeconstruction::suspendTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::suspendTask()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::suspendTask()");
    refuse(STATE_SUSPEND_DECONSTRUCTED, CommandResp::Suspend);
}

void ServiceStateDeconstruction::bindService(SessionProperty*, ServiceProperty&, bool) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::bindService()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::bindService()");
    // The reply flag is not consulted, so a bind that asked for no answer is refused like one that
    // did.
    refuse(STATE_BIND_DECONSTRUCTED, CommandResp::Bind);
}

void ServiceStateDeconstruction::updateSession(SessionProperty*, ServiceProperty&, bool, bool) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::updateSession()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::updateSession()");
    // Refused whatever the reply flag says, whereas the unbound state refuses an update only when
    // a reply was asked for.
    refuse(STATE_UPDATE_DECONSTRUCTED, CommandResp::Update);
}

void ServiceStateDeconstruction::unbindService(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::unbindService()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::unbindService()");
    refuse(STATE_UNBIND_DECONSTRUCTED, CommandResp::Unbind);
}

void ServiceStateDeconstruction::invokeService(SessionProperty*, TaskProperty&, ServiceProperty&) {
    StateTrace trace(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::invokeService()");
    logInvalidState(serviceStateDeconstructionLogger(), "ServiceStateDeconstruction::invokeService()");
    refuse(STATE_INVOKE_DECONSTRUCTED, CommandResp::Invocation);
}

}  // namespace tep
