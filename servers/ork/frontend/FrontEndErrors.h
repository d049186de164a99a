#ifndef SERVERS_ORK_FRONTEND_FRONTENDERRORS_H
#define SERVERS_ORK_FRONTEND_FRONTENDERRORS_H

#include <cstdint>

// Error codes of the client front end, with their arguments.
namespace frontend {

const int32_t CONNECTION_EXISTS = static_cast<int32_t>(0x8900791a);       // 31002: conID
const int32_t CONNECTION_NOT_MADE = static_cast<int32_t>(0x8900791b);     // 31003: conID
const int32_t CONNECTION_NOT_FOUND = static_cast<int32_t>(0x89007922);    // 31010: conID
const int32_t VERSION_MISMATCH = static_cast<int32_t>(0x89007923);        // 31011: conID, client, own version
const int32_t FRONT_END_HALTED = static_cast<int32_t>(0x89007924);        // 31012: conID
const int32_t ACCEPT_FAILED = static_cast<int32_t>(0x89007929);           // 31017: listen address, result
const int32_t ARGUMENTS_MISSING = static_cast<int32_t>(0x8900792a);       // 31018: conID

// Client connections and their sessions.
const int32_t SESSION_NOT_MADE = static_cast<int32_t>(0x89007919);        // 31001: connection id, guid
const int32_t SESSION_NOT_BOUND = static_cast<int32_t>(0x8900791c);       // 31004: connection id, session id
const int32_t NO_CLIENT_RECEIVER = static_cast<int32_t>(0x8900791e);      // 31006: task id, session id
const int32_t FRONT_END_LOCK = static_cast<int32_t>(0x8900791f);          // 31007
const int32_t RESULT_NOT_SENT = static_cast<int32_t>(0x89007921);         // 31009: task id, session id, send result
const int32_t CREATE_HALTED = static_cast<int32_t>(0x89007925);           // 31013: connection id, guid
const int32_t SESSION_ANSWER_NOT_SENT = static_cast<int32_t>(0x89007926); // 31014: connection id, send result
const int32_t MESSAGE_NOT_SENT = static_cast<int32_t>(0x89007927);        // 31015: task id, session id, send result
const int32_t TASK_HALTED = static_cast<int32_t>(0x89007928);             // 31016: session id, guid
const int32_t CONNECTION_REQUEST_MISSING = static_cast<int32_t>(0x8900792b); // 31019: connection id, guid
const int32_t TASK_REQUEST_MISSING = static_cast<int32_t>(0x8900792c);    // 31020: session id, guid
const int32_t UPDATE_REQUEST_MISSING = static_cast<int32_t>(0x8900792e);  // 31022: session id, guid
const int32_t UPDATE_HALTED = static_cast<int32_t>(0x8900792f);           // 31023: session id, guid
const int32_t UPDATE_RESULT_NOT_SENT = static_cast<int32_t>(0x89007930);  // 31024: session id, send result
const int32_t ATTACH_REFUSED = static_cast<int32_t>(0x89007931);          // 31025: connection id, session id
const int32_t ATTACH_NO_SESSION = static_cast<int32_t>(0x89007d26);       // 32038: session id, application:session id
// The application has no session of the id (message id of the resource manager's refusal).
const uint32_t NO_SUCH_SESSION_MESSAGE = 32009;

}  // namespace frontend

#endif
