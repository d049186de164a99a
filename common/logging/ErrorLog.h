#ifndef COMMON_ERRORLOG_H
#define COMMON_ERRORLOG_H

#include "base/VorErrorInfo.h"
#include "common/logging/WarningPace.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

namespace vor {

// "Code[S<id>]: <location> <detail> <name> <catalogue text>"; the catalogue
// text is "ERROR" when the id has no entry.
ACE_CString errorLogText(const IVorErrorInfo& error);

// Writes errorLogText at the given level when the logger is enabled for it.
void logError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, const IVorErrorInfo& error);

// Writes the thread's last error, when there is one, with logError and keeps
// it as the last error for the caller.
void logLastError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level);

// The same through the pace: an error that comes back unchanged is logged
// once, then at most once the pace's period with its count.
void logLastError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, RepeatPace& pace);

}  // namespace vor

#endif
