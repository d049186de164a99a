#include "servers/tep/daemon/brokers/ServiceState.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/service/ISiAdaptor.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/brokers/ServiceStates.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"

#include <memory>
#include <new>
#include <string>

// What the four states share: the answers and refusals they send, the
// moves between them, and the restart, destroy and invocation that more
// than one state runs the same way.

namespace tep {

StateTrace::StateTrace(const log4cxx::LoggerPtr& logger, const char* operation) : logger_(logger), operation_(operation) {
    LOG4CXX_TRACE(logger_, operation_ << ": Entered");
}

StateTrace::~StateTrace() {
    LOG4CXX_TRACE(logger_, operation_ << ": Exited");
}

void ServiceState::endStatesOf(ServiceBroker* broker) {
    std::unique_ptr<ServiceStateConstruction> construction(takeStateOf<ServiceStateConstruction>(broker));
    std::unique_ptr<ServiceState> others[] = {std::unique_ptr<ServiceState>(takeStateOf<ServiceStateUnbound>(broker)),
                                              std::unique_ptr<ServiceState>(takeStateOf<ServiceStateBound>(broker)),
                                              std::unique_ptr<ServiceState>(takeStateOf<ServiceStateDeconstruction>(broker))};
    if (construction) delete construction->getSiAdaptor();
}

void ServiceState::changeState(ServiceBroker* broker, ServiceState* next) {
    broker->setServiceState(next);
}

int32_t ServiceState::refuseWith(int32_t code, CommandResp& response, std::initializer_list<int64_t> numbers) {
    vor::ArgList arguments;
    for (int64_t number : numbers) arguments.push_back(ACE_CString(std::to_string(number).c_str()));
    // Without memory the response goes without an error object.
    response.setError(new (std::nothrow) VorErrorInfo(code, "ServiceState", "", "", arguments));
    return broker_->handleSiError(response);
}

int32_t ServiceState::handleError(int32_t code, CommandResp& response) {
    return refuseWith(code, response, {});
}

int32_t ServiceState::handleError(int32_t code, CommandResp& response, int64_t a, int64_t b) {
    return refuseWith(code, response, {a, b});
}

int32_t ServiceState::handleError(int32_t code, CommandResp& response, int64_t a, int64_t b, int64_t c) {
    return refuseWith(code, response, {a, b, c});
}

void ServiceState::answer(uint32_t kind, ServiceMethod method, const ServiceProperty& property) {
    CommandResp response(kind, method, property.getControlCode());
    broker_->handleSiResponse(response);
}

void ServiceState::acknowledge(uint32_t kind) {
    CommandResp response(kind, METHOD_UNKNOWN, 0);
    broker_->handleSiResponse(response);
}

void ServiceState::refuse(int32_t code, uint32_t kind, std::initializer_list<int64_t> numbers) {
    CommandResp response(kind, METHOD_UNKNOWN, 0);
    refuseWith(code, response, numbers);
}

void ServiceState::moveTo(ServiceState* next) {
    if (next == nullptr) return;
    next->setSiAdaptor(adaptor_);
    changeState(broker_, next);
}

void ServiceState::logInvalidState(const log4cxx::LoggerPtr& logger, const char* operation) {
    LOG4CXX_DEBUG(logger, operation << ": Invalid state for request");
}

ISiAdaptor* ServiceState::restart(ServiceProperty& property, bool leaveOnSuccess, bool leaveOnFailure) {
    if (adaptor_ == nullptr) {
        changeState(broker_, ServiceStateConstruction::instance(broker_));
        return nullptr;
    }
    const int32_t status = adaptor_->allocateService(property, property.getMethodTimeout(METHOD_CREATE_SERVICE),
                                                     property.getMethodTimeout(METHOD_REREGISTER), true);
    if (status >= 0) {
        answer(CommandResp::Allocation, METHOD_CREATE_SERVICE, property);
        if (leaveOnSuccess) moveTo(ServiceStateUnbound::instance(broker_));
    } else if (leaveOnFailure) {
        // Unbound keeps the adaptor it had when the instance was last bound.
        changeState(broker_, ServiceStateUnbound::instance(broker_));
    }
    return adaptor_;
}

void ServiceState::destroy(ServiceProperty& property, const log4cxx::LoggerPtr& logger) {
    if (adaptor_ && adaptor_->deallocateService(property, property.getMethodTimeout(METHOD_DESTROY_SERVICE)) >= 0) {
        moveTo(ServiceStateDeconstruction::instance(broker_));
        return;
    }
    LOG4CXX_DEBUG(logger, "Failed deallocate request");
}

void ServiceState::invoke(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                          const log4cxx::LoggerPtr& logger) {
    if (adaptor_ && adaptor_->invokeService(session, task, property, property.getMethodTimeout(METHOD_INVOKE)) >= 0)
        answer(CommandResp::Invocation, METHOD_INVOKE, property);
    else
        LOG4CXX_DEBUG(logger, "Did not invoke service, failed to send to SI");
}

}  // namespace tep
