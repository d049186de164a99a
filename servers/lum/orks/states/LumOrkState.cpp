/*
 * Supplies the fallback behaviour the concrete states inherit, and the two helpers with which they
 * handle a call's result. Errors travel in two forms: inside a VOR_GUARDED body as an exception,
 * outside it as a negative code plus the calling thread's last error. lumstate::check turns the
 * second form back into the first, so a nested failure reaches the outer guard, while
 * lumstate::ignoreResult ends it.
 */
#include "servers/lum/orks/states/LumOrkState.h"

#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/LumRudConnector.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER(lumOrkStateLogger, "lum.orkManager.OrkState")

}  // namespace

namespace lumstate {

void ignoreResult(int32_t result) {
    // Taking the last error also takes ownership of it, hence the delete; left in place, it could
    // be mistaken for the error of a later call.
    if (result < 0) delete vor::takeLastError();
}

void check(int32_t result) {
    // Ownership of the taken error passes on to rethrowError. Results of 0 and above pass, so
    // positive codes do not count as failures.
    if (result < 0) vor::rethrowError(vor::takeLastError());
}

}  // namespace lumstate

int32_t OrkState::startUpTimeout(Ork& ork) { return ork.getOrkSection().getStartUpTimeout(); }

int32_t OrkState::shutDownTimeout(Ork& ork) { return ork.getOrkSection().getShutDownTimeout(); }

int32_t OrkState::ignore(const char* scope, const char* operation) {
    LOG4CXX_DEBUG(lumOrkStateLogger(), scope << ": " << "Ignoring ork <" << operation << ">" << " request on state: "
                                  << getName());
    return 0;
}

int32_t OrkState::shutdownApp(Ork& ork, const ACE_CString&, const ACE_CString&, bool& forwarded) {
    return VOR_GUARDED([&]() -> int32_t {
        // Set before the call that may raise, so the caller reads false even when unregistering
        // fails.
        forwarded = false;
        lumstate::check(ork.unregisterConsumer());
        return 0;
    });
}

int32_t OrkState::disableApp(Ork& ork, const ACE_CString&, const ACE_CString&, bool& forwarded) {
    return VOR_GUARDED([&]() -> int32_t {
        forwarded = false;
        lumstate::check(ork.unregisterConsumer());
        return 0;
    });
}

int32_t OrkState::registerConsumer(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        const ACE_CString consumerId = ork.getName();
        ACE_CString appName;
        ork.getAppName(appName);
        LOG4CXX_WARN(lumOrkStateLogger(), "Ork::registerConsumer()" << ": " << "Consumer " << consumerId.c_str()
                                                         << "still registered for application " << appName.c_str());
        // This throw is the sole way out of the body, so a state that accepts a registration has
        // to override the method.
        vor::throwError(lum::CONSUMER_STILL_REGISTERED, "", VOR_LOCATION, {consumerId, appName});
    });
}

int32_t OrkState::realloc(Ork& ork, bool) {
    return VOR_GUARDED([&]() -> int32_t {
        // The release may change the handle's state; the request that follows then goes to the new
        // state, not to this one.
        lumstate::ignoreResult(ork._release());
        lumstate::ignoreResult(ork.request(Ref<ISdkConnectionContext>()));
        return 0;
    });
}

int32_t OrkState::getTimeout(Ork&) { return 0; }

int32_t OrkState::allocate(Ork&, Ref<IXrmRes> resource) {
    return VOR_GUARDED([&]() -> int32_t {
        // The grant is never stored in the handle, so a slot the handle already holds stays as it
        // is.
        RudConnector::releaseResource(resource);
        LOG4CXX_DEBUG(lumOrkStateLogger(), "Ork::allocate()" << ": " << "Ignoring ork <allocate> request on state: " << getName());
        return 0;
    });
}

int32_t OrkState::request(Ork& ork, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        // States call request with a null context to start a manager on their own account; there
        // is nobody to queue then, and that counts as success.
        if (!context) return 0;
        if (!ork.addPendingConnect(context)) vor::throwError(lum::PENDING_CONNECT_REFUSED, "", VOR_LOCATION);
        return 0;
    });
}

Ref<IOrkConnection> OrkState::getOrkConnection(Ork&) { return Ref<IOrkConnection>(); }

int32_t OrkState::profileAccepted(Ork&) { return ignore("OrkState::profileAccepted()", "profileAccepted"); }

int32_t OrkState::shutdownRefused(Ork&) { return ignore("OrkState::shutdownRefused()", "shutdownRefused"); }

int32_t OrkState::timeOut(Ork&) { return ignore("Ork::timeOut()", "timeOut"); }

int32_t OrkState::provision(Ork&) { return ignore("OrkState::provision()", "provision"); }

int32_t OrkState::run(Ork&, IOrkRegisterServer*, const ACE_CString&, int32_t, const VorStringVector&) {
    return ignore("OrkState::run()", "run");
}

int32_t OrkState::restart(Ork&, bool) { return ignore("OrkState::restart()", "restart"); }

int32_t OrkState::release(Ork&) { return ignore("Ork::release()", "release"); }

int32_t OrkState::unregister(Ork&) { return ignore("Ork::unregister()", "unregister"); }
