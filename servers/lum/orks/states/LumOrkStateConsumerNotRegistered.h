#ifndef SERVERS_LUM_LUMORKSTATECONSUMERNOTREGISTERED_H
#define SERVERS_LUM_LUMORKSTATECONSUMERNOTREGISTERED_H

#include "LumOrkState.h"

// A new handle: the application's consumer is not registered with the
// orchestration layer. No timer.
class OrkStateConsumerNotRegistered : public OrkState {
public:
    static OrkStateConsumerNotRegistered* instance();

    // Registers the consumer (one attempt); consumerWanted; Resource Not
    // Requested. A failure leaves the state as it is.
    int32_t registerConsumer(Ork& ork) override;
    // Holds the client, registers the consumer and asks for a slot.
    int32_t request(Ork& ork, Ref<ISdkConnectionContext> context) override;
    const char* getName() const override { return "Consumer Not Registered"; }
};

#endif
