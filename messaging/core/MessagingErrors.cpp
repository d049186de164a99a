/*
 * Builds the error object of a messaging report and logs it; the level is checked first, so a
 * disabled level costs no location text or object.
 */
#include "messaging/core/MessagingErrors.h"

#include "common/logging/ErrorLog.h"
#include "base/VorException.h"

namespace tranzo {

void logMessagingError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, int32_t code, const char* name,
                       const char* file, long line, const vor::ArgList& arguments, const ACE_CString& detail) {
    if (!logger->isEnabledFor(level)) return;
    VorErrorInfo error(code, vor::location(file, line), detail, name, arguments);
    vor::logError(logger, level, error);
}

}  // namespace tranzo
