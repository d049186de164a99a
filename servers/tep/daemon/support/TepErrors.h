#ifndef SERVERS_TEP_DAEMON_TEPERRORS_H
#define SERVERS_TEP_DAEMON_TEPERRORS_H

#include <cstdint>

// The instance manager's error codes (component 10) and the catalogue ids it
// logs by id.
namespace tep {

constexpr int32_t SERVICE_DEFINITION_MISSING = static_cast<int32_t>(0x8a009c51u);  // 40017
constexpr int32_t SERVICE_DEFINITION_INVALID = static_cast<int32_t>(0x8a009c7du);  // 40061: parser message
// 40070: kind, method, actionOnSI, codes
constexpr int32_t CONTROL_CODES_INVALID = static_cast<int32_t>(0x8A009C86u);
// 40073: kind, method and two texts that depend on the kind
constexpr int32_t CONTROL_SETTING_INVALID = static_cast<int32_t>(0x8A009C89u);
// 40109: customizedDebugAction, service, kind, method, codes
constexpr int32_t DEBUG_ACTION_INVALID = static_cast<int32_t>(0x8A009CADu);
constexpr int32_t DEBUG_SETTING_INVALID = static_cast<int32_t>(0x8A009CAEu);  // 40110: debugSetting, service

// The ITepSession server's answers. Requests of a session carry its id as
// signed decimal text.
constexpr int32_t UNBIND_NOT_QUEUED = static_cast<int32_t>(0x8a009c5bu);        // 40027: session
constexpr int32_t UNBIND_NO_MEMORY = static_cast<int32_t>(0x8a009c5cu);         // 40028: session
constexpr int32_t UNBIND_BAD_REQUEST = static_cast<int32_t>(0x8a009c5du);       // 40029: session
constexpr int32_t BIND_NOT_QUEUED = static_cast<int32_t>(0x8a009c5eu);          // 40030: session
constexpr int32_t BIND_NO_MEMORY = static_cast<int32_t>(0x8a009c5fu);           // 40031: session
constexpr int32_t BIND_BAD_REQUEST = static_cast<int32_t>(0x8a009c60u);         // 40032: session
constexpr int32_t DEALLOCATE_UNSUPPORTED = static_cast<int32_t>(0x8a009c61u);   // 40033
constexpr int32_t DEALLOCATE_BAD_REQUEST = static_cast<int32_t>(0x8a009c63u);   // 40035
constexpr int32_t ALLOCATE_NOT_QUEUED = static_cast<int32_t>(0x8a009c64u);      // 40036
constexpr int32_t ALLOCATE_NOT_BUILT = static_cast<int32_t>(0x8a009c65u);       // 40037
constexpr int32_t ALLOCATE_BAD_REQUEST = static_cast<int32_t>(0x8a009c66u);     // 40038
constexpr int32_t ENQUEUE_NOT_QUEUED = static_cast<int32_t>(0x8a009c67u);       // 40039: session
constexpr int32_t ENQUEUE_NO_MEMORY = static_cast<int32_t>(0x8a009c68u);        // 40040: session
constexpr int32_t ENQUEUE_BAD_REQUEST = static_cast<int32_t>(0x8a009c69u);      // 40041: session
constexpr int32_t KILL_NOT_QUEUED = static_cast<int32_t>(0x8a009c6au);          // 40042: session
constexpr int32_t KILL_NO_MEMORY = static_cast<int32_t>(0x8a009c6bu);           // 40043: session
constexpr int32_t KILL_BAD_REQUEST = static_cast<int32_t>(0x8a009c6cu);         // 40044: session
constexpr int32_t SUSPEND_NOT_QUEUED = static_cast<int32_t>(0x8a009c6du);       // 40045: session
constexpr int32_t SUSPEND_NO_MEMORY = static_cast<int32_t>(0x8a009c6eu);        // 40046: session
constexpr int32_t SUSPEND_BAD_REQUEST = static_cast<int32_t>(0x8a009c6fu);      // 40047: session
constexpr int32_t DEQUEUE_UNSUPPORTED = static_cast<int32_t>(0x8a009c72u);      // 40050: session
constexpr int32_t ENQUEUE_NO_TASKS = static_cast<int32_t>(0x8a009c7au);         // 40058: session
constexpr int32_t ANSWER_NOT_SENT = static_cast<int32_t>(0x8a009c7bu);          // 40059: sender's result
constexpr int32_t UPDATE_NOT_QUEUED = static_cast<int32_t>(0x8a009ca1u);        // 40097: session
constexpr int32_t UPDATE_NO_MEMORY = static_cast<int32_t>(0x8a009ca2u);         // 40098: session
constexpr int32_t UPDATE_BAD_REQUEST = static_cast<int32_t>(0x8a009ca3u);       // 40099: session

// The manager link.
constexpr int32_t LINK_CONNECT_FAILED = static_cast<int32_t>(0x8a009c50u);      // 40016: URL, value
constexpr int32_t TASK_OUTPUT_NOT_SENT = static_cast<int32_t>(0x8a009c5au);     // 40026: task, session, length
constexpr int32_t RESULT_NOT_SENT = static_cast<int32_t>(0x8a009c7eu);          // 40062: sender's result
constexpr int32_t LINK_SERVER_NOT_MADE = static_cast<int32_t>(0x8a009c7fu);     // 40063: URL
constexpr int32_t LINK_SENDER_NOT_MADE = static_cast<int32_t>(0x8a009c80u);     // 40064: URL
constexpr int32_t LINK_PROXY_NOT_MADE = static_cast<int32_t>(0x8a009c81u);      // 40065: URL
constexpr int32_t LINK_NOT_SET_UP = static_cast<int32_t>(0x8a009c82u);          // 40066: URL
constexpr int32_t LINK_SEND_FAILED = static_cast<int32_t>(0x8a009c83u);         // 40067: method, result
constexpr int32_t LINK_RECEIVE_FAILED = static_cast<int32_t>(0x8a009c84u);      // 40068: method, result
constexpr int32_t LINK_CONNECT_TIMED_OUT = static_cast<int32_t>(0x8a009c9eu);   // 40094: URL, seconds
constexpr int32_t LINK_REGISTER_NOT_SENT = static_cast<int32_t>(0x8a009c9fu);   // 40095: URL

// The instance protocol endpoint: its connection to the service process.
constexpr int32_t SI_LISTEN_FAILED = static_cast<int32_t>(0x8a009c41u);       // 40001
constexpr int32_t SI_LISTEN_ADDRESS = static_cast<int32_t>(0x8a009c42u);      // 40002: return code
constexpr int32_t SI_REGISTER_NOT_READ = static_cast<int32_t>(0x8a009c45u);   // 40005: service, system error
// 40006: service, system error (no connection within a second; load request or reply)
constexpr int32_t SI_NOT_CONNECTED = static_cast<int32_t>(0x8a009c46u);
constexpr int32_t SI_CREATE_FAILED = static_cast<int32_t>(0x8a009c47u);       // 40007: service, system error
constexpr int32_t SI_BIND_FAILED = static_cast<int32_t>(0x8a009c48u);         // 40008: session, system error
constexpr int32_t SI_INVOKE_FAILED = static_cast<int32_t>(0x8a009c49u);       // 40009: task, session, system error
constexpr int32_t SI_UNBIND_FAILED = static_cast<int32_t>(0x8a009c4au);       // 40010: session, system error
constexpr int32_t SI_DESTROY_FAILED = static_cast<int32_t>(0x8a009c4bu);      // 40011: service, system error
constexpr int32_t SI_UNLOAD_FAILED = static_cast<int32_t>(0x8a009c4cu);       // 40012: service, system error
constexpr int32_t SI_INTERRUPT_FAILED = static_cast<int32_t>(0x8a009c4du);    // 40013: service, system error
constexpr int32_t SI_DEREGISTER_FAILED = static_cast<int32_t>(0x8a009c4eu);   // 40014: service, system error
constexpr int32_t SI_VERSION_MISMATCH = static_cast<int32_t>(0x8a009c8cu);    // 40076: service, its version, ours
// The run-time error handling's replacements of a failed call.
constexpr int32_t SI_CALL_TIMED_OUT = static_cast<int32_t>(0x8a009c8au);     // 40074: method
constexpr int32_t SI_CALL_PROCESS_ENDED = static_cast<int32_t>(0x8a009c8bu); // 40075: method, exit status, text
constexpr int32_t SI_UPDATE_FAILED = static_cast<int32_t>(0x8a009ca7u);       // 40103: session, system error

// The instance states' refusals of a request the state does not allow.
constexpr int32_t STATE_UNBIND_NOT_BOUND = static_cast<int32_t>(0x8a009c52u);        // 40018
constexpr int32_t STATE_ALREADY_BOUND = static_cast<int32_t>(0x8a009c53u);           // 40019: requested, bound session
constexpr int32_t STATE_DEALLOCATE_DECONSTRUCTED = static_cast<int32_t>(0x8a009c54u);  // 40020
constexpr int32_t STATE_ALLOCATE_BOUND = static_cast<int32_t>(0x8a009c55u);          // 40021
constexpr int32_t STATE_INVOKE_NOT_BOUND = static_cast<int32_t>(0x8a009c56u);        // 40022
constexpr int32_t STATE_KILL_NOT_ALLOCATED = static_cast<int32_t>(0x8a009c57u);      // 40023
constexpr int32_t STATE_SUSPEND_NOT_ALLOCATED = static_cast<int32_t>(0x8a009c58u);   // 40024
constexpr int32_t STATE_INVOKE_DECONSTRUCTED = static_cast<int32_t>(0x8a009c59u);    // 40025
constexpr int32_t STATE_SUSPEND_DECONSTRUCTED = static_cast<int32_t>(0x8a009c73u);   // 40051
constexpr int32_t STATE_KILL_DECONSTRUCTED = static_cast<int32_t>(0x8a009c74u);      // 40052
constexpr int32_t STATE_BIND_NOT_READY = static_cast<int32_t>(0x8a009c75u);          // 40053
constexpr int32_t STATE_BIND_DECONSTRUCTED = static_cast<int32_t>(0x8a009c76u);      // 40054
constexpr int32_t STATE_ALLOCATE_DECONSTRUCTED = static_cast<int32_t>(0x8a009c77u);  // 40055
constexpr int32_t STATE_ALLOCATE_UNBOUND = static_cast<int32_t>(0x8a009c78u);        // 40056
constexpr int32_t STATE_UNBIND_DECONSTRUCTED = static_cast<int32_t>(0x8a009c79u);    // 40057
constexpr int32_t STATE_UNBIND_OTHER_SESSION = static_cast<int32_t>(0x8a009c92u);    // 40082: requested, bound
constexpr int32_t STATE_SUSPEND_OTHER_SESSION = static_cast<int32_t>(0x8a009c93u);   // 40083: requested, bound
constexpr int32_t STATE_KILL_OTHER_SESSION = static_cast<int32_t>(0x8a009c94u);      // 40084: requested, bound
constexpr int32_t STATE_UPDATE_NOT_BOUND = static_cast<int32_t>(0x8a009ca4u);        // 40100
constexpr int32_t STATE_UPDATE_DECONSTRUCTED = static_cast<int32_t>(0x8a009ca5u);    // 40101
constexpr int32_t STATE_UPDATE_UNBOUND = static_cast<int32_t>(0x8a009ca6u);          // 40102
// 40108: session, the update number expected (accepted + 1), the one received
constexpr int32_t STATE_UPDATE_LOST = static_cast<int32_t>(0x8a009cacu);

// Starting and stopping the service process, and its pre-execution step.
// 40003: program file and "File not found", or command line and system error
constexpr int32_t SI_PROGRAM_NOT_STARTED = static_cast<int32_t>(0xca009c43u);
constexpr int32_t SI_PROCESS_ENDED = static_cast<int32_t>(0xca009c44u);       // 40004: program, status, reason
constexpr int32_t SI_REGISTER_TIMED_OUT = static_cast<int32_t>(0x8a009cafu);  // 40111: program, seconds, service
constexpr int32_t SI_NO_START_COMMAND = static_cast<int32_t>(0xca009c90u);    // 40080: resource
constexpr int32_t PREEXEC_NOT_STARTED = static_cast<int32_t>(0xca009c8du);    // 40077: command
constexpr int32_t PREEXEC_NOT_RUNNING = static_cast<int32_t>(0xca009c8eu);    // 40078: command
constexpr int32_t PREEXEC_FAILED = static_cast<int32_t>(0xca009c8fu);         // 40079: command, status
constexpr int32_t PREEXEC_MISSING = static_cast<int32_t>(0xca009c91u);        // 40081: command
// 40112: command, status, the reason the deployment command gave
constexpr int32_t DEPLOY_COMMAND_FAILED = static_cast<int32_t>(0xca009cb0u);
// The deployment tool's own codes for its exits -1 to -15: 87051 to 87065,
// application name.
constexpr int32_t DEPLOY_TOOL_ERROR_BASE = static_cast<int32_t>(0xC701540Bu);
constexpr int32_t DEPLOY_TOOL_ERROR_LAST = static_cast<int32_t>(0xC7015419u);

// Catalogue texts logged by id.
enum MessageId : int32_t {
    // Workload records, on the logger "workload".
    MSG_WORKLOAD_STARTED = 3016,      // host, process id
    MSG_WORKLOAD_STOPPED = 3017,      // host, process id
    MSG_WORKLOAD_ALLOCATED = 3018,    // application, host, process id
    MSG_WORKLOAD_DEALLOCATED = 3019,  // application, host, process id
    MSG_TASK_STARTED = 3011,          // task, host, application, session
    MSG_TASK_DONE = 3014,             // task, application, session, output bytes
    MSG_SERVICE_STARTED = 3020,       // application, host, start command, process id
    MSG_SERVICE_STOPPED = 3021,       // application, host, start command, process id
    // The service process's start and stop.
    MSG_SI_LISTENING = 40085,  // port
    MSG_SI_SPAWNED = 40086,    // process id, command line
    MSG_SI_STOPPED = 40087,    // service
    // The process.
    MSG_PROCESS_STARTED = 40089,
    MSG_PROCESS_STOPPED = 40090,
    // The service manager.
    MSG_STARTING = 40091,               // instance-manager id
    MSG_STARTING_IN_CONTAINER = 40092,  // instance-manager id, container id
    MSG_NEW_BROKER = 40093,             // broker key
    // The control-code lookups.
    MSG_RETURN_CODE_UNCONFIGURED = 40104,     // code, method, service, application
    MSG_RETURN_DEFAULT_MISSING = 40105,       // method, service, application
    MSG_EXCEPTION_CODE_UNCONFIGURED = 40106,  // code, exception type, method, service, application
    MSG_EXCEPTION_DEFAULT_MISSING = 40107,    // exception type, method, service, application
};

}  // namespace tep

#endif
