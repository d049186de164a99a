#ifndef SERVERS_TEP_DAEMON_SIERROREVENTS_H
#define SERVERS_TEP_DAEMON_SIERROREVENTS_H

#include "servers/tep/daemon/settings/ActionsPair.h"
#include "base/VorErrorInfo.h"

#include <sys/types.h>

#include <cstdint>

// The system events that tell operators how a call into a service process
// ended. Every one starts with the same six arguments (application, action
// on the instance, process id, service, method, host); the outcome and the
// method add the rest.
namespace tep {

class ServiceProperty;

// A service could not be started: application, service, host, and where its
// standard output and error went (" Its standard output and error are in <log>." or "").
constexpr int32_t EVENT_SERVICE_NOT_STARTED = 75008;
// A service could not be deployed: application, service, host, the error's text.
constexpr int32_t EVENT_SERVICE_NOT_DEPLOYED = 75037;

enum class SiOutcome { Timeout, Failure, Fatal, Return, Exit };

struct SiEventFacts {
    SiAction onSI = SI_ACTION_UNKNOWN;
    WorkloadAction onWorkload = WORKLOAD_UNKNOWN;
    pid_t processId = 0;
    // Time-out: the method's time-out in seconds; Failure, Fatal, Return:
    // the control code; Exit: not used.
    int32_t number = 0;
    uint32_t sessionId = 0;
    uint32_t taskId = 0;
};

// The event of the outcome for the method, 0 when the method has none.
int32_t siEventCode(SiOutcome outcome, ServiceMethod method);

// Raises the outcome's event for the method (nothing when it has none);
// failures stay inside the event notification. The event's code or 0.
int32_t raiseSiEvent(SiOutcome outcome, ServiceMethod method, const ServiceProperty& property,
                     const SiEventFacts& facts);

// Raises an event with its catalogue message filled from the arguments.
void raiseCatalogueEvent(int32_t code, const vor::ArgList& arguments);

}  // namespace tep

#endif
