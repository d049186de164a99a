#ifndef SERVERS_LUM_LUMORKSTATERESOURCENOTREQUESTED_H
#define SERVERS_LUM_LUMORKSTATERESOURCENOTREQUESTED_H

#include "LumOrkState.h"

// The consumer is registered and no slot is asked for. Its timer: the
// start-up time-out when the manager is to be started without a client
// (preStart or workloadPending), else the shut-down time-out when the
// consumer is no longer wanted, else none.
class OrkStateResourceNotRequested : public OrkState {
public:
    static OrkStateResourceNotRequested* instance();

    int32_t getTimeout(Ork& ork) override;
    // Asks for a slot again (preStart or workloadPending), else release.
    int32_t timeOut(Ork& ork) override;
    // Holds the client and asks for a slot: Resource Requested. A failed
    // request enters this state again and answers every waiting client with
    // the error.
    int32_t request(Ork& ork, Ref<ISdkConnectionContext> context) override;
    // Unregisters the consumer when it is not wanted: Consumer Not Registered.
    int32_t release(Ork& ork) override;
    // consumerWanted; no orchestration call.
    int32_t registerConsumer(Ork& ork) override;
    const char* getName() const override { return "Resource Not Requested"; }
};

#endif
