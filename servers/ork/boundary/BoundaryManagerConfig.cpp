// The manager's configuration side and its memory reserve.
#include "servers/ork/boundary/BoundaryManager.h"

#include "servers/ork/boundary/BoundaryErrors.h"
#include "servers/ork/boundary/BoundarySupport.h"
#include "base/VorLogger.h"

#include <cstdlib>

namespace boundaryManager {

using boundary_support::guarded;
using boundary_support::LockHold;
using boundary_support::Trace;

namespace {

const char* const BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK = "BoundaryManager.bmLock";
const long DEFAULT_INTERVAL = 3;

VOR_LOGGER_REF(boundaryManagerConfigLogger, "kelo.common.BoundaryManager")

[[noreturn]] void reserveFailed(const ACE_CString& size) {
    vor::throwError(boundary_error::RESERVE_ALLOCATION_FAILED, "", VOR_LOCATION, vor::ArgList{size});
}

}  // namespace

int32_t BoundaryManager::addElementDefinition(const BoundaryElementDefinition& definition) {
    return guarded(boundaryManagerConfigLogger(), "BoundaryManager::addElementDefinition", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK);
        elementOf(definition.elementName)->define(definition);
        return 0;
    });
}

int32_t BoundaryManager::addBoundaryDefinition(const BoundaryDefinition& definition) {
    return guarded(boundaryManagerConfigLogger(), "BoundaryManager::addBoundaryDefinition", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK);
        auto found = elements_.find(definition.elementName);
        if (found == elements_.end())
            vor::throwError(boundary_error::NO_SUCH_ELEMENT, "", VOR_LOCATION, vor::ArgList{definition.elementName});
        found->second->define(definition);
        return 0;
    });
}

int32_t BoundaryManager::addConfigValue(const ACE_CString& name, const ACE_CString& value) {
    return guarded(boundaryManagerConfigLogger(), "BoundaryManager::addConfigValue", [&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK);
        if (name == "dataCollectionInterval") {
            const long seconds = std::strtol(value.c_str(), nullptr, 10);
            collectionInterval_ = seconds < 1 ? DEFAULT_INTERVAL : seconds;
            registerForDataCollection();
        } else if (name == "memoryReserveInKilobytes") {
            // The number is a byte count, whatever the name says.
            const long long bytes = std::strtoll(value.c_str(), nullptr, 10);
            if (bytes < 0) reserveFailed(value);
            const size_t size = static_cast<size_t>(bytes);
            void* block = size > 0 ? std::malloc(size) : nullptr;
            if (size > 0 && !block) reserveFailed(boundary_support::decimalText(size));
            freeReserve();
            reserveBlock_ = block;
            reserveBlockSize_ = block ? size : 0;
            reserveSize_ = size;
        } else if (name == "disableDataCollection") {
            if (value == "true")
                unregisterForCollection();
            else
                registerForDataCollection();
        } else {
            vor::throwError(boundary_error::CONFIG_NAME_UNKNOWN, "", VOR_LOCATION, vor::ArgList{name});
        }
        return 0;
    });
}

int32_t BoundaryManager::reset() {
    return guarded(boundaryManagerConfigLogger(), "BoundaryManager::reset", [&]() -> int32_t {
        checkInitialised();
        vor::throwError(boundary_error::NOT_SUPPORTED, "", VOR_LOCATION, vor::ArgList{"BoundaryManager::reset()"});
    });
}

bool BoundaryManager::takeReserve() {
    if (reserveBlock_ || reserveSize_ == 0) return true;
    // Never written or read: the block only holds its pages' place.
    reserveBlock_ = std::malloc(reserveSize_);
    reserveBlockSize_ = reserveBlock_ ? reserveSize_ : 0;
    return reserveBlock_ != nullptr;
}

void BoundaryManager::freeReserve() {
    std::free(reserveBlock_);
    reserveBlock_ = nullptr;
    reserveBlockSize_ = 0;
}

void BoundaryManager::releaseReservedMemory() {
    Trace trace(boundaryManagerConfigLogger(), "BoundaryManager::releaseReservedMemory");
    checkInitialised();
    LockHold hold(lock_, BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK);
    freeReserve();
}

void BoundaryManager::acquireReservedMemory() {
    Trace trace(boundaryManagerConfigLogger(), "BoundaryManager::acquireReservedMemory");
    checkInitialised();
    LockHold hold(lock_, BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK);
    if (!takeReserve()) reserveFailed(boundary_support::decimalText(reserveSize_));
}

size_t BoundaryManager::reservedBlockSize() {
    LockHold hold(lock_, BOUNDARY_MANAGER_CONFIG_MANAGER_LOCK);
    return reserveBlockSize_;
}

}  // namespace boundaryManager
