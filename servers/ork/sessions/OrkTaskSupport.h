#ifndef SERVERS_ORK_ORKTASKSUPPORT_H
#define SERVERS_ORK_ORKTASKSUPPORT_H

// What the source files of the task share: its logger, its error codes, the
// store names and its ways of logging an error. Not for use outside the task.

#include "base/ErrorCodes.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "base/VorErrorInfo.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdint>

namespace task_support {

// A page location of -1: the message is not stored.
constexpr int64_t NO_PAGE = -1;

// The paging mode a task keeps: any mode but 1 and 2 keeps the messages in memory, as 0 does.
inline int8_t storedPagingMode(int32_t mode) { return mode == 1 || mode == 2 ? static_cast<int8_t>(mode) : 0; }

const char* const INPUT_STORE = "PagingTasksInput";
const char* const OUTPUT_STORE = "PagingTasksOutput";
const char* const JOURNAL_STORE = "JournalingTasks";

inline VOR_LOGGER_REF(logger, "ork.orkcore.Task")

// Takes the thread's last error and logs it at the level in the error-log
// form; without one, the code alone in that form.
void logTakenError(const log4cxx::LevelPtr& level, int32_t code, const ACE_CString& location);

// The closing trace of a paging entry point.
void logFinished(const char* operation, int32_t result);

}  // namespace task_support

// Errors of the task are located in "OrkTask", whichever source raised them.
#define TASK_LOCATION vor::location("OrkTask", __LINE__)
#define TASK_GUARDED(body) vor::runGuarded("OrkTask", __LINE__, body)

#endif
