#include "SDK/base/sessions/SessionCounters.h"

namespace kelo {

int32_t SessionCounters::tasksReceived() { return tasksReceived_; }
int32_t SessionCounters::incrementTasksReceived() { return ++tasksReceived_; }
int32_t SessionCounters::decrementTasksReceived() { return --tasksReceived_; }
int32_t SessionCounters::tasksConfirmed() { return tasksConfirmed_; }
int32_t SessionCounters::incrementTasksConfirmed() { return ++tasksConfirmed_; }
int32_t SessionCounters::tasksDelivered() { return tasksDelivered_; }
int32_t SessionCounters::incrementTasksDelivered() { return ++tasksDelivered_; }
int32_t SessionCounters::tasksDeliveryFailed() { return tasksDeliveryFailed_; }
int32_t SessionCounters::incrementTasksDeliveryFailed() { return ++tasksDeliveryFailed_; }
int32_t SessionCounters::tasksQueuedForDelivery() { return tasksQueuedForDelivery_; }
int32_t SessionCounters::incrementTasksQueuedForDelivery() { return ++tasksQueuedForDelivery_; }

}  // namespace kelo
