#ifndef SDK_BASE_SESSIONCOUNTERS_H
#define SDK_BASE_SESSIONCOUNTERS_H

#include <cstdint>
#include <mutex>

namespace kelo {

// A session's five task counts under their own lock (CountersLock), the
// last the session takes; each change returns the new value.
class SessionCounters {
public:
    SessionCounters() = default;
    SessionCounters(const SessionCounters&) = delete;
    SessionCounters& operator=(const SessionCounters&) = delete;

    int32_t tasksReceived();
    int32_t incrementTasksReceived();
    int32_t decrementTasksReceived();
    int32_t tasksConfirmed();
    int32_t incrementTasksConfirmed();
    int32_t tasksDelivered();
    int32_t incrementTasksDelivered();
    int32_t tasksDeliveryFailed();
    int32_t incrementTasksDeliveryFailed();
    int32_t tasksQueuedForDelivery();
    int32_t incrementTasksQueuedForDelivery();

private:
    std::recursive_mutex lock_;
    int32_t tasksReceived_ = 0;
    int32_t tasksConfirmed_ = 0;
    int32_t tasksDelivered_ = 0;
    int32_t tasksDeliveryFailed_ = 0;
    int32_t tasksQueuedForDelivery_ = 0;
};

}  // namespace kelo

#endif
