#ifndef SERVERS_TEP_DAEMON_CONTROLSTATE_H
#define SERVERS_TEP_DAEMON_CONTROLSTATE_H

#include <atomic>
#include <cstdint>

// A broker's state of KillTask and SuspendTask handling. The messaging
// thread, the broker thread and the reactor thread race for the same
// transitions; setStateIfState gives each race exactly one winner. One
// atomic word, no lock: every task reads it a few times.
namespace tep {

class ControlState {
public:
    enum State : int32_t {
        Closed = 0,            // DeallocateService is queued; the broker is closing
        Idle = 1,              // no KillTask or SuspendTask in progress
        KillRequested = 2,     // a KillTask was accepted and its timer armed
        KillRunning = 3,       // the KillTask is executing, or its timer expired
        SuspendRequested = 4,  // a SuspendTask was accepted and its timer armed
        SuspendRunning = 5,    // the SuspendTask is executing, or its timer expired
    };

    ControlState() = default;
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    // 0.
    int32_t setTaskState(int32_t state);
    // 0 when the state was `expected` and is now `next`; -1 when it was
    // another state (nothing changed).
    int32_t setStateIfState(int32_t expected, int32_t next);
    int32_t getTaskState() const;

private:
    std::atomic<int32_t> state_{Idle};
};

}  // namespace tep

#endif
