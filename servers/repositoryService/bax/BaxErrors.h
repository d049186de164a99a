#ifndef BAX_BAXERRORS_H
#define BAX_BAXERRORS_H

#include <cstdint>

// The repository service's error codes (component 16) and the catalogue ids
// it writes to the console and the log.
namespace bax {

// Start-up settings: the port or the storage root cannot be used.
constexpr int32_t PORT_INVALID = static_cast<int32_t>(0x90012535u);         // 75061: port, host, reason
constexpr int32_t STORAGE_ROOT_INVALID = static_cast<int32_t>(0x90012536u);  // 75062: root, host, user
// The connection manager or the listener cannot be created.
constexpr int32_t SERVICE_INIT_FAILED = static_cast<int32_t>(0xd0014c0cu);   // 85004
// The worker queue refused a request.
constexpr int32_t QUEUE_REFUSED = static_cast<int32_t>(0xd0014c0eu);         // 85006
// The worker threads cannot be started.
constexpr int32_t WORKERS_NOT_STARTED = static_cast<int32_t>(0xd0014c10u);   // 85008

// Installations: a run is registered, a host timed out, nothing to cancel,
// a run interrupted by a restart (its text only).
constexpr int32_t INSTALLER_REGISTERED = static_cast<int32_t>(0xd0014c30u);  // 85040: run word, package
constexpr int32_t HOST_WAITING_TIMEOUT = static_cast<int32_t>(0xd0014c31u);  // 85041: run word, package, host, seconds
constexpr int32_t HOST_ALLOCATING_TIMEOUT = static_cast<int32_t>(0xd0014c42u);  // 85058: as 85041
constexpr int32_t NOTHING_CANCELLED = static_cast<int32_t>(0xd0014c3au);     // 85050: package
constexpr int32_t RUN_INTERRUPTED = static_cast<int32_t>(0xd0014c45u);       // 85061: package, host

// Access control: a group without hosts, a host outside the cluster.
constexpr int32_t GROUP_HAS_NO_HOSTS = static_cast<int32_t>(0xd0014c33u);    // 85043: group
constexpr int32_t HOST_NOT_IN_CLUSTER = static_cast<int32_t>(0xd0014c34u);   // 85044: host

// Audit records of host runs.
constexpr int32_t AUDIT_INSTALLED = 85051;
constexpr int32_t AUDIT_INSTALL_FAILED = 85052;
constexpr int32_t AUDIT_UNINSTALLED = 85053;
constexpr int32_t AUDIT_UNINSTALL_FAILED = 85054;
constexpr int32_t AUDIT_INSTALL_CANCELLED = 85055;
constexpr int32_t AUDIT_UNINSTALL_CANCELLED = 85066;
constexpr const char* DEPLOY_CATEGORY = "BAXDEPLOY";

constexpr int32_t MSG_STARTED = 85001;
constexpr int32_t MSG_START_FAILED = 85002;
constexpr int32_t MSG_WORK_FAILED = 85005;

}  // namespace bax

#endif
