#ifndef SERVERS_ORK_ORKTASKSUPPORT_H
#define SERVERS_ORK_ORKTASKSUPPORT_H

// What the source files of the task share: its logger, its error codes, the
// store names and its ways of logging an error. Not for use outside the task.

#include "ErrorCodes.h"
#include "VorErrorInfo.h"
#include "VorException.h"

#include <log4cxx/logger.h>

#include <cstdint>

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

// A page location of -1: the message is not stored.
constexpr int64_t NO_PAGE = -1;

// The paging mode a task keeps: any mode but 1 and 2 keeps the messages in memory, as 0 does.
inline int8_t storedPagingMode(int32_t mode) { return mode == 1 || mode == 2 ? static_cast<int8_t>(mode) : 0; }

const char* const INPUT_STORE = "PagingTasksInput";
const char* const OUTPUT_STORE = "PagingTasksOutput";
const char* const JOURNAL_STORE = "JournalingTasks";

inline log4cxx::LoggerPtr logger() {
    static const log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("ork.orkcore.Task");
    return instance;
}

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
