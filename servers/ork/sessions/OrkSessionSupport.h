#ifndef SERVERS_ORK_ORKSESSIONSUPPORT_H
#define SERVERS_ORK_ORKSESSIONSUPPORT_H

// What the source files of the session object share: its loggers, its audit
// records, its error codes and its ways of logging an error. Not for use
// outside the session object.

#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "base/VorAssert.h"
#include "base/VorErrorInfo.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdint>
#include <memory>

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

// Refusals of an instance that no longer takes tasks (message ids).
constexpr uint32_t SEND_NOT_SUBMITTED = 34013;
constexpr uint32_t INSTANCE_SUSPENDING = 34024;
constexpr uint32_t INSTANCE_GOING = 34027;

// The "workload" audit records.
constexpr uint32_t AUDIT_PRIORITY_CHANGED = 3006;
constexpr uint32_t AUDIT_STATE_CHANGED = 3007;
constexpr uint32_t AUDIT_TASK_SUBMITTED = 3010;
constexpr uint32_t AUDIT_TASK_STARTED = 3011;
constexpr uint32_t AUDIT_TASK_DONE = 3014;
constexpr uint32_t AUDIT_TASK_FAILED = 3015;
constexpr uint32_t AUDIT_RUNNING_TASK_KILLED = 3013;
constexpr uint32_t AUDIT_PENDING_TASK_KILLED = 3022;

// The priorities a session may have.
constexpr int32_t LOWEST_PRIORITY = 1;
constexpr int32_t HIGHEST_PRIORITY = 10000;

// Locations in a swap image or the journal; -1 is none.
constexpr int64_t NO_COOKIE = -1;

inline VOR_LOGGER(logger, "ork.orkcore.SSN")

inline VOR_LOGGER(workload, "workload")

// Writes an audit record at DEBUG: the catalogue text, or "ERROR" when the
// catalogue has none. The arguments are made only when the record is written:
// most runs write none, and the task road makes several per task.
template <class MakeArguments>
void audit(uint32_t messageId, MakeArguments makeArguments) {
    if (!workload()->isDebugEnabled()) return;
    ACE_CString text;
    if (KeloI18n::instance()->i18n(static_cast<int32_t>(messageId), makeArguments(), text) < 0) {
        delete vor::takeLastError();
        text = "ERROR";
    }
    LOG4CXX_DEBUG(workload(), text.c_str());
}

// Logs the thread's last error, when there is one, at the level and deletes it.
inline void logAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(logger(), level, *error);
}

// The catalogue text of the message filled with the arguments; "ERROR"
// when the catalogue has none.
inline ACE_CString catalogueText(uint32_t messageId, const vor::ArgList& arguments) {
    ACE_CString text;
    if (KeloI18n::instance()->i18n(static_cast<int32_t>(messageId), arguments, text) < 0) {
        delete vor::takeLastError();
        return "ERROR";
    }
    return text;
}

// The catalogue text of the error's code with its arguments; "ERROR" without one.
inline ACE_CString errorText(const IVorErrorInfo* error) {
    if (!error) return "ERROR";
    return catalogueText(vor::messageId(error->getCode()), error->getArguments());
}

// The exit line of an operation with a result code.
inline void logFinished(const char* operation, uint32_t sessionId, int32_t result) {
    LOG4CXX_DEBUG(logger(), operation << " Finished:  Session id: <" << sessionId << "> hr: <" << result
                                      << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <"
                                      << vor::messageId(result) << ">");
}

}  // namespace ssn_support

#endif
