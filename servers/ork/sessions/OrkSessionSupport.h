#ifndef SERVERS_ORK_ORKSESSIONSUPPORT_H
#define SERVERS_ORK_ORKSESSIONSUPPORT_H

// What the source files of the session object share: its loggers, its audit
// records, its error codes and its ways of logging an error. Not for use
// outside the session object.

#include "common/logging/ErrorLog.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "base/KeloI18n.h"
#include "base/VorAssert.h"
#include "base/VorErrorInfo.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdint>
#include <memory>

namespace ssn_support {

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

inline VOR_LOGGER_REF(logger, "ork.orkcore.SSN")

inline VOR_LOGGER_REF(workload, "workload")

// Writes an audit record at DEBUG: the catalogue text, or "ERROR" when the
// catalogue has none. The arguments are made only when the record is written:
// most runs write none, and the task road makes several per task.
template <class MakeArguments>
void audit(uint32_t messageId, MakeArguments makeArguments) {
    if (!log4cxx::Logger::isDebugEnabledFor(workload())) return;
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
