/*
 * Turns a driver result code into a log record: a negative code becomes a debug line with the
 * driver's own text, a positive one a time-out error carrying just the number.
 */
#include "messaging/core/DriverResultLog.h"

#include "messaging/core/IODriver.h"
#include "messaging/core/MessagingErrors.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

namespace tranzo {

namespace {

VOR_LOGGER_REF(driverLogger, "tranzodrv")

}  // namespace

void logDriverError(const char* where, const char* file, long line, int32_t code, IODriver* io) {
    if (code == 0 || io == nullptr || io->driver() == nullptr) return;
    if (code < 0) {
        // Asked before the text is built, so that a failure costs no strings or strerror call
        // while debug is off.
        if (!driverLogger()->isDebugEnabled()) return;
        ACE_CString text(where ? where : "");
        text += ": tranzodrv returns with err #";
        text += toString(code);
        text += " - ";
        text += io->driver()->strerror(code);
        logMessagingError(driverLogger(), log4cxx::Level::getDebug(), TRANZO_DRIVER_MESSAGE, "", file, line,
                          vor::ArgList{text});
        return;
    }
    logMessagingError(driverLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_TIMEOUT, "TRANZO_DRIVER_TIMEOUT", file,
                      line, vor::ArgList{toString(code)});
}

}  // namespace tranzo
