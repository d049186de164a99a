#ifndef SERVERS_LUM_LUMERRORS_H
#define SERVERS_LUM_LUMERRORS_H

#include "base/ErrorCodes.h"

#include <cstdint>

// The director's error codes (component 8; the fatal class where the
// director cannot go on with the request) and the catalogue ids it logs.
namespace lum {

// Start-up settings: the port or directory cannot be used.
constexpr int32_t SDK_PORT_INVALID = static_cast<int32_t>(0x88012531u);       // 75057
constexpr int32_t ADMIN_PORT_INVALID = static_cast<int32_t>(0x88012532u);     // 75058
constexpr int32_t PROFILES_DIR_INVALID = static_cast<int32_t>(0x88012533u);   // 75059

constexpr int32_t LISTENER_FAILED = static_cast<int32_t>(0xC80061B3u);        // 25011
constexpr int32_t CONFIG_KEY_MISSING = static_cast<int32_t>(0xC80061B5u);     // 25013
constexpr int32_t ORK_ID_UNKNOWN = static_cast<int32_t>(0xC80061B6u);         // 25014
constexpr int32_t APPLICATION_UNKNOWN = static_cast<int32_t>(0xC80061B7u);    // 25015
constexpr int32_t PROFILE_SECTION_MISSING = static_cast<int32_t>(0xC80061B9u);  // 25017
constexpr int32_t OS_TYPE_UNKNOWN = static_cast<int32_t>(0xC80061BAu);        // 25018
constexpr int32_t APPLICATION_NOT_SERVED = static_cast<int32_t>(0xC80061BCu);   // 25020
constexpr int32_t ORK_NOT_BOUND = static_cast<int32_t>(0xC80061C8u);          // 25032
// Session-manager handles and their lifecycle states.
constexpr int32_t PENDING_CONNECT_REFUSED = static_cast<int32_t>(0x880061C8u);   // 25032
constexpr int32_t STATE_TIMED_OUT = static_cast<int32_t>(0xC80061CAu);           // 25034: consumer, seconds
constexpr int32_t ORK_PING_FAILED = static_cast<int32_t>(0xC80061CBu);           // 25035: pid, URL
constexpr int32_t CONSUMER_STILL_REGISTERED = static_cast<int32_t>(0xC80061CCu);  // 25036: consumer, application
constexpr int32_t APPLICATION_RELEASED = static_cast<int32_t>(0xC80061CEu);      // 25038: application
// 25039: consumer, the other application, its manager's pid and URL.
constexpr int32_t CONSUMER_HELD_BY_RUNNING_ORK = static_cast<int32_t>(0xC80061CFu);
constexpr int32_t NO_RESOURCE_LEASED = static_cast<int32_t>(0x880062ADu);        // 25261
// Client connects.
constexpr int32_t NULL_CREDENTIAL = static_cast<int32_t>(0xC80061D1);           // 25041: context id
// Requests to a registered session manager.
constexpr int32_t ORK_REQUEST_NOT_SENT = static_cast<int32_t>(0xC80062A7);      // 25255
constexpr int32_t ORK_VERSION_TOO_OLD = static_cast<int32_t>(0xC80062EA);       // 25322: request, app version

// Registered applications.
constexpr int32_t APPLICATION_LOCKED = static_cast<int32_t>(0x8900629Du);              // 25245: name, reason
constexpr int32_t APPLICATION_CORRUPTED = static_cast<int32_t>(0xC80061C6u);           // 25030: name, status
constexpr int32_t APPLICATION_LOCKED_FOR_CONNECT = static_cast<int32_t>(0xC800629Du);  // 25245: name, reason
// The profile store.
constexpr int32_t PROFILE_DIRECTORY_FAILED = static_cast<int32_t>(0xC80061B8u);  // 25016: user, directory, reason
constexpr int32_t PROFILE_DELETE_FAILED = static_cast<int32_t>(0xC80061C2u);     // 25026: user, path, reason
constexpr int32_t PROFILE_MOVE_FAILED = static_cast<int32_t>(0xC80061C9u);       // 25033: user, from, to, reason
constexpr int32_t CLEANUP_COPY_FAILED = static_cast<int32_t>(0x880062ABu);       // 25259: reason
// Profile format versions.
constexpr int32_t VERSION_NUM_SET = static_cast<int32_t>(0xC80062DFu);           // 25311: path
constexpr int32_t FORMAT_RULE_BROKEN = static_cast<int32_t>(0xC80062E0u);        // 25312: version, path
constexpr int32_t FORMAT_RULE_BROKEN_UNVERSIONED = static_cast<int32_t>(0xC80062E1u);  // 25313: "3.1", path
// The registry.
constexpr int32_t APPLICATION_EXISTS = static_cast<int32_t>(0xC80061A9u);        // 25001: name, ""
constexpr int32_t APPLICATION_NOT_FOUND = static_cast<int32_t>(0xC80061ABu);     // 25003: name
constexpr int32_t APPLICATION_ADD_FAILED = static_cast<int32_t>(0xC80061B4u);    // 25012: name
constexpr int32_t CONSUMER_ID_MISSING = static_cast<int32_t>(0xC80061BEu);       // 25022: consumer, name
constexpr int32_t CONSUMER_CHANGED = static_cast<int32_t>(0xC80061BFu);          // 25023: name, old, new
constexpr int32_t APPLICATION_NAME_MISSING = static_cast<int32_t>(0xC80061C3u);  // 25027
constexpr int32_t APPLICATION_REMOVE_FAILED = static_cast<int32_t>(0xC80061C0u);  // 25024: name
constexpr int32_t CLEANUP_PROFILE_CORRUPTED = static_cast<int32_t>(0x880061C3u);  // 25027
constexpr int32_t APP_NAME_RESERVED = static_cast<int32_t>(0xC80061C4u);         // 25028: name
constexpr int32_t APP_NAME_FORBIDDEN = static_cast<int32_t>(0xC80061C5u);        // 25029: name, found, set
constexpr int32_t APP_NAME_SPACES = static_cast<int32_t>(0xC80062B6u);           // 25270: name
// Enabling and disabling.
constexpr int32_t APPLICATION_ENABLED_ALREADY = static_cast<int32_t>(0xC80062A4u);   // 25252: name
constexpr int32_t CONSUMER_ENABLED_ELSEWHERE = static_cast<int32_t>(0xC80062A5u);    // 25253: other app, consumer
constexpr int32_t APPLICATION_DISABLED_ALREADY = static_cast<int32_t>(0xC80062A6u);  // 25254: name
// The administration service: its threads, queues and listener.
constexpr int32_t ADMIN_HANDLER_NOT_REGISTERED = static_cast<int32_t>(0xC800627Cu);     // 25212: reason
constexpr int32_t ADMIN_WORKERS_NOT_STARTED = static_cast<int32_t>(0xC800627Du);        // 25213: reason
constexpr int32_t ADMIN_ACCEPT_THREAD_NOT_STARTED = static_cast<int32_t>(0xC800627Eu);  // 25214: reason
constexpr int32_t ADMIN_ACCEPT_THREAD_NOT_JOINED = static_cast<int32_t>(0xC800627Fu);   // 25215: reason
constexpr int32_t ADMIN_ACCEPT_FAILED = static_cast<int32_t>(0xC8006280u);              // 25216: reason
constexpr int32_t ADMIN_QUEUE_FAILED = static_cast<int32_t>(0xC8006298u);               // 25240: client id
constexpr int32_t ADMIN_CONNECTION_NOT_QUEUED = static_cast<int32_t>(0xC8006299u);      // 25241: socket
constexpr int32_t ADMIN_EVENT_LOOP_FAILED = static_cast<int32_t>(0xC800629Au);          // 25242
// Administration commands.
constexpr int32_t ADMIN_NAMESPACE_UNSUPPORTED = static_cast<int32_t>(0xC80062DEu);  // 25310: URI, element
constexpr int32_t ADMIN_APP_NAME_MISSING = static_cast<int32_t>(0x88006296u);       // 25238
constexpr int32_t ADMIN_PROFILE_MISSING = static_cast<int32_t>(0x88006297u);        // 25239
constexpr int32_t ADMIN_USER_WITHOUT_CONSUMER = static_cast<int32_t>(0xC80080F6u);  // 33014: user
// A session manager did not answer an administration request in time.
constexpr int32_t ORK_REQUEST_TIMED_OUT = static_cast<int32_t>(0x880062A7u);            // 25255
// A session filter that does not compile (the common library's code).
constexpr int32_t FILTER_SYNTAX = static_cast<int32_t>(0x8D00EA69u);                    // 60009: message, filter
// A named session is neither at the session manager nor in the history.
constexpr int32_t SESSION_NOT_FOUND = static_cast<int32_t>(0xC80062BAu);                // 25274
constexpr int32_t TASK_NOT_FOUND = static_cast<int32_t>(0xC8007D23u);                   // 32035: task, session
constexpr int32_t LOGGER_NAME_INVALID = static_cast<int32_t>(0x880062E4u);              // 25316: logger
constexpr int32_t LOG_LEVEL_INVALID = static_cast<int32_t>(0x880062E5u);                // 25317: level
constexpr int32_t PROFILE_QUERY_FAILED = static_cast<int32_t>(0x880062A8u);             // 25256
constexpr int32_t PROFILE_UPDATE_FAILED = static_cast<int32_t>(0x880062A9u);            // 25257

// Catalogue texts the director logs or prints by id.
enum MessageId : int32_t {
    MSG_PROVISIONED = 25037,          // container, consumer, host, command
    MSG_RESOURCE_REQUESTED = 25040,   // consumer, requirement, group
    MSG_SLOTS_HELD = 25042,           // slots held, their applications, the idle ones (25044 or empty)
    MSG_NO_SLOT_GRANTED = 25043,
    MSG_IDLE_SLOT_HOLDERS = 25044,    // applications, when asked (UTC)
    MSG_PRELOADED_SERVICES = 25031,   // application
    MSG_STARTED = 25243,
    MSG_START_FAILED = 25244,
    MSG_INITIALISING = 25280,
    MSG_STOPPED = 25282,
    MSG_AUDIT_NO_DIRECTORY = 25304,
    MSG_AUDIT_DIRECTORY_FAILED = 25305,  // directory
    MSG_AUDIT_APPENDER_FAILED = 25306,
    MSG_AUDIT_ORCHESTRATION_DIRECTORY = 25308,  // directory
    MSG_AUDIT_HOME_DIRECTORY = 25309,           // directory
    // Administration commands: what failed (the prefix of fault texts).
    MSG_APP_LOCKED = 25002,
    MSG_REGISTER_FAILED = 25217,          // (name)
    MSG_UNREGISTER_FAILED = 25218,        // name
    MSG_DISABLE_FAILED = 25219,           // name
    MSG_DISABLE_ALL_FAILED = 25220,
    MSG_ENABLE_FAILED = 25221,            // name
    MSG_AUTHENTICATE_FAILED = 25283,      // user
    MSG_VIEW_APP_FAILED = 25222,
    MSG_VIEW_SESSION_FAILED = 25223,
    // Session controls: one session ("<app>:<id>"), or the application's.
    MSG_TERMINATE_SESSION_FAILED = 25225,   // target
    MSG_STOP_SESSION_FAILED = 25226,        // target
    MSG_RESUME_SESSION_FAILED = 25227,      // target
    MSG_MOD_SESSION_FAILED = 25228,         // target
    MSG_TERMINATE_SESSIONS_FAILED = 25271,  // name
    MSG_STOP_SESSIONS_FAILED = 25272,       // name
    MSG_RESUME_SESSIONS_FAILED = 25273,     // name
    MSG_MOD_SESSIONS_FAILED = 25275,        // name
    // The session manager has no such session (its answer to a query).
    MSG_ORK_NO_SESSION = 32009,
    MSG_ORK_NO_TASK = 32035,
    MSG_VIEW_TASK_FAILED = 25224,
    MSG_SHUTDOWN_FAILED = 25229,
    MSG_SET_LOG_LEVEL_FAILED = 25260,
    MSG_REREGISTER_FAILED = 25303,        // (name)
    MSG_TERMINATE_TASK_FAILED = 25321,    // target
    MSG_REASON_TERMINATE_TASK = 25318,    // user, comment
    MSG_REASON_SHUTDOWN = 25250,
    MSG_AUDIT_TERMINATE_TASK = 25319,
    MSG_AUDIT_TERMINATE_TASK_FAILED = 25320,
    // Recorded application states.
    MSG_APP_NOT_FOUND = 25003,            // name
    MSG_APP_NOT_ENABLED = 25233,          // name
    MSG_APP_BEING_DISABLED = 25234,       // name
    MSG_ORK_NOT_REACHED = 25255,
    MSG_CONSUMER_CHANGED = 25023,         // name, registered consumer, profile consumer
    // Lock reasons.
    MSG_REASON_REGISTER = 25246,
    MSG_REASON_DISABLE = 25247,
    MSG_REASON_UNREGISTER = 25249,
    // Reasons sent with a session control (user, comment).
    MSG_REASON_STOP_SESSION = 25265,
    MSG_REASON_TERMINATE_SESSION = 25266,
    MSG_REASON_RESUME_SESSION = 25267,
    // INFO lines of the commands.
    MSG_REGISTERED = 25276,               // name, consumer, user
    MSG_UNREGISTERED = 25277,             // name, user
    MSG_DISABLED = 25278,                 // name, user
    MSG_ENABLED = 25279,                  // name, user
    MSG_DISABLE_ALL = 25307,              // user
    // Audit records (user, application, error text): success, failure.
    MSG_AUDIT_ENABLE = 25290,
    MSG_AUDIT_ENABLE_FAILED = 25291,
    MSG_AUDIT_DISABLE = 25292,
    MSG_AUDIT_DISABLE_FAILED = 25293,
    MSG_AUDIT_REGISTER = 25294,
    MSG_AUDIT_REGISTER_FAILED = 25295,
    MSG_AUDIT_UNREGISTER = 25296,
    MSG_AUDIT_UNREGISTER_FAILED = 25297,
    MSG_AUDIT_RESUME_SESSION = 25284,
    MSG_AUDIT_RESUME_SESSION_FAILED = 25285,
    MSG_AUDIT_STOP_SESSION = 25286,
    MSG_AUDIT_STOP_SESSION_FAILED = 25287,
    MSG_AUDIT_TERMINATE_SESSION = 25288,
    MSG_AUDIT_TERMINATE_SESSION_FAILED = 25289,
    MSG_AUDIT_AUTHENTICATE = 25314,
    MSG_AUDIT_AUTHENTICATE_FAILED = 25315,
};

}  // namespace lum

#endif
