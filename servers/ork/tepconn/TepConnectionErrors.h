#ifndef SERVERS_ORK_TEPCONNECTIONERRORS_H
#define SERVERS_ORK_TEPCONNECTIONERRORS_H

#include <cstdint>

// Error codes of the instance-manager connections (the low 24 bits are the
// catalogue message id).
namespace tepconn {

const int32_t NO_ARM = static_cast<int32_t>(0x89007d19);                  // 32025
const int32_t NO_RESOURCE = static_cast<int32_t>(0x89007d1b);             // 32027
const int32_t TEP_MISSING = static_cast<int32_t>(0x890084d1);             // 34001
const int32_t TEP_ID_EMPTY = static_cast<int32_t>(0x890084d4);            // 34004
const int32_t SERVICE_ID_MISSING = static_cast<int32_t>(0x890084d6);      // 34006
const int32_t SESSION_ID_MISSING = static_cast<int32_t>(0x890084d7);      // 34007
const int32_t TASK_ID_LIST_MISSING = static_cast<int32_t>(0x890084da);    // 34010
const int32_t COMMUNICATION_LOST = static_cast<int32_t>(0x890084db);      // 34011
const int32_t ALLOCATION_NOT_SENT = static_cast<int32_t>(0x890084dc);     // 34012
const int32_t TASK_NOT_SENT = static_cast<int32_t>(0x890084dd);           // 34013
const int32_t DEREGISTER_NOT_SENT = static_cast<int32_t>(0x890084e1);     // 34017
const int32_t VERSION_MISMATCH = static_cast<int32_t>(0x890084e3);        // 34019
const int32_t KILL_NOT_SENT = static_cast<int32_t>(0x890084de);           // 34014
const int32_t BIND_NOT_SENT = static_cast<int32_t>(0x890084df);           // 34015
const int32_t UNBIND_NOT_SENT = static_cast<int32_t>(0x890084e0);         // 34016
const int32_t TASK_NOT_SUBMITTED = static_cast<int32_t>(0x890084e2);      // 34018
const int32_t TASK_FAILED = static_cast<int32_t>(0x890084e5);             // 34021
const int32_t SUSPEND_NOT_SENT = static_cast<int32_t>(0x890084e6);        // 34022
const int32_t TEP_SUSPENDING = static_cast<int32_t>(0x890084e8);          // 34024
const int32_t NO_TASK_RESULT = static_cast<int32_t>(0x890084e9);          // 34025
const int32_t TEP_RECLAIMED = static_cast<int32_t>(0x890084eb);           // 34027
const int32_t UPDATE_OUT_OF_SEQUENCE = static_cast<int32_t>(0x890084ec);  // 34028
const int32_t NOTHING_TO_SUSPEND = static_cast<int32_t>(0x890084ed);      // 34029
const int32_t ALREADY_SUSPENDED = static_cast<int32_t>(0x890084ee);       // 34030
const int32_t NO_TASK = static_cast<int32_t>(0x89007d17);                 // 32023
const int32_t NO_SESSION = static_cast<int32_t>(0x89007d18);              // 32024

// Message ids used as texts only.
constexpr int32_t MSG_TASK_ID_LIST_MISSING = 34008;
constexpr int32_t MSG_CONNECTION_BROKEN = 34026;
constexpr int32_t MSG_RESULT_WITHOUT_TASK_ID = 34020;
constexpr int32_t MSG_PROFILE_ELEMENT_MISSING = 32029;

}  // namespace tepconn

#endif
