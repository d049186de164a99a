#ifndef SERVERS_LUM_LUMORKSTATERUNNING_H
#define SERVERS_LUM_LUMORKSTATERUNNING_H

#include "LumOrkState.h"

// The session manager runs and has accepted its profile: clients are
// answered at once with its URL. No timer.
class OrkStateRunning : public OrkState {
public:
    static OrkStateRunning* instance();

    // With the manager's link: forwarded, the request goes to the manager,
    // then Ork::unregisterConsumer (Shutting down). Without one nothing.
    int32_t shutdownApp(Ork& ork, const ACE_CString& requesterId, const ACE_CString& appName,
                        bool& forwarded) override;
    int32_t disableApp(Ork& ork, const ACE_CString& requesterId, const ACE_CString& appName,
                       bool& forwarded) override;
    // After a reclaim: not keepRunning shuts the application down; keepRunning
    // pings the manager (Pinging), or restarts it on a new slot when no link
    // is exposed.
    int32_t realloc(Ork& ork, bool keepRunning) override;
    // Answers the client at once with the manager's URL; nothing is held.
    int32_t request(Ork& ork, Ref<ISdkConnectionContext> context) override;
    // The manager was lost: events 75003 (when its link is known) and 75001,
    // the container stopped, workloadPending, Resource Allocated; then a new
    // manager on the same slot, or with releaseFirst on a new one.
    int32_t restart(Ork& ork, bool releaseFirst) override;
    // Shutting down.
    int32_t release(Ork& ork) override;
    int32_t unregister(Ork& ork) override;
    Ref<IOrkConnection> getOrkConnection(Ork& ork) override;
    const char* getName() const override { return "Running"; }
};

#endif
