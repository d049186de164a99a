#ifndef SERVERS_LUM_LUMORKSTATECREATINGAPP_H
#define SERVERS_LUM_LUMORKSTATECREATINGAPP_H

#include "LumOrkStateRunning.h"

// The session manager registered and has not accepted its profile yet:
// clients wait, and its link is not exposed. Otherwise as Running. Timer:
// the start-up time-out, at whose end the manager is restarted on the same
// slot.
class OrkStateCreatingApp : public OrkStateRunning {
public:
    static OrkStateCreatingApp* instance();

    // Running, then every waiting client gets the manager's URL.
    int32_t profileAccepted(Ork& ork) override;
    int32_t getTimeout(Ork& ork) override;
    int32_t timeOut(Ork& ork) override;
    // The client waits (the default).
    int32_t request(Ork& ork, Ref<ISdkConnectionContext> context) override;
    // Null.
    Ref<IOrkConnection> getOrkConnection(Ork& ork) override;
    const char* getName() const override { return "Creating Application"; }
};

#endif
