#ifndef SERVERS_LUM_LUMORKSTATERESOURCEREQUESTED_H
#define SERVERS_LUM_LUMORKSTATERESOURCEREQUESTED_H

#include "LumOrkState.h"

// A slot is asked for and not yet granted. Timer: the start-up time-out,
// at whose end the slot is given up (release).
class OrkStateResourceRequested : public OrkState {
public:
    static OrkStateResourceRequested* instance();

    int32_t getTimeout(Ork& ork) override;
    int32_t timeOut(Ork& ork) override;
    // The grant becomes the leased slot: Resource Allocated (a null grant
    // changes nothing).
    int32_t allocate(Ork& ork, Ref<IXrmRes> resource) override;
    // Forgets the slot: Resource Not Requested, then its release. A request
    // still outstanding is not cancelled; its grant, when it comes, meets the
    // default allocate and goes back.
    int32_t release(Ork& ork) override;
    const char* getName() const override { return "Resource Requested"; }
};

#endif
