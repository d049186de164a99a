// The periodic collection: the timer registration and the tick.
#include "servers/ork/boundary/BoundaryManager.h"

#include "servers/ork/boundary/BoundaryErrors.h"
#include "servers/ork/boundary/BoundarySupport.h"
#include "common/sync/PeriodicManager.h"
#include "base/VorLogger.h"

namespace boundaryManager {

using boundary_support::LockHold;
using boundary_support::messageText;
using boundary_support::Trace;

namespace {

// Feeds the elements with measured values at a fixed interval. registerForDataCollection puts
// scheduleDataCollection on the periodic collector, which startup must have created first. Each
// tick takes the manager's lock and runs collect, which asks the provider of each active element
// for a value, stores it and lets the element tell its handlers.
VOR_LOGGER_REF(boundaryCollectionLogger, "kelo.common.BoundaryManager")

}  // namespace

void BoundaryManager::registerForDataCollection() {
    // A timerId_ of 0 or more means a timer is registered and -1 means none, so a second call
    // changes nothing.
    if (!started_ || timerId_ >= 0 || !collector_) return;
    // A zero first delay means one interval: the first tick comes one interval from now.
    timerId_ = collector_->registerMethod(makeThreadInfo(this, &BoundaryManager::scheduleDataCollection),
                                          ACE_Time_Value(collectionInterval_), ACE_Time_Value::zero);
}

void BoundaryManager::unregisterForCollection() {
    if (timerId_ >= 0 && collector_) collector_->unregisterMethod(timerId_);
    timerId_ = -1;
}

void BoundaryManager::scheduleDataCollection() {
    Trace trace(boundaryCollectionLogger(), "BoundaryManager::scheduleDataCollection");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        checkInitialised();
        LockHold hold(lock_, "BoundaryManager.bmLock");
        collect();
        return 0;
    });
    // The timer keeps running whatever failed.
    if (result < 0) vor::logLastError(boundaryCollectionLogger(), log4cxx::Level::getWarn());
    // Cleared after a good tick too, as a provider may have left an error on this thread.
    vor::setLastError(nullptr);
}

void BoundaryManager::collect() {
    for (auto& entry : elements_) {
        BoundaryElement& element = *entry.second;
        if (!element.isActive()) continue;
        // Null once the provider has unregistered; the element is then still evaluated on its old
        // samples.
        Ref<IBoundaryDataProvider> provider = element.getDataProvider();
        if (provider) {
            double value = 0;
            // Below 0 is a failure, 0 means value was filled in, and above 0 stores nothing and
            // logs nothing.
            const int32_t collected = provider->collectData(&element, &value);
            if (collected < 0) {
                LOG4CXX_WARN(boundaryCollectionLogger(),
                             messageText(boundary_error::MSG_PROVIDER_FAILED, vor::ArgList{entry.first}).c_str());
            } else if (collected == 0) {
                // newValue throws for a value outside min..max; the guard here keeps one bad value
                // from ending the pass for the elements after it.
                const int32_t added = VOR_GUARDED([&]() -> int32_t {
                    element.newValue(value);
                    return 0;
                });
                if (added < 0) {
                    vor::logLastError(boundaryCollectionLogger(), log4cxx::Level::getWarn());
                    vor::setLastError(nullptr);
                } else {
                    LOG4CXX_DEBUG(boundaryCollectionLogger(), "BoundaryManager::scheduleDataCollection -> New value collected for ["
                                                << entry.first.c_str() << "] : " << value);
                }
            }
        }
        // With or without a new value.
        element.triggerEvent();
    }
}

}  // namespace boundaryManager
