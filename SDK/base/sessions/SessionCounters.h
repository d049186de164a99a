#ifndef SDK_BASE_SESSIONCOUNTERS_H
#define SDK_BASE_SESSIONCOUNTERS_H

#include <atomic>
#include <cstdint>

namespace kelo {

// A session's five task counts; each change returns the new value. Each
// count is changed and read alone, never with another, so each is an atomic
// of its own rather than a lock's.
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
    std::atomic<int32_t> tasksReceived_{0};
    std::atomic<int32_t> tasksConfirmed_{0};
    std::atomic<int32_t> tasksDelivered_{0};
    std::atomic<int32_t> tasksDeliveryFailed_{0};
    std::atomic<int32_t> tasksQueuedForDelivery_{0};
};

}  // namespace kelo

#endif
