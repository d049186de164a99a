#ifndef SERVERS_LUM_LUMORKSTATESHUTTINGDOWN_H
#define SERVERS_LUM_LUMORKSTATESHUTTINGDOWN_H

#include "LumOrkState.h"

// The application was disabled, shut down or unregistered and the handle
// waits for its session manager to disconnect. Timer: the handle's shutdown
// time-out, at least 1 second, at whose end the container is stopped.
class OrkStateShuttingDown : public OrkState {
public:
    static OrkStateShuttingDown* instance();

    int32_t realloc(Ork& ork, bool keepRunning) override;
    // The handle's shutdown time-out; an override below 1 (after a reclaim
    // with no grace period) gives 1 second, so the manager is stopped rather
    // than waited for without end.
    int32_t getTimeout(Ork& ork) override;
    // Stops the container, then waits on (no further timer).
    int32_t timeOut(Ork& ork) override;
    // Holds the client and marks workloadPending, so a new manager starts
    // once the old one has gone.
    int32_t request(Ork& ork, Ref<ISdkConnectionContext> context) override;
    // The manager's link went: Resource Allocated, then a new slot when
    // workloadPending is set, else the slot goes back.
    int32_t restart(Ork& ork, bool releaseFirst) override;
    // Logs that the handle waits for the manager to disconnect.
    int32_t release(Ork& ork) override;
    // The manager refused to go: Running again, with the consumer and the
    // application's flags taken back, and the clients held meanwhile get its
    // URL; unless the slot was reclaimed (the reclaim's shut-down stands).
    int32_t shutdownRefused(Ork& ork) override;
    int32_t unregister(Ork& ork) override;
    Ref<IOrkConnection> getOrkConnection(Ork& ork) override;
    const char* getName() const override { return "Shutting down"; }
};

#endif
