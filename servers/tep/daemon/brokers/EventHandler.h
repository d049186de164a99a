#ifndef SERVERS_TEP_DAEMON_EVENTHANDLER_H
#define SERVERS_TEP_DAEMON_EVENTHANDLER_H

#include "servers/tep/daemon/brokers/ServiceEvent.h"

#include <ace/Event_Handler.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <cstddef>
#include <cstdint>
#include <map>

// The timer registry: one-shot timers on the reactor it is bound to (the
// process reactor, driven by the main thread). Any thread may start and
// cancel timers; expiries run on the reactor thread.
//
// Timer ids are the registry's own, counted up and never reused, so a late
// cancel can never reach another caller's newer timer. A timer's handler
// lives until both the reactor and the registry are done with it: a cancel
// that finds the timer already being dispatched leaves it to its expiry.
namespace tep {

class EventHandler;

// One armed timer: calls its target (may be null) on expiry, then removes
// its own registry entry.
class TimerHandler : public ACE_Event_Handler {
public:
    TimerHandler(ServiceEvent* target, EventHandler* registry);

    void setTimerId(int32_t timerId) { timerId_ = timerId; }
    int32_t getTimerId() const { return timerId_; }
    int handle_timeout(const ACE_Time_Value& currentTime, const void* argument) override;

private:
    ServiceEvent* target_;
    EventHandler* registry_;
    int32_t timerId_ = -1;
};

class EventHandler : public ACE_Event_Handler {
public:
    EventHandler() = default;
    ~EventHandler() override;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // The timer id (0 or more), or -1 (errno ENOMEM when no handler could be
    // made; also when no reactor is bound or the reactor refuses).
    int32_t startTimer(uint32_t milliseconds, ServiceEvent* target);
    // 1 when the timer was taken off the reactor's queue, 0 when there is no
    // such timer any more (expired, being dispatched, or cancelled), -1 when
    // the registry's lock cannot be taken.
    int cancelTimer(int32_t timerId);
    // Forgets the timer; 0.
    int deleteTimerEntry(int32_t timerId);
    // The number of timers started and neither expired nor cancelled.
    size_t pendingTimers() const;

private:
    mutable ACE_Recursive_Thread_Mutex lock_;
    std::map<int32_t, TimerHandler*> timers_;
    int32_t lastId_ = -1;
};

}  // namespace tep

#endif
