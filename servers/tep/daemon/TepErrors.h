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
