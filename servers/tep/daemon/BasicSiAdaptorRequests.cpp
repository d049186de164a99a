#include "BasicSiAdaptor.h"

#include "InetSiHandler.h"
#include "ServiceProperty.h"
#include "SessionProperty.h"
#include "TaskProperty.h"
#include "VorException.h"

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

SessionProperty& required(SessionProperty* session) {
    if (!session) throw std::invalid_argument("The request names no session.");
    return *session;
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

// The state machine's requests, without the run-time error handling that
// will judge each step's status.

int32_t BasicSiAdaptor::allocateService(ServiceProperty& property, int32_t createTimeout, int32_t registerTimeout,
                                        bool) {
    const int32_t status = initSi(property, registerTimeout);
    return status < 0 ? status : createService(property, createTimeout);
}

int32_t BasicSiAdaptor::groupAllocateService(ServiceProperty& property, int32_t createTimeout,
                                             int32_t registerTimeout, bool reply) {
    return allocateService(property, createTimeout, registerTimeout, reply);
}

int32_t BasicSiAdaptor::deallocateService(ServiceProperty& property, int32_t timeout) {
    if (terminated_.load()) return 0;
    // The process is taken down even when the destroy request failed.
    destroyService(property, timeout);
    return finiSi(property, 0);
}

int32_t BasicSiAdaptor::bindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool) {
    return guarded(handler_.get(),
                   [&](InetSiHandler& h) { return h.bind(property, required(session), timeout); });
}

int32_t BasicSiAdaptor::updateSession(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool,
                                      bool force) {
    return guarded(handler_.get(),
                   [&](InetSiHandler& h) { return h.updateSession(property, required(session), timeout, force); });
}

int32_t BasicSiAdaptor::unbindService(SessionProperty* session, ServiceProperty& property, int32_t timeout, bool) {
    return guarded(handler_.get(),
                   [&](InetSiHandler& h) { return h.unbind(property, required(session), timeout); });
}

int32_t BasicSiAdaptor::invokeService(SessionProperty* session, TaskProperty& task, ServiceProperty& property,
                                      int32_t timeout) {
    return invoke(property, session, task, timeout);
}

int32_t BasicSiAdaptor::interruptService(ServiceProperty& property, int32_t timeout) {
    return interrupt(property, timeout);
}

}  // namespace tep
