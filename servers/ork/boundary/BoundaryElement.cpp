// The element's getters, its handlers and provider, and its shutdown.
#include "servers/ork/boundary/BoundaryElement.h"

#include "servers/ork/boundary/BoundaryErrors.h"
#include "servers/ork/boundary/BoundarySupport.h"
#include "base/VorLogger.h"

#include <memory>

namespace boundaryManager {

using boundary_support::guarded;
using boundary_support::LockHold;
using boundary_support::messageText;
using boundary_support::rejectNullPointer;
using boundary_support::Trace;

namespace {

// Answers queries about one element and keeps track of its handlers and its data source. The
// getters run inside guarded and return 0 on success, while the registration methods throw to the
// manager that calls them. Handlers and providers are called with the element's recursive lock
// held, so a callback may enter the element again on the same thread while other threads wait.
// Such a callback can change handlers_, so the loops that call out work on a copy or start their
// scan again.
const char* const BOUNDARY_ELEMENT_ELEMENT_LOCK = "BoundaryElement.elementLock";

VOR_LOGGER_REF(boundaryElementLogger, "kelo.common.BoundaryElement")

}  // namespace

const char* BoundaryElement::levelName(int32_t level) {
    switch (level) {
        case BEV_NORMAL: return "BEV_NORMAL";
        case BEV_PROACTIVE: return "BEV_PROACTIVE";
        case BEV_SEVERE: return "BEV_SEVERE";
        case BEV_CRITICAL: return "BEV_CRITICAL";
        case BEV_HALT: return "BEV_HALT";
        default: return "BEV_UNDEFINED";
    }
}

// Both pointers are kept without ownership and must outlive the element;
// BoundaryManager::elementOf passes itself for both. A new element has no samples and no ranges
// and stays inactive until it is defined.
BoundaryElement::BoundaryElement(const ACE_CString& name, IBoundaryManager* manager, IBoundaryManagerMisc* reserve)
    : name_(name), manager_(manager), reserve_(reserve) {}

// Needs no lock, unlike the other getters: name_ is const and set once in the constructor.
int32_t BoundaryElement::getName(ACE_CString* name) {
    return guarded(boundaryElementLogger(), "BoundaryElement::getName", [&]() -> int32_t {
        if (!name) rejectNullPointer(boundaryElementLogger(), "BoundaryElement::getName", "name");
        *name = name_;
        return 0;
    });
}

// Reads 0 before the first definition. On a descending element this is the larger number: with
// minValue 100 and maxValue 0 it gives 100.
int32_t BoundaryElement::getMin(double* value) {
    return guarded(boundaryElementLogger(), "BoundaryElement::getMin", [&]() -> int32_t {
        if (!value) rejectNullPointer(boundaryElementLogger(), "BoundaryElement::getMin", "value");
        LockHold hold(lock_, "BoundaryElement::getMin.elementLock");
        *value = min_;
        return 0;
    });
}

int32_t BoundaryElement::getMax(double* value) {
    return guarded(boundaryElementLogger(), "BoundaryElement::getMax", [&]() -> int32_t {
        if (!value) rejectNullPointer(boundaryElementLogger(), "BoundaryElement::getMax", "value");
        LockHold hold(lock_, "BoundaryElement::getMax.elementLock");
        *value = max_;
        return 0;
    });
}

// Gives the newest sample alone, not the mean that decides the level. With samples 10, 20 and 90,
// the last one newest, it gives 90 while the level is that of 40. Right after a definition it
// gives min, which fills the ring.
int32_t BoundaryElement::getCurrent(double* value) {
    return guarded(boundaryElementLogger(), "BoundaryElement::getCurrent", [&]() -> int32_t {
        if (!value) rejectNullPointer(boundaryElementLogger(), "BoundaryElement::getCurrent", "value");
        LockHold hold(lock_, "BoundaryElement::getCurrent.elementLock");
        *value = samples_.empty() ? 0 : samples_[newest_];
        return 0;
    });
}

int32_t BoundaryElement::getConfigString(const ACE_CString& key, ACE_CString* value) {
    return guarded(boundaryElementLogger(), "BoundaryElement::getConfigString", [&]() -> int32_t {
        if (!value) rejectNullPointer(boundaryElementLogger(), "BoundaryElement::getConfigString", "value");
        LockHold hold(lock_, "BoundaryElement::getConfigString.elementLock");
        // Looked up before the output is written, so an unknown key leaves the caller's string as
        // it was. config_ gets its entries from the element definition.
        auto found = config_.find(key);
        if (found == config_.end())
            vor::throwError(boundary_error::CONFIG_KEY_UNKNOWN, "", VOR_LOCATION, vor::ArgList{key, name_});
        *value = found->second;
        return 0;
    });
}

bool BoundaryElement::triggerSpecific(int32_t level, uint64_t handle, IBoundaryEventHandler* handler) {
    // Clears what an earlier call left on this thread, so that the error taken below can only come
    // from this handler.
    vor::setLastError(nullptr);
    if (handler->onEventTriggered(level, this) >= 0) return true;
    // The taken error belongs to this function and is deleted on return. It is null when the
    // handler failed without setting one.
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    const ACE_CString detail = error ? vor::errorLogText(*error) : ACE_CString("no further details available");
    LOG4CXX_INFO(boundaryElementLogger(), messageText(boundary_error::MSG_HANDLER_FAILED,
                                       vor::ArgList{name_, boundary_support::decimalText(handle), detail})
                               .c_str());
    return false;
}

void BoundaryElement::tell(int32_t level,
                           const std::vector<std::pair<uint64_t, Ref<IBoundaryEventHandler>>>& handlers) {
    for (const auto& entry : handlers) {
        const bool accepted = triggerSpecific(level, entry.first, entry.second.get());
        // Looked up again by handle, because the handler may have unregistered itself during the
        // call and its entry would be gone.
        auto still = handlers_.find(entry.first);
        if (still != handlers_.end()) still->second.refused = !accepted;
    }
}

void BoundaryElement::registerHandler(IBoundaryEventHandler* handler, uint64_t handle) {
    Trace trace(boundaryElementLogger(), "BoundaryElement::registerHandler");
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    Ref<IBoundaryEventHandler> held(handler);
    // Stored before the handler is told, since tell records a refusal in this entry.
    handlers_[handle] = HandlerEntry{held, false, false};
    // A handler that joins an active element hears the present level at once instead of waiting
    // for the next change. On an inactive element it hears nothing yet.
    if (active_) tell(getCurrentEvent(), {{handle, held}});
}

void BoundaryElement::unregisterHandler(uint64_t handle) {
    Trace trace(boundaryElementLogger(), "BoundaryElement::unregisterHandler");
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    handlers_.erase(handle);
}

void BoundaryElement::registerProvider(IBoundaryDataProvider* provider) {
    Trace trace(boundaryElementLogger(), "BoundaryElement::registerProvider");
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    // An element has one source of values at most, either a provider or a publisher.
    if (provider_ || publisher_)
        vor::throwError(boundary_error::PROVIDER_PRESENT, "", VOR_LOCATION, vor::ArgList{name_});
    provider_ = provider;
    recomputeActivity();
}

// Does not call recomputeActivity, which would find no source and switch the element off. A later
// definition does call it, and the element then stays inactive until a provider registers.
void BoundaryElement::unregisterProvider() {
    Trace trace(boundaryElementLogger(), "BoundaryElement::unregisterProvider");
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    if (!provider_) vor::throwError(boundary_error::PROVIDER_ABSENT, "", VOR_LOCATION, vor::ArgList{name_});
    // The element stays active on its last samples.
    provider_ = nullptr;
}

void BoundaryElement::unregisterPublisher() {
    Trace trace(boundaryElementLogger(), "BoundaryElement::unregisterPublisher");
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    if (!publisher_) vor::throwError(boundary_error::PROVIDER_ABSENT, "", VOR_LOCATION, vor::ArgList{name_});
    publisher_ = nullptr;
    recomputeActivity();
}

// The returned Ref keeps the provider alive for the caller after the lock is released, even if it
// is unregistered meanwhile.
Ref<IBoundaryDataProvider> BoundaryElement::getDataProvider() {
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    return provider_;
}

bool BoundaryElement::isActive() {
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    return active_;
}

// Called with lock_ held after each step that can complete the element. A provider may register
// before or after the definitions; whichever comes last turns the element active.
void BoundaryElement::recomputeActivity() {
    active_ = defined_ && boundaryDefined_ && (provider_ || publisher_);
    // Becoming active tells nobody: the handlers assume the normal level.
    if (active_) lastLevel_ = BEV_NORMAL;
}

// Only signals and removes nothing; BoundaryManager::cleanup unregisters what is left afterwards.
// A client that fails is logged and the next one is still called.
void BoundaryElement::signalShutdown() {
    Trace trace(boundaryElementLogger(), "BoundaryElement::signalShutdown");
    LockHold hold(lock_, BOUNDARY_ELEMENT_ELEMENT_LOCK);
    auto failed = [this](const char* kind) {
        LOG4CXX_WARN(boundaryElementLogger(),
                     messageText(boundary_error::MSG_SHUTDOWN_FAILED, vor::ArgList{kind, name_}).c_str());
    };
    if (provider_) {
        LOG4CXX_DEBUG(boundaryElementLogger(), "signalling Data Provider to shutdown()");
        // This extra Ref keeps the provider alive if it unregisters itself within the call, which
        // sets provider_ to null.
        Ref<IBoundaryDataProvider> provider = provider_;
        if (provider->onSignalShutdown(manager_) < 0) failed("DataProvider");
    }
    if (publisher_) {
        LOG4CXX_DEBUG(boundaryElementLogger(), "signalling Data Publisher to shutdown()");
        Ref<IBoundaryDataPublisher> publisher = publisher_;
        if (publisher->onSignalShutdown(manager_) < 0) failed("DataPublisher");
    }
    // Marks from an earlier shutdown are wiped, or those handlers would be passed over this time.
    for (auto& entry : handlers_) entry.second.signalled = false;
    // The scan starts again after every call: a handler may unregister
    // itself or others from within it.
    for (;;) {
        auto next = handlers_.begin();
        while (next != handlers_.end() && next->second.signalled) ++next;
        if (next == handlers_.end()) break;
        // Marked before the call, so that the new scan moves on and the loop ends. With handles
        // 1001, 1002 and 1003, if 1001 unregisters 1002 while it is called, the next scan passes
        // 1001 and finds 1003.
        next->second.signalled = true;
        const uint64_t handle = next->first;
        Ref<IBoundaryEventHandler> handler = next->second.handler;
        LOG4CXX_DEBUG(boundaryElementLogger(), "signalling Event Handler " << handle << " to shutdown()");
        if (handler->onSignalShutdown(manager_) < 0) failed("EventHandler");
    }
}

}  // namespace boundaryManager
