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

// Module requests: a required argument is missing; the log-on is refused;
// the consumer id is unknown; the user lacks the role.
constexpr int32_t ARGUMENT_MISSING = static_cast<int32_t>(0xd0014c13u);     // 85011
// A work item or its queue entry cannot be made (the code of 85004).
constexpr int32_t WORK_NOT_CREATED = SERVICE_INIT_FAILED;
constexpr int32_t LOGON_REFUSED = static_cast<int32_t>(0xd0014c21u);        // 85025
constexpr int32_t CONSUMER_UNKNOWN = static_cast<int32_t>(0xd0014c2cu);     // 85036: consumer id
constexpr int32_t NO_PERMISSION = static_cast<int32_t>(0xd0014c26u);        // 85030
// Storing and removing modules.
constexpr int32_t NAME_CASE_CONFLICT = static_cast<int32_t>(0xd0014c49u);   // 85065: name, stored name
constexpr int32_t NOT_WRITTEN = static_cast<int32_t>(0xd0014c12u);          // 85010: path or ".index"
constexpr int32_t DIRECTORY_NOT_MADE = static_cast<int32_t>(0xd0014c11u);   // 85009: directory
constexpr int32_t MODULE_NOT_FOUND = static_cast<int32_t>(0xd0014c1au);     // 85018: name, consumer id
constexpr int32_t MODULE_LINKED = static_cast<int32_t>(0xd0014c1fu);        // 85023: name
constexpr int32_t DIRECTORY_NOT_DELETED = static_cast<int32_t>(0xd0014c14u);  // 85012: directory
// A name that is not one plain path component, or a module directory that
// holds a storage area.
constexpr int32_t NAME_REFUSED = static_cast<int32_t>(0xd0014c4du);         // 85069: name
// An upload larger than the package lists can carry.
constexpr int32_t PACKAGE_TOO_LARGE = static_cast<int32_t>(0xd0014c4eu);    // 85070: file name, size, limit
// Fetching and linking modules.
constexpr int32_t VERSION_NOT_CURRENT = static_cast<int32_t>(0xd0014c19u);  // 85017: name, version
constexpr int32_t MODULE_FILE_MISSING = static_cast<int32_t>(0xd0014c15u);  // 85013: directory
constexpr int32_t MODULE_NOT_READ = static_cast<int32_t>(0xd0014c16u);      // 85014: path
constexpr int32_t LINK_WITHOUT_MODULE = static_cast<int32_t>(0xd0014c20u);  // 85024: name

// Audit records of module requests.
constexpr int32_t AUDIT_MODULE_STORED = 85026;
constexpr int32_t AUDIT_MODULE_NOT_STORED = 85027;
constexpr int32_t AUDIT_MODULE_REMOVED = 85028;
constexpr int32_t AUDIT_MODULE_NOT_REMOVED = 85029;
constexpr const char* MODULE_CATEGORY = "KELODEPLOY";

// Application packages and their installations.
constexpr int32_t STATUS_REFUSED = static_cast<int32_t>(0xd0014c32u);       // 85042: package
constexpr int32_t PACKAGE_UNKNOWN = static_cast<int32_t>(0xd0014c35u);      // 85045: package
constexpr int32_t CONSUMER_GROUP_REFUSED = static_cast<int32_t>(0xd0014c36u);  // 85046: consumer id, group
constexpr int32_t GROUP_UNKNOWN = static_cast<int32_t>(0xd0014c37u);        // 85047: group
constexpr int32_t HOST_REFUSED = static_cast<int32_t>(0xd0014c38u);         // 85048: host
constexpr int32_t REPORTER_LOST = static_cast<int32_t>(0xd0014c39u);        // 85049: package, host
constexpr int32_t NO_PACKAGE_FOR_TYPE = static_cast<int32_t>(0xd0014c41u);  // 85057: package, host, type
constexpr int32_t PACKAGE_NOT_FOUND = static_cast<int32_t>(0xd0014c46u);    // 85062: package, type
constexpr int32_t AUDIT_INSTALL_NOT_STARTED = AUDIT_INSTALL_FAILED;       // 85052: user, package, "-", text
constexpr int32_t AUDIT_UNINSTALL_NOT_STARTED = AUDIT_UNINSTALL_FAILED;   // 85054: as 85052
constexpr int32_t AUDIT_NOT_CANCELLED = 85056;                           // user, package, text

constexpr int32_t MSG_STARTED = 85001;
constexpr int32_t MSG_START_FAILED = 85002;
constexpr int32_t MSG_WORK_FAILED = 85005;

}  // namespace bax

#endif
