#include "SDK/base/sessions/SessionCounters.h"

#include "SDK/base/core/NamedLock.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/sessions/SessionLogger.h"

namespace kelo {

namespace {
const char COUNTERS_LOCK[] = "CountersLock";
}  // namespace

#define COUNTERS_GUARD NamedLock held(lock_, COUNTERS_LOCK, sessionLogger(), BaseSession::SOURCE_NAME, __LINE__)

int32_t SessionCounters::tasksReceived() {
    COUNTERS_GUARD;
    return tasksReceived_;
}

int32_t SessionCounters::incrementTasksReceived() {
    COUNTERS_GUARD;
    return ++tasksReceived_;
}

int32_t SessionCounters::decrementTasksReceived() {
    COUNTERS_GUARD;
    return --tasksReceived_;
}

int32_t SessionCounters::tasksConfirmed() {
    COUNTERS_GUARD;
    return tasksConfirmed_;
}

int32_t SessionCounters::incrementTasksConfirmed() {
    COUNTERS_GUARD;
    return ++tasksConfirmed_;
}

int32_t SessionCounters::tasksDelivered() {
    COUNTERS_GUARD;
    return tasksDelivered_;
}

int32_t SessionCounters::incrementTasksDelivered() {
    COUNTERS_GUARD;
    return ++tasksDelivered_;
}

int32_t SessionCounters::tasksDeliveryFailed() {
    COUNTERS_GUARD;
    return tasksDeliveryFailed_;
}

int32_t SessionCounters::incrementTasksDeliveryFailed() {
    COUNTERS_GUARD;
    return ++tasksDeliveryFailed_;
}

int32_t SessionCounters::tasksQueuedForDelivery() {
    COUNTERS_GUARD;
    return tasksQueuedForDelivery_;
}

int32_t SessionCounters::incrementTasksQueuedForDelivery() {
    COUNTERS_GUARD;
    return ++tasksQueuedForDelivery_;
}

}  // namespace kelo
