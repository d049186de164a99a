#ifndef SERVERS_TEP_DAEMON_CONTROLDEFAULTS_H
#define SERVERS_TEP_DAEMON_CONTROLDEFAULTS_H

#include "servers/tep/daemon/settings/ActionsPair.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

// What the error-handling configuration of a service answers where nothing
// is configured, shared by its setters and its lookups, and its logger.
namespace tep {

inline VOR_LOGGER_REF(servicePropertyLogger, "tep.backend.ServiceProperty")

// createService to sessionLeave: the methods whose control codes matter most.
inline bool isSessionMethod(ServiceMethod method) {
    return method == METHOD_CREATE_SERVICE || method == METHOD_SESSION_ENTER || method == METHOD_INVOKE ||
           method == METHOD_SESSION_LEAVE;
}

// The methods that run the session's work.
inline bool carriesWorkload(ServiceMethod method) {
    return method == METHOD_SESSION_ENTER || method == METHOD_INVOKE;
}

// The debug lookups treat an update of the session's data as its entry.
inline ServiceMethod debugMethod(ServiceMethod method) {
    return method == METHOD_SESSION_UPDATE ? METHOD_SESSION_ENTER : method;
}

inline SiAction defaultTimeoutOrExitActionOnSI(ServiceMethod method) {
    switch (method) {
    case METHOD_REGISTER:
    case METHOD_CREATE_SERVICE:
    case METHOD_SESSION_ENTER:
        return SI_BLOCK_HOST;
    case METHOD_INVOKE:
    case METHOD_SESSION_LEAVE:
        return SI_RESTART_SERVICE;
    default:
        return SI_ACTION_UNKNOWN;
    }
}

inline WorkloadAction defaultTimeoutOrExitActionOnWorkload(ServiceMethod method) {
    return carriesWorkload(method) ? WORKLOAD_RETRY : WORKLOAD_UNKNOWN;
}

inline DebugAction defaultTimeoutOrExitDebugAction(ServiceMethod method) {
    const bool known =
        method == METHOD_REGISTER || (method >= METHOD_CREATE_SERVICE && method <= METHOD_DESTROY_SERVICE);
    return known ? DEBUG_ACTION_WRITE_REPLAY_FILES : DEBUG_ACTION_NOT_SET;
}

inline WorkloadAction defaultReturnActionOnWorkload(ServiceMethod method) {
    return carriesWorkload(method) ? WORKLOAD_SUCCEED : WORKLOAD_UNKNOWN;
}

inline WorkloadAction defaultExceptionActionOnWorkload(ServiceMethod method, ExceptionType type) {
    if (!carriesWorkload(method)) return WORKLOAD_UNKNOWN;
    if (type == FAILURE_FATAL) return WORKLOAD_FAIL;
    return type == FAILURE_FAILURE ? WORKLOAD_RETRY : WORKLOAD_UNKNOWN;
}

}  // namespace tep

#endif
