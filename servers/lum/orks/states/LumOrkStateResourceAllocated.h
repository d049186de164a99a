#ifndef SERVERS_LUM_LUMORKSTATERESOURCEALLOCATED_H
#define SERVERS_LUM_LUMORKSTATERESOURCEALLOCATED_H

#include "LumOrkState.h"
#include "VorErrorInfo.h"

// A slot is leased and the session manager is not started on it yet.
// Timer: the start-up time-out, at whose end the slot goes back (release).
class OrkStateResourceAllocated : public OrkState {
public:
    static OrkStateResourceAllocated* instance();

    int32_t getTimeout(Ork& ork) override;
    int32_t timeOut(Ork& ork) override;
    // Starts the session manager in a container on the slot, with the
    // command line
    //   "<startCmd>" -i <ork id> -u <registration URL> -a <application>
    // and the environment of the profile's entry for the slot's OS type:
    // Starting. A failure goes to answerProvisionFailure and is the result.
    int32_t provision(Ork& ork) override;
    // Gives the slot back: Resource Not Requested, then its release.
    int32_t release(Ork& ork) override;
    const char* getName() const override { return "Resource Allocated"; }

    // What a failed start does: every waiting client gets the error; a
    // profile without an entry for the slot's OS type (25018) raises event
    // 75040 (application, host, OS type); then the current state's release.
    static void answerProvisionFailure(Ork& ork, const IVorErrorInfo& error);
};

#endif
