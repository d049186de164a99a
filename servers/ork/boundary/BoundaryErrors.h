/*
 * Names the codes that the manager and its elements throw and the ids of the messages they only
 * log. The codes have the top bit set and so are negative as int32_t, in line with callers that
 * test for a result below 0; the message ids are plain positive numbers for messageText.
 */
#ifndef SERVERS_ORK_BOUNDARY_BOUNDARYERRORS_H
#define SERVERS_ORK_BOUNDARY_BOUNDARYERRORS_H

#include <cstdint>

// The codes of the boundary manager and its elements; the low 24 bits are
// the catalogue message ids 20521 to 20544.
namespace boundary_error {

// The hexadecimal literal is too large for int32_t, hence the cast. 0x5029 is 20521.
const int32_t LOCK_FAILED = static_cast<int32_t>(0xB4005029);
const int32_t DEFINITION_VALUE_MISSING = static_cast<int32_t>(0xB400502A);
const int32_t NULL_POINTER = static_cast<int32_t>(0xB400502B);
const int32_t CONFIG_KEY_UNKNOWN = static_cast<int32_t>(0xB400502C);
const int32_t BOUNDARY_EVENT_MISSING = static_cast<int32_t>(0xB400502D);
const int32_t MEAN_IN_NO_RANGE = static_cast<int32_t>(0xB400502E);
const int32_t PROVIDER_PRESENT = static_cast<int32_t>(0xB400502F);
// Raised for a missing publisher as well as for a missing provider.
const int32_t PROVIDER_ABSENT = static_cast<int32_t>(0xB4005030);
const int32_t ALREADY_INITIALISED = static_cast<int32_t>(0xB4005031);
const int32_t NOT_INITIALISED = static_cast<int32_t>(0xB4005032);
const int32_t NOT_SUPPORTED = static_cast<int32_t>(0xB4005033);
const int32_t NO_SUCH_ELEMENT = static_cast<int32_t>(0xB4005034);
const int32_t HANDLE_UNKNOWN = static_cast<int32_t>(0xB4005035);
const int32_t VALUE_OUT_OF_RANGE = static_cast<int32_t>(0xB4005036);
const int32_t CONFIG_NAME_UNKNOWN = static_cast<int32_t>(0xB4005037);
const int32_t RESERVE_ALLOCATION_FAILED = static_cast<int32_t>(0xB4005039);
const int32_t NOT_HALTED = static_cast<int32_t>(0xB400503A);
// The step from 0x503A to 0x503F passes over 20539 to 20542, which are message ids below: both
// kinds share one numbering, so a new code must avoid them.
const int32_t BOUNDARY_OUT_OF_RANGE = static_cast<int32_t>(0xB400503F);
const int32_t BOUNDARY_OUT_OF_ORDER = static_cast<int32_t>(0xB4005040);

// Messages logged by id.
const int32_t MSG_ELEMENT_HALTED = 20539;
const int32_t MSG_PROVIDER_FAILED = 20540;
const int32_t MSG_HANDLER_FAILED = 20541;
const int32_t MSG_SHUTDOWN_FAILED = 20542;
const int32_t MSG_ELEMENT_RESUMED = 20545;

}  // namespace boundary_error

#endif
