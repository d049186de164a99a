// The manager's lifecycle, its registrations and halt and resume.
#include "servers/ork/boundary/BoundaryManager.h"

#include "servers/ork/boundary/BoundaryErrors.h"
#include "servers/ork/boundary/BoundarySupport.h"
#include "common/sync/PeriodicManager.h"
#include "base/VorLogger.h"

namespace boundaryManager {

using boundary_support::guarded;
using boundary_support::LockHold;
using boundary_support::rejectNullPointer;
using boundary_support::Trace;

namespace {

// Keeps the elements by name and the registrations by handle, and drives both from start to
// shutdown. init must come first, then startup, which creates the collector and takes the memory
// reserve; cleanup undoes this and signals the clients. Client calls run inside guarded, take the
// manager's lock and pass the work on to the elements, which throw on failure. The lock is taken
// again by a thread that already holds it, as when cleanup calls unregister, so it must stay
// recursive.
const char* const BOUNDARY_MANAGER_MANAGER_LOCK = "BoundaryManager.bmLock";

VOR_LOGGER_REF(boundaryManagerLogger, "kelo.common.BoundaryManager")

}  // namespace

// The static is built on the first call, and the language makes that happen once even with several
// threads.
BoundaryManager* BoundaryManager::instance() {
    // Never destroyed: clients may still unregister while the process ends.
    static BoundaryManager* const manager = new BoundaryManager();
    return manager;
}

BoundaryManager::BoundaryManager() = default;

BoundaryManager::~BoundaryManager() {
    // Only managers of their own (tests) end; the process's one never does.
    if (collector_) {
        // Skipped after BoundaryManager::cleanup, which has already taken the collector and left
        // null.
        collector_->cleanup();
        delete collector_;
    }
    freeReserve();
}

// Throws instead of returning a result, so a call from outside has to run within guarded or its
// like.
void BoundaryManager::checkInitialised() const {
    if (!initialised_) vor::throwError(boundary_error::NOT_INITIALISED, "", VOR_LOCATION);
}

void BoundaryManager::init(const ACE_CString& componentName) {
    Trace trace(boundaryManagerLogger(), "BoundaryManager::init");
    LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
    if (initialised_) vor::throwError(boundary_error::ALREADY_INITIALISED, "", VOR_LOCATION);
    LOG4CXX_DEBUG(boundaryManagerLogger(), "BoundaryManager::init component <" << componentName.c_str() << ">");
    // Handles are counted up before use, so the first one is 1001. That leaves 0 free to mean no
    // registration.
    lastHandle_ = 1000;
    initialised_ = true;
}

void BoundaryManager::startup() {
    Trace trace(boundaryManagerLogger(), "BoundaryManager::startup");
    LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
    // registerForDataCollection does nothing until this is set.
    started_ = true;
    // A repeated startup keeps the collector it has, along with any timer registered on it.
    if (!collector_) collector_ = new PeriodicManager();
    if (!takeReserve())
        vor::throwError(boundary_error::RESERVE_ALLOCATION_FAILED, "", VOR_LOCATION,
                        vor::ArgList{boundary_support::decimalText(reserveSize_)});
}

void BoundaryManager::cleanup() {
    Trace trace(boundaryManagerLogger(), "BoundaryManager::cleanup");
    long timerId = -1;
    PeriodicManager* collector = nullptr;
    {
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        // Both are taken out under the lock, so this call alone owns the collector, and
        // registerForDataCollection finds none and returns.
        std::swap(timerId, timerId_);
        std::swap(collector, collector_);
    }
    // Without the lock: a tick waiting for it must be able to finish.
    if (collector) {
        if (timerId >= 0) collector->unregisterMethod(timerId);
        collector->cleanup();
        delete collector;
    }
    LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
    freeReserve();
    // The elements are signalled while their registrations still stand, so clients can still
    // unregister with their own handles.
    for (auto& entry : elements_) entry.second->signalShutdown();
    // Taken after the signals: clients may have unregistered themselves.
    std::vector<uint64_t> handles;
    // Copied because unregister erases from registrations_, which would break a loop over the map
    // itself.
    for (const auto& entry : registrations_) handles.push_back(entry.first);
    // Goes through the guarded call, so one handle that fails does not keep the others from being
    // removed.
    for (uint64_t handle : handles) unregister(handle);
}

// Creates the element on first use, so clients may register for a name before it is defined; until
// then it is inactive. The map access itself adds an empty Ref, which the next line fills. Called
// with the manager's lock held.
Ref<BoundaryElement> BoundaryManager::elementOf(const ACE_CString& name) {
    Ref<BoundaryElement>& element = elements_[name];
    if (!element) element = new BoundaryElement(name, this, this);
    return element;
}

int32_t BoundaryManager::registerEventHandler(IBoundaryEventHandler* handler,
                                              const std::vector<ACE_CString>& elementNames, uint64_t* handle) {
    return guarded(boundaryManagerLogger(), "BoundaryManager::registerEventHandler", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        if (!handler) rejectNullPointer(boundaryManagerLogger(), "BoundaryManager::registerEventHandler", "handler");
        if (!handle) rejectNullPointer(boundaryManagerLogger(), "BoundaryManager::registerEventHandler", "handle");
        *handle = 0;
        // The number is used up even if the registration fails, so a handle is not given out
        // twice.
        const uint64_t taken = ++lastHandle_;
        Registration registration{EVENT_HANDLER, {}};
        try {
            for (const ACE_CString& name : elementNames) {
                // Added to the list before the call, so the rollback also reaches the element that
                // throws: registerHandler stores the handler first and can then fail while working
                // out the level. Removing a handle that an element does not know does nothing.
                registration.elements.push_back(elementOf(name));
                registration.elements.back()->registerHandler(handler, taken);
            }
        } catch (...) {
            // No half registration is left behind.
            for (const Ref<BoundaryElement>& element : registration.elements) element->unregisterHandler(taken);
            throw;
        }
        // Reached only when each element took the handler. An empty list of names also gets here
        // and yields a handle with no elements.
        registrations_[taken] = registration;
        *handle = taken;
        return 0;
    });
}

int32_t BoundaryManager::registerDataProvider(const ACE_CString& elementName, IBoundaryDataProvider* provider,
                                              uint64_t* handle) {
    return guarded(boundaryManagerLogger(), "BoundaryManager::registerDataProvider", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        if (!provider) rejectNullPointer(boundaryManagerLogger(), "BoundaryManager::registerDataProvider", "provider");
        if (!handle) rejectNullPointer(boundaryManagerLogger(), "BoundaryManager::registerDataProvider", "handle");
        *handle = 0;
        const uint64_t taken = ++lastHandle_;
        Ref<BoundaryElement> element = elementOf(elementName);
        // Throws if the element already has a source. Nothing is recorded by then, and the
        // caller's handle stays 0.
        element->registerProvider(provider);
        registrations_[taken] = Registration{DATA_PROVIDER, {element}};
        *handle = taken;
        return 0;
    });
}

int32_t BoundaryManager::registerDataPublisher(const ACE_CString&, IBoundaryDataPublisher*, uint64_t*) {
    return guarded(boundaryManagerLogger(), "BoundaryManager::registerDataPublisher", [&]() -> int32_t {
        checkInitialised();
        vor::throwError(boundary_error::NOT_SUPPORTED, "", VOR_LOCATION,
                        vor::ArgList{"BoundaryManager::registerDataPublisher()"});
    });
}

int32_t BoundaryManager::publishData(uint64_t, double) {
    return guarded(boundaryManagerLogger(), "BoundaryManager::publishData", [&]() -> int32_t {
        checkInitialised();
        vor::throwError(boundary_error::NOT_SUPPORTED, "", VOR_LOCATION, vor::ArgList{"BoundaryManager::publishData()"});
    });
}

// Called with the manager's lock held. An unknown handle, or one already removed, throws
// HANDLE_UNKNOWN.
void BoundaryManager::unregisterHandle(uint64_t handle) {
    auto found = registrations_.find(handle);
    if (found == registrations_.end())
        vor::throwError(boundary_error::HANDLE_UNKNOWN, "", VOR_LOCATION,
                        vor::ArgList{boundary_support::decimalText(handle), "BoundaryManager::unregister()"});
    // Erased before the elements are told, so a failure there leaves no
    // registration that can never be removed.
    const Registration registration = found->second;
    // The copy above holds its own Refs to the elements, so they remain valid after the map entry
    // is gone.
    registrations_.erase(found);
    for (const Ref<BoundaryElement>& element : registration.elements) {
        switch (registration.kind) {
            case EVENT_HANDLER: element->unregisterHandler(handle); break;
            case DATA_PROVIDER: element->unregisterProvider(); break;
            case DATA_PUBLISHER: element->unregisterPublisher(); break;
        }
    }
}

int32_t BoundaryManager::unregister(uint64_t handle) {
    return guarded(boundaryManagerLogger(), "BoundaryManager::unregister", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        unregisterHandle(handle);
        return 0;
    });
}

int32_t BoundaryManager::getElementDefinition(const ACE_CString& elementName, Ref<IBoundaryElement>& element) {
    return guarded(boundaryManagerLogger(), "BoundaryManager::getElementDefinition", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        // Searches without creating, unlike elementOf, so asking for an unknown name adds no
        // element. A name known only from a registration is found, even if it is not yet defined.
        auto found = elements_.find(elementName);
        if (found == elements_.end())
            vor::throwError(boundary_error::NO_SUCH_ELEMENT, "", VOR_LOCATION, vor::ArgList{elementName});
        element = found->second.get();
        return 0;
    });
}

int32_t BoundaryManager::forceHalt() {
    return guarded(boundaryManagerLogger(), "BoundaryManager::forceHalt", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        halted_ = true;
        // The reserve is given back before any handler runs, so the memory is free by the time the
        // handlers hear of the halt.
        freeReserve();
        // Inactive elements are left out: without boundaries their level cannot be worked out and
        // the call would throw. An element already halted tells only the handlers that refused its
        // last level.
        for (auto& entry : elements_)
            if (entry.second->isActive()) entry.second->halt();
        return 0;
    });
}

int32_t BoundaryManager::forceResume() {
    return guarded(boundaryManagerLogger(), "BoundaryManager::forceResume", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_MANAGER_LOCK);
        if (!halted_)
            vor::throwError(boundary_error::NOT_HALTED, "", VOR_LOCATION,
                            vor::ArgList{"BoundaryManager::forceResume", "The BoundaryManager is currently not halted"});
        // The reserve comes first: if it cannot be had, halted_ stays set, no element is resumed
        // and the call can be made again.
        if (!takeReserve())
            vor::throwError(boundary_error::RESERVE_ALLOCATION_FAILED, "", VOR_LOCATION,
                            vor::ArgList{boundary_support::decimalText(reserveSize_)});
        halted_ = false;
        // Each active element drops to its min, and its handlers hear the new level if that is a
        // change. Later ticks then bring in real values again.
        for (auto& entry : elements_)
            if (entry.second->isActive()) entry.second->resume();
        return 0;
    });
}

}  // namespace boundaryManager
