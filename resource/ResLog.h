#ifndef RESOURCE_RESLOG_H
#define RESOURCE_RESLOG_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>

// Logging of the resource-orchestration client: its loggers, catalogue
// messages, dump levels and the orchestration error number with its text.
namespace resmngr {

// "servers.common.resmngr." and the class name.
log4cxx::LoggerPtr logger(const char* className);

// The catalogue text of the id filled with the arguments; "ERROR" when it
// cannot be looked up. The calling thread's last error is left as it was.
ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments);
// Writes catalogueText at the level when the logger is enabled for it.
void logMessage(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, int32_t messageId,
                const vor::ArgList& arguments);

// The level of a dump: 0 FATAL, 1 ERROR, 2 WARN, 3 INFO, 4 and 5 DEBUG, any other ALL.
log4cxx::LevelPtr dumpLevel(int level);

// The orchestration error number, to be read right after the failed call.
int32_t rudErrno();
ACE_CString rudErrorText(int32_t number);

// Writes the thread's last error at WARN in the common error form and deletes it.
void logAndDropLastError(const log4cxx::LoggerPtr& logger);

}  // namespace resmngr

#endif
