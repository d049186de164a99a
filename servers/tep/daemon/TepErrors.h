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

// Catalogue texts logged by id.
enum MessageId : int32_t {
    // Workload records, on the logger "workload".
    MSG_WORKLOAD_STARTED = 3016,      // host, process id
    MSG_WORKLOAD_STOPPED = 3017,      // host, process id
    MSG_WORKLOAD_ALLOCATED = 3018,    // application, host, process id
    MSG_WORKLOAD_DEALLOCATED = 3019,  // application, host, process id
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
