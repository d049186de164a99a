#include "servers/tep/daemon/service/BasicSiAdaptor.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/service/InetSiHandler.h"
#include "servers/tep/daemon/service/SiErrorEvents.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/settings/SessionProperty.h"
#include "servers/tep/daemon/settings/TaskProperty.h"
#include "servers/tep/daemon/settings/TepEnvironment.h"
#include "base/VorException.h"

#include <new>
#include <stdexcept>

// The requests of the state machine and the protocol wrappers around the
// endpoint. A wrapper never throws: what the endpoint throws becomes the
// result, with its error as the thread's last error.

namespace tep {

namespace {

template <class Body>
int32_t guarded(InetSiHandler* handler, Body&& body) {
    return vor::runGuarded(__FILE__, __LINE__, [&] {
        if (!handler) throw std::bad_alloc();
        return body(*handler);
    });
}

// A request without a session fails as a wrapper does when the endpoint
// throws a standard exception.
int32_t withoutSession() {
    return vor::runGuarded(__FILE__, __LINE__,
                           []() -> int32_t { throw std::invalid_argument("The request names no session."); });
}

}  // namespace

int32_t BasicSiAdaptor::loadService(ServiceProperty& property, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.loadService(property, timeout); });
}

int32_t BasicSiAdaptor::unloadService(ServiceProperty& property, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.unloadService(property, timeout); });
}

int32_t BasicSiAdaptor::createService(ServiceProperty& property, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.createService(property, timeout); });
}

int32_t BasicSiAdaptor::destroyService(ServiceProperty& property, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.destroyService(property, timeout); });
}

int32_t BasicSiAdaptor::bind(ServiceProperty& property, SessionProperty& session, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.bind(property, session, timeout); });
}

int32_t BasicSiAdaptor::unbind(ServiceProperty& property, SessionProperty& session, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.unbind(property, session, timeout); });
}

int32_t BasicSiAdaptor::updateSession(ServiceProperty& property, SessionProperty& session, int32_t timeout,
                                      bool resendAll) {
    return guarded(handler_.get(),
                   [&](InetSiHandler& h) { return h.updateSession(property, session, timeout, resendAll); });
}

int32_t BasicSiAdaptor::invoke(ServiceProperty& property, SessionProperty* session, TaskProperty& task,
                               int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.invoke(property, session, task, timeout); });
}

int32_t BasicSiAdaptor::interrupt(ServiceProperty& property, int32_t timeout) {
    return guarded(handler_.get(), [&](InetSiHandler& h) { return h.interrupt(property, timeout); });
}

// The state machine's requests. Each builds the response of its kind, runs
// its steps and hands every step's status to handleError.

int32_t BasicSiAdaptor::allocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                                        bool reply) {
    CommandResp response(CommandResp::Allocation, METHOD_REGISTER, 0);
    return allocateSteps(response, property, createTimeout, registerTimeout, reply);
}

int32_t BasicSiAdaptor::groupAllocateService(ServiceProperty& property, int32_t createTimeout,
                                             int32_t registerTimeout, bool reply) {
    CommandResp response(CommandResp::GroupAllocation, METHOD_REGISTER, 0);
    return allocateSteps(response, property, createTimeout, registerTimeout, reply);
}

int32_t BasicSiAdaptor::allocateSteps(CommandResp& response, ServiceProperty& property, int32_t createTimeout,
                                      int32_t registerTimeout, bool reply) {
    int32_t status = initSi(property, registerTimeout);
    if (handleError(status, response, property, reply, 0, 0) >= 0) {
        response.method = METHOD_CREATE_SERVICE;
        status = createService(property, createTimeout);
        handleError(status, response, property, reply, 0, 0);
    }
    // Operators hear of a start that failed on its own; a process the
    // instance manager killed itself was already accounted for.
    if (status < 0 && !terminated_.load()) {
        ACE_CString host = property.getHostName();
        if (host.length() == 0) host = TepEnvironment::instance().getHostName();
        raiseCatalogueEvent(EVENT_SERVICE_NOT_STARTED, vor::ArgList{property.getApplicationName(),
                                                                    property.getServiceName(), host, serviceOutputNote()});
    }
    return status;
}

int32_t BasicSiAdaptor::deallocateService(ServiceProperty& property, int32_t timeout) {
    if (terminated_.load()) return 0;
    CommandResp response(CommandResp::Deallocation, METHOD_DESTROY_SERVICE, 0);
    int32_t status = destroyService(property, timeout);
    handleError(status, response, property, false, 0, 0);
    // The process is taken down even when the destroy request failed.
    status = finiSi(property, 0);
    handleError(status, response, property, false, 0, 0);
    return status;
}

int32_t BasicSiAdaptor::bindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply) {
    CommandResp response(CommandResp::Bind, METHOD_SESSION_ENTER, 0);
    const int32_t status = session ? bind(property, *session, timeout) : withoutSession();
    const uint32_t sessionId = session ? static_cast<uint32_t>(session->getSessionId()) : 0;
    // A later bind then sends the session afresh.
    if (handleError(status, response, property, reply, 0, sessionId) < 0 && session) session->clear();
    return status;
}

int32_t BasicSiAdaptor::updateSession(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool reply,
                                      bool force) {
    CommandResp response(CommandResp::Update, METHOD_SESSION_UPDATE, 0);
    const int32_t status = session ? updateSession(property, *session, timeout, force) : withoutSession();
    if (handleError(status, response, property, reply, 0, 0) < 0 && session) session->clear();
    return status;
}

int32_t BasicSiAdaptor::unbindService(SessionProperty* session, ServiceProperty& property, int32_t timeout,
                                      bool reply) {
    CommandResp response(CommandResp::Unbind, METHOD_SESSION_LEAVE, 0);
    const int32_t status = session ? unbind(property, *session, timeout) : withoutSession();
    handleError(status, response, property, reply, 0, 0);
    return status;
}

int32_t BasicSiAdaptor::invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                                      int32_t timeout) {
    CommandResp response(CommandResp::Invocation, METHOD_INVOKE, 0);
    const int32_t status = invoke(property, session, task, timeout);
    handleError(status, response, property, true, task.getTaskId(), static_cast<uint32_t>(task.getSessionId()));
    return status;
}

int32_t BasicSiAdaptor::interruptService(ServiceProperty& property, int32_t timeout) {
    // Whole seconds, sent as they are; no reply is read.
    return interrupt(property, timeout);
}

}  // namespace tep
