#ifndef SERVERS_TEP_DAEMON_ACTIONSPAIR_H
#define SERVERS_TEP_DAEMON_ACTIONSPAIR_H

#include "servers/tep/daemon/settings/ControlCodes.h"
#include "messaging/wire/FailureHandling.h"

#include <ace/SString.h>

#include <cstdint>

// The values of a service's error-handling configuration. The enumerations
// and their text forms are the messaging layer's shared ones.
namespace tep {

typedef ::ServiceMethod ServiceMethod;
typedef ::ActionOnSI SiAction;
typedef ::ActionOnWorkload WorkloadAction;
typedef ::FailureType ExceptionType;
typedef ::DebugAction DebugAction;
typedef ::DebugSetting DebugSetting;

// Register while an instance is reallocated; it has a time-out only, and no text.
constexpr ServiceMethod METHOD_REREGISTER = static_cast<ServiceMethod>(2);

// What one control event configures; (0, 0, 1) is "nothing configured".
class ActionsPair {
public:
    ActionsPair() = default;
    ActionsPair(SiAction onSI, WorkloadAction onWorkload, DebugAction debug)
        : actionOnSI(onSI), actionOnWorkload(onWorkload), debugAction(debug) {}
    virtual ~ActionsPair() = default;
    ActionsPair(const ActionsPair&) = default;
    ActionsPair& operator=(const ActionsPair&) = default;

    SiAction actionOnSI = SI_ACTION_UNKNOWN;
    WorkloadAction actionOnWorkload = WORKLOAD_UNKNOWN;
    DebugAction debugAction = DEBUG_ACTION_NOT_SET;
};

// A time-out of one method; a duration of 0 seconds means none is configured.
struct TimeoutEntry {
    ActionsPair actions;
    int32_t duration = 0;
};

// The actions for the control codes a list names.
struct ControlCodeEntry {
    ActionsPair actions;
    ControlCodeSet codes;
};

}  // namespace tep

#endif
