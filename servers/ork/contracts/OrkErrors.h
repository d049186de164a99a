#ifndef SERVERS_ORK_CONTRACTS_ORKERRORS_H
#define SERVERS_ORK_CONTRACTS_ORKERRORS_H

#include <cstdint>

class IVorErrorInfo;

// The error codes of the session manager, one namespace per unit that raises
// them (the low 24 bits of a code are its catalogue message id), with the
// message ids the units use as texts only.

// The application resource manager.
namespace armsupport {

const int32_t ARM_NO_PROFILE = static_cast<int32_t>(0x89007d04);        // 32004
const int32_t ARM_SESSION_UNKNOWN = static_cast<int32_t>(0x89007d09);   // 32009: id (, application)
const int32_t ARM_SESSION_EXISTS = static_cast<int32_t>(0x89007d0a);    // 32010: id, application
const int32_t ARM_SESSION_TYPE_UNKNOWN = static_cast<int32_t>(0x89007d0c);  // 32012: type, application
const int32_t ARM_NO_SESSION_RECORD = static_cast<int32_t>(0x89007d0d);  // 32013
const int32_t ARM_SESSION_ID_INVALID = static_cast<int32_t>(0x89007d14);  // 32020: id, application, largest id
const int32_t ARM_TASK_NO_SESSION = static_cast<int32_t>(0x89007d18);   // 32024
const int32_t ARM_NULL_RESOURCE = static_cast<int32_t>(0x89007d1b);     // 32027
const int32_t ARM_NO_POLICY = static_cast<int32_t>(0x89007d1c);         // 32028
const int32_t ARM_NO_SUCH_SESSION = static_cast<int32_t>(0x89007d26);   // 32038: id text; application:id text
const int32_t ARM_NOTHING_MODIFIED = static_cast<int32_t>(0x89007d27);  // 32039
const int32_t ARM_NOT_AVAILABLE = static_cast<int32_t>(0x89007d28);     // 32040: application
const int32_t ARM_NO_FILTER = static_cast<int32_t>(0x89007d37);         // 32055
const int32_t ARM_PRIORITY_RANGE = static_cast<int32_t>(0x89007d53);    // 32083: priority, 1, 10000
const int32_t ARM_BIND_FAIL_CONFIGURED = static_cast<int32_t>(0x89007d50);  // 32080: tep pid, service pid, host, application
const int32_t ARM_BIND_RETRY_EXCEEDED = static_cast<int32_t>(0x89007d51);   // 32081: retry count, limit
const int32_t ARM_TEP_MISSING = static_cast<int32_t>(0x890084d1);       // 34001
const int32_t MSG_NO_ERROR_FOR_METHOD = 32091;                          // service method name
const int32_t EVENT_TEP_LOST = 75007;
const int32_t EVENT_HOST_BLOCKED = 75013;
const int32_t NO_START_SETTINGS = 32031;                                // low bits of 0x89007d1f
const int32_t HOST_UNKNOWN_TO_ORCHESTRATION = 33026;

}  // namespace armsupport

// The session object.
namespace ssn_support {

const int32_t STATE_CHANGE_REFUSED = static_cast<int32_t>(0x89007d0e);  // 32014
const int32_t TASK_INPUT_MISSING = static_cast<int32_t>(0x89007d11);    // 32017
const int32_t RESULT_COUNT_INVALID = static_cast<int32_t>(0x89007d12);  // 32018
const int32_t TASK_ID_INVALID = static_cast<int32_t>(0x89007d13);       // 32019
const int32_t SESSION_COMPLETE = static_cast<int32_t>(0x89007d15);      // 32021
const int32_t TASK_MISSING = static_cast<int32_t>(0x89007d17);          // 32023
const int32_t TASK_SESSION_MISSING = static_cast<int32_t>(0x89007d18);  // 32024
const int32_t SESSION_NOT_ARM = static_cast<int32_t>(0x89007d19);       // 32025
const int32_t TASK_NOT_FOUND = static_cast<int32_t>(0x89007d23);        // 32035
const int32_t PRIORITY_INVALID = static_cast<int32_t>(0x89007d24);      // 32036
const int32_t TASK_FAILED = static_cast<int32_t>(0x89007d4e);           // 32078
const int32_t TASK_RETRY_LIMIT = static_cast<int32_t>(0x89007d4f);      // 32079
const int32_t COMMON_DATA_TOO_LARGE = static_cast<int32_t>(0x89007d55); // 32085
const int32_t SERVICE_UNKNOWN = static_cast<int32_t>(0x89007d56);       // 32086
const int32_t SESSION_ABORTED_BY_TASK = static_cast<int32_t>(0x89007d5e);  // 32094
const int32_t INSTANCE_MISSING = static_cast<int32_t>(0x890084d1);      // 34001
const int32_t COUNTS_DO_NOT_ADD_UP = static_cast<int32_t>(0x89007d2a);  // 32042
const int32_t ALREADY_SUSPENDED = static_cast<int32_t>(0x89007d2f);     // 32047
const int32_t ALREADY_OPEN = static_cast<int32_t>(0x89007d30);          // 32048
const int32_t TASK_KILLED = static_cast<int32_t>(0x89007d58);           // 32088
const int32_t TASK_NOT_KILLABLE = static_cast<int32_t>(0x89007d5a);     // 32090
// A session journal record that does not read back whole.
const int32_t RECORD_INCOMPLETE = static_cast<int32_t>(0x89007d67);     // 32103
// A task refused while the session's journal or page writes fail.
const int32_t STORE_WRITE_FAILING = static_cast<int32_t>(0x89007d69);   // 32105

// The texts of killTask's results (message ids).
constexpr uint32_t TASK_KILL_ASKED = 32087;
constexpr uint32_t TASK_KILL_NOT_FOUND = 32089;
// An instance that left the session while it was asked to suspend.
constexpr uint32_t INSTANCE_LEFT_SESSION = 34029;
// A store without enough free blocks.
constexpr uint32_t STORE_FULL = 35004;


}  // namespace ssn_support

// The task object.
namespace task_support {

const int32_t STATE_CHANGE_REFUSED = static_cast<int32_t>(0x89007d0e);  // 32014
const int32_t NOT_RETRIEVED = static_cast<int32_t>(0xc9007d2b);         // 32043
const int32_t NO_SESSION = static_cast<int32_t>(0x89007d18);            // 32024
// A journal record that does not read back whole.
const int32_t JOURNAL_RECORD_DAMAGED = static_cast<int32_t>(0x89007d68);  // 32104

// The events (and catalogue texts) of failed task store reads and writes.
constexpr int32_t INPUT_READ_FAILED = 75029;
constexpr int32_t OUTPUT_READ_FAILED = 75030;
constexpr int32_t INPUT_WRITE_FAILED = 75032;
constexpr int32_t OUTPUT_WRITE_FAILED = 75033;
constexpr int32_t JOURNAL_WRITE_FAILED = 75035;

// The message id of a store without enough free blocks.
constexpr uint32_t STORE_FULL = 35004;

}  // namespace task_support

// The instance-manager connections.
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

// The client front end, with their arguments.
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

// The administration manager (message ids 32020, 32041, 32044 and 60009).
const int32_t ADMIN_TASK_QUERY_NO_SESSION = static_cast<int32_t>(0x89007d14);  // none
const int32_t ADMIN_QUERY_NO_APPLICATION = static_cast<int32_t>(0x89007d29);   // the query text
const int32_t ADMIN_SHUTTING_DOWN = static_cast<int32_t>(0x89007d2c);          // none
const int32_t ADMIN_NO_SUCH_SESSION = static_cast<int32_t>(0x89007d26);        // id; application:id
const int32_t ADMIN_QUERY_SYNTAX = static_cast<int32_t>(0x8d00ea69);           // parser message, query text

namespace orkerrors {

// Refusals of an instance manager that takes no more tasks now (message
// ids): not sent, suspending, reclaimed or cleaned up.
constexpr uint32_t SEND_NOT_SUBMITTED = 34013;
constexpr uint32_t INSTANCE_SUSPENDING = 34024;
constexpr uint32_t INSTANCE_GOING = 34027;

// Whether a task's send failed with one of those refusals.
inline bool leavesInstanceUnusable(int32_t code) {
    const uint32_t id = static_cast<uint32_t>(code) & 0xFFFFFFu;
    return id == SEND_NOT_SUBMITTED || id == INSTANCE_SUSPENDING || id == INSTANCE_GOING;
}

// A send that failed with a code of this class fails its task with the
// send's error; any other failed send leaves the task for another instance
// manager.
inline bool isFatalClass(int32_t code) { return (static_cast<uint32_t>(code) & 0x40000000u) != 0; }

// A new error with everything the given one holds (its data block copied).
IVorErrorInfo* copyOf(const IVorErrorInfo& error);

}  // namespace orkerrors

#endif
