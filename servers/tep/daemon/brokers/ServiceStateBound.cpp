#include "servers/tep/daemon/brokers/ServiceStates.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/VorLogger.h"

namespace tep {

namespace {

VOR_LOGGER_REF(serviceStateBoundLogger, "tep.backend.ServiceStateBound")

int64_t boundId(const SessionProperty* session) { return session ? session->getSessionId() : 0; }

}  // namespace

ISiAdaptor* ServiceStateBound::preallocateService(ServiceProperty&) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::preallocateService()");
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateBound::groupAllocateService(ServiceProperty&) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::groupAllocateService()");
    refuse(STATE_ALLOCATE_BOUND, CommandResp::Allocation);
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateBound::allocateService(ServiceProperty&) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::allocateService()");
    refuse(STATE_ALLOCATE_BOUND, CommandResp::Allocation);
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateBound::reallocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::reallocateService()");
    return restart(property, true, true);
}

void ServiceStateBound::deallocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::deallocateService()");
    destroy(property, serviceStateBoundLogger());
}

void ServiceStateBound::leaveSession(SessionProperty* session, ServiceProperty& property, uint32_t kind,
                                     int32_t code) {
    const int64_t requested = getBroker()->getRequestSessionId();
    if (requested != boundId(session)) {
        refuse(code, kind, {requested, boundId(session)});
        return;
    }
    ISiAdaptor* adaptor = getSiAdaptor();
    if (adaptor && session) {
        if (adaptor->unbindService(session, property, property.getMethodTimeout(METHOD_SESSION_LEAVE), false) < 0)
            LOG4CXX_DEBUG(serviceStateBoundLogger(), "Did not send unbind to SI");
    } else {
        LOG4CXX_DEBUG(serviceStateBoundLogger(), "Can not unbind service - service adaptor or session property not found");
    }
    answer(kind, METHOD_SESSION_LEAVE, property);
    moveTo(ServiceStateUnbound::instance(getBroker()));
}

void ServiceStateBound::killTask(SessionProperty* session, ServiceProperty& property) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::killTask()");
    leaveSession(session, property, CommandResp::Kill, STATE_KILL_OTHER_SESSION);
}

void ServiceStateBound::suspendTask(SessionProperty* session, ServiceProperty& property) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::suspendTask()");
    leaveSession(session, property, CommandResp::Suspend, STATE_SUSPEND_OTHER_SESSION);
}

void ServiceStateBound::bindService(SessionProperty* session, ServiceProperty&, bool) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::bindService()");
    refuse(STATE_ALREADY_BOUND, CommandResp::Bind, {getBroker()->getRequestSessionId(), boundId(session)});
}

void ServiceStateBound::updateSession(SessionProperty* session, ServiceProperty& property, bool reply, bool force) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::updateSession()");
    ISiAdaptor* adaptor = getSiAdaptor();
    if (adaptor == nullptr || session == nullptr) {
        refuse(STATE_UPDATE_NOT_BOUND, CommandResp::Update);
        return;
    }
    const uint32_t accepted = session->getUpdateCount();
    const uint32_t received = session->getLastReceivedUpdate();
    if (accepted == received || force) {
        if (adaptor->updateSession(session, property, property.getMethodTimeout(METHOD_SESSION_UPDATE), reply,
                                   force) < 0) {
            LOG4CXX_DEBUG(serviceStateBoundLogger(), "Failed to send update session to SI");
            return;
        }
    } else if (accepted < received) {
        // An update was lost on its way: the session cannot be brought up to date.
        refuse(STATE_UPDATE_LOST, CommandResp::Update,
               {session->getSessionId(), static_cast<int64_t>(accepted) + 1, received});
        return;
    }
    // Otherwise the process holds a newer update already: nothing is sent.
    if (reply) answer(CommandResp::Update, METHOD_SESSION_UPDATE, property);
}

void ServiceStateBound::unbindService(SessionProperty* session, ServiceProperty& property) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::unbindService()");
    const int64_t requested = getBroker()->getRequestSessionId();
    if (requested != boundId(session)) {
        refuse(STATE_UNBIND_OTHER_SESSION, CommandResp::Unbind, {requested, boundId(session)});
        return;
    }
    ISiAdaptor* adaptor = getSiAdaptor();
    if (adaptor == nullptr || session == nullptr) {
        refuse(STATE_UNBIND_NOT_BOUND, CommandResp::Unbind);
        return;
    }
    if (adaptor->unbindService(session, property, property.getMethodTimeout(METHOD_SESSION_LEAVE), true) < 0)
        LOG4CXX_DEBUG(serviceStateBoundLogger(), "Did not unbind service");
    else
        answer(CommandResp::Unbind, METHOD_SESSION_LEAVE, property);
    moveTo(ServiceStateUnbound::instance(getBroker()));
}

void ServiceStateBound::invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property) {
    StateTrace trace(serviceStateBoundLogger(), "ServiceStateBound::invokeService()");
    if (getSiAdaptor() == nullptr || session == nullptr) {
        refuse(STATE_INVOKE_NOT_BOUND, CommandResp::Invocation);
        return;
    }
    if (task.getSessionId() != session->getSessionId()) {
        // Run here, the task would see another session's common data and its
        // result would go back as if it were right: it is refused as a task
        // without a bound session is, and nothing reaches the process.
        LOG4CXX_DEBUG(serviceStateBoundLogger(), "Invoke service, session Id does not match bound one");
        refuse(STATE_INVOKE_NOT_BOUND, CommandResp::Invocation);
        return;
    }
    invoke(session, task, property, serviceStateBoundLogger());
}

}  // namespace tep
