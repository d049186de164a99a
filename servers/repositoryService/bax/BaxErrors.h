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

constexpr int32_t MSG_STARTED = 85001;
constexpr int32_t MSG_START_FAILED = 85002;
constexpr int32_t MSG_WORK_FAILED = 85005;

}  // namespace bax

#endif
