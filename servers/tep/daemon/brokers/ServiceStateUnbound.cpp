/*
 * Handles requests for a running service instance that has no session. Kill, suspend and unbind
 * are acknowledged at once, since no session is there for them to end. Allocation is refused
 * because the service already exists, while release, restart and invocation go to the shared
 * destroy, restart and invoke. bindService makes its state change in its own body: it sends the
 * session to the adaptor first and moves to ServiceStateBound only when that worked.
 */
#include "servers/tep/daemon/brokers/ServiceStates.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/VorLogger.h"

namespace tep {

namespace {

VOR_LOGGER_REF(serviceStateUnboundLogger, "tep.backend.ServiceStateUnbound")

}  // namespace

ISiAdaptor* ServiceStateUnbound::preallocateService(ServiceProperty&) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::preallocateService()");
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateUnbound::groupAllocateService(ServiceProperty&) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::groupAllocateService()");
    refuse(STATE_ALLOCATE_UNBOUND, CommandResp::Allocation);
    // The existing adaptor is returned although the request was refused, so a non-null result does
    // not mean that an allocation took place.
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateUnbound::allocateService(ServiceProperty&) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::allocateService()");
    refuse(STATE_ALLOCATE_UNBOUND, CommandResp::Allocation);
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateUnbound::reallocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::reallocateService()");
    return restart(property, false, false);
}

void ServiceStateUnbound::deallocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::deallocateService()");
    // This state's logger is passed along so that the shared code can log under the state the
    // release came from.
    destroy(property, serviceStateUnboundLogger());
}

void ServiceStateUnbound::killTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::killTask()");
    // The session is not compared with anything: a kill naming any session, or none, gets the same
    // acknowledgement.
    acknowledge(CommandResp::Kill);
}

void ServiceStateUnbound::suspendTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::suspendTask()");
    acknowledge(CommandResp::Suspend);
}

void ServiceStateUnbound::bindService(SessionProperty* session, ServiceProperty& property, bool reply) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::bindService()");
    ISiAdaptor* adaptor = getSiAdaptor();
    // The send needs both. If either is null the bind is refused and the instance stays unbound.
    if (adaptor == nullptr || session == nullptr) {
        refuse(STATE_BIND_NOT_READY, CommandResp::Bind);
        return;
    }
    // A negative result returns before moveTo, so the instance stays unbound; zero or more counts
    // as sent.
    if (adaptor->bindService(session, property, property.getMethodTimeout(METHOD_SESSION_ENTER), reply) < 0) {
        LOG4CXX_DEBUG(serviceStateUnboundLogger(), "Failed to send bind to SI");
        return;
    }
    // With reply false only the answer is left out; the move to the bound state below still
    // happens.
    if (reply) answer(CommandResp::Bind, METHOD_SESSION_ENTER, property);
    moveTo(ServiceStateBound::instance(getBroker()));
}

void ServiceStateUnbound::updateSession(SessionProperty*, ServiceProperty&, bool reply, bool) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::updateSession()");
    logInvalidState(serviceStateUnboundLogger(), "ServiceStateUnbound::updateSession()");
    // There is no session whose data could be updated. With reply false the request is logged and
    // no refusal is made.
    if (reply) refuse(STATE_UPDATE_UNBOUND, CommandResp::Update);
}

void ServiceStateUnbound::unbindService(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::unbindService()");
    acknowledge(CommandResp::Unbind);
}

void ServiceStateUnbound::invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property) {
    StateTrace trace(serviceStateUnboundLogger(), "ServiceStateUnbound::invokeService()");
    invoke(session, task, property, serviceStateUnboundLogger());
}

}  // namespace tep
