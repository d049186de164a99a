#ifndef SERVERS_TEP_DAEMON_SERVICEEVENT_H
#define SERVERS_TEP_DAEMON_SERVICEEVENT_H

#include <cstdint>

namespace tep {

// What a one-shot timer of the timer registry (EventHandler) calls when it
// expires, on the reactor thread.
class ServiceEvent {
public:
    virtual ~ServiceEvent() = default;
    virtual void timerHandler(int32_t timerId) = 0;
};

}  // namespace tep

#endif
