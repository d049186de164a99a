/*
 * Defined out of line because the header only forward-declares ServiceBroker.
 */
#include "ServiceState.h"

#include "ServiceBroker.h"

namespace tep {

void ServiceState::changeState(ServiceBroker* broker, ServiceState* next) {
    broker->setServiceState(next);
}

}  // namespace tep
