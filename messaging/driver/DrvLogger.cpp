/*
 * Turns a driver's printf-style line into an error record and hands it to the logging library, if
 * the logger is enabled for it.
 */
#include "messaging/driver/DrvLogger.h"

#include "common/logging/ErrorLog.h"
#include "base/VorErrorInfo.h"
#include "base/VorException.h"

#include <cstdarg>
#include <cstdio>
#include <log4cxx/level.h>

namespace tranzo {

DrvLogger::DrvLogger() : logger_(log4cxx::Logger::getLogger("tranzodrv")), all_(log4cxx::Level::getAll()) {}

DrvLogger::~DrvLogger() = default;

DrvLogger* DrvLogger::instance() {
    // Made on the first call, which C++ guarantees happens once even when threads race here.
    static DrvLogger logger;
    return &logger;
}

// The cached threshold first: the driver asks once per operation.
bool DrvLogger::isEnabled() { return log4cxx::Logger::isTraceEnabledFor(logger_) && logger_->isEnabledFor(all_); }

void DrvLogger::log(const char* file, int line, const char* format, ...) {
    if (!isEnabled() || !format) return;
    char text[MAX_LINE + 1];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof(text), format, args);  // cut at 1023 characters
    va_end(args);
    // Only a formatting error drops the line: for a cut text vsnprintf returns the full length,
    // which is positive.
    if (n < 0) return;
    VorErrorInfo message(LOG_CODE, vor::location(file ? file : "", line), "", "", vor::ArgList{ACE_CString(text)});
    vor::logError(logger_, all_, message);
}

}  // namespace tranzo
