#ifndef SERVERS_LUM_LUMORKSTATESTARTING_H
#define SERVERS_LUM_LUMORKSTATESTARTING_H

#include "LumOrkState.h"

// The session manager is started and has not registered yet. Timer: the
// start-up time-out, at whose end the container is stopped, the slot goes
// back and a new one is asked for (the default realloc).
class OrkStateStarting : public OrkState {
public:
    static OrkStateStarting* instance();

    int32_t getTimeout(Ork& ork) override;
    int32_t timeOut(Ork& ork) override;
    // The manager registered: its link replaces the handle's, then Creating
    // Application. Without a leased slot 0x880062AD, the state unchanged and
    // the new link kept.
    int32_t run(Ork& ork, IOrkRegisterServer* server, const ACE_CString& url, int32_t version,
                const VorStringVector& attributes) override;
    // The manager went before it registered: a new slot, as the default realloc.
    int32_t restart(Ork& ork, bool releaseFirst) override;
    // Stops the container: Resource Allocated, then its release.
    int32_t release(Ork& ork) override;
    const char* getName() const override { return "Starting"; }
};

#endif
