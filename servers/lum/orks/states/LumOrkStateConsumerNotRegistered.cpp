/*
 * Takes a handle through its first step, from an unregistered consumer to a request for a slot. A
 * request queues its client, registers the consumer, which switches the state, and then calls the
 * handle again so that the new state goes on.
 */
#include "LumOrkStateConsumerNotRegistered.h"

#include "LumOrk.h"
#include "LumOrkStateResourceNotRequested.h"
#include "LumRudConnector.h"
#include "VorException.h"

#include <ace/Singleton.h>
#include <ace/Thread_Mutex.h>

OrkStateConsumerNotRegistered* OrkStateConsumerNotRegistered::instance() {
    return ACE_Singleton<OrkStateConsumerNotRegistered, ACE_Thread_Mutex>::instance();
}

int32_t OrkStateConsumerNotRegistered::registerConsumer(Ork& ork) {
    return VOR_GUARDED([&]() -> int32_t {
        RudConnector::registerConsumer(ork.getApplication(), false);
        // Follows the registration, so a failure there leaves both the flag and the state
        // untouched.
        ork.setConsumerWanted(true);
        ork.changeState(OrkStateResourceNotRequested::instance());
        return 0;
    });
}

int32_t OrkStateConsumerNotRegistered::request(Ork& ork, Ref<ISdkConnectionContext> context) {
    return VOR_GUARDED([&]() -> int32_t {
        lumstate::check(OrkState::request(ork, context));
        lumstate::check(OrkStateConsumerNotRegistered::registerConsumer(ork));
        // The state now current asks for the slot.
        lumstate::check(ork.request(Ref<ISdkConnectionContext>()));
        return 0;
    });
}
