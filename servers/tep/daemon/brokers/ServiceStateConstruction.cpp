#include "servers/tep/daemon/brokers/ServiceStates.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/service/SiAdaptorFactory.h"
#include "servers/tep/daemon/service/BasicSiAdaptor.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <new>

namespace tep {

namespace {

VOR_LOGGER_REF(serviceStateConstructionLogger, "tep.backend.ServiceStateConstruction")

}  // namespace

ISiAdaptor* ServiceStateConstruction::preallocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::preallocateService()");
    if (getSiAdaptor()) {
        LOG4CXX_WARN(serviceStateConstructionLogger(), "Service adaptor found, allocate service was called more than once");
        return getSiAdaptor();
    }
    const int32_t parsed = property.parse();
    if (parsed < 0) {
        IVorErrorInfo* error = vor::takeLastError();
        if (error == nullptr) error = new (std::nothrow) VorErrorInfo(parsed, "AllocateService", "", "", {});
        CommandResp response(CommandResp::Allocation, error, METHOD_UNKNOWN, 0);
        getBroker()->handleSiError(response);
        return nullptr;
    }
    setSiAdaptor(SiAdaptorFactory::instance()->getSiAdaptor(property, getBroker()));
    return getSiAdaptor();
}

ISiAdaptor* ServiceStateConstruction::allocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::allocateService()");
    ISiAdaptor* adaptor = getSiAdaptor();
    if (adaptor == nullptr) return nullptr;
    if (adaptor->allocateService(property, property.getMethodTimeout(METHOD_CREATE_SERVICE),
                                 property.getMethodTimeout(METHOD_REGISTER), true) >= 0) {
        answer(CommandResp::Allocation, METHOD_CREATE_SERVICE, property);
        moveTo(ServiceStateUnbound::instance(getBroker()));
    }
    return adaptor;
}

ISiAdaptor* ServiceStateConstruction::groupAllocateService(ServiceProperty& property) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::groupAllocateService()");
    ISiAdaptor* adaptor = getSiAdaptor();
    if (adaptor == nullptr) return nullptr;
    // Other members of the group get their process at their first request.
    if (property.isSingleOrDefault() &&
        adaptor->groupAllocateService(property, property.getMethodTimeout(METHOD_CREATE_SERVICE),
                                      property.getMethodTimeout(METHOD_REGISTER), true) < 0)
        return adaptor;
    answer(CommandResp::GroupAllocation, METHOD_CREATE_SERVICE, property);
    moveTo(ServiceStateUnbound::instance(getBroker()));
    return adaptor;
}

ISiAdaptor* ServiceStateConstruction::reallocateService(ServiceProperty&) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::reallocateService()");
    LOG4CXX_DEBUG(serviceStateConstructionLogger(), "Can not reallocate service - no service was previously allocated");
    return nullptr;
}

void ServiceStateConstruction::deallocateService(ServiceProperty&) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::deallocateService()");
    LOG4CXX_DEBUG(serviceStateConstructionLogger(), "Failed to deallocate in unallocated state");
}

void ServiceStateConstruction::killTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::killTask()");
    refuse(STATE_KILL_NOT_ALLOCATED, CommandResp::Kill);
}

void ServiceStateConstruction::suspendTask(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::suspendTask()");
    refuse(STATE_SUSPEND_NOT_ALLOCATED, CommandResp::Suspend);
}

void ServiceStateConstruction::bindService(SessionProperty*, ServiceProperty&, bool) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::bindService()");
    logInvalidState(serviceStateConstructionLogger(), "ServiceStateConstruction::bindService()");
    refuse(STATE_BIND_NOT_READY, CommandResp::Bind);
}

void ServiceStateConstruction::updateSession(SessionProperty*, ServiceProperty&, bool, bool) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::updateSession()");
    logInvalidState(serviceStateConstructionLogger(), "ServiceStateConstruction::updateSession()");
    refuse(STATE_UPDATE_NOT_BOUND, CommandResp::Update);
}

void ServiceStateConstruction::unbindService(SessionProperty*, ServiceProperty&) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::unbindService()");
    logInvalidState(serviceStateConstructionLogger(), "ServiceStateConstruction::unbindService()");
    refuse(STATE_UNBIND_NOT_BOUND, CommandResp::Unbind);
}

void ServiceStateConstruction::invokeService(SessionProperty*, TaskProperty&, ServiceProperty&) {
    StateTrace trace(serviceStateConstructionLogger(), "ServiceStateConstruction::invokeService()");
    logInvalidState(serviceStateConstructionLogger(), "ServiceStateConstruction::invokeService()");
    refuse(STATE_INVOKE_NOT_BOUND, CommandResp::Invocation);
}

}  // namespace tep
