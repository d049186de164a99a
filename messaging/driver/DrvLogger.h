#ifndef MESSAGING_DRVLOGGER_H
#define MESSAGING_DRVLOGGER_H

#include "messaging/driver/tranzodrv.h"

#include <log4cxx/logger.h>

namespace tranzo {

// The messaging core's driver logger: every driver of the
// process logs through it to "tranzodrv" at level ALL, as message 61001
// (code 0x0500ee49) in the error-record form. Holds no state of its own and
// may be called from every thread at once.
class DrvLogger : public tranzodrv::Logger {
public:
    // The message code of a driver log line (message id 61001, no error bit).
    static constexpr int32_t LOG_CODE = 0x0500ee49;
    // The longest line; longer texts are cut there.
    static constexpr size_t MAX_LINE = 1023;

    DrvLogger();
    // Formats into a 1024-byte buffer; nothing unless isEnabled answers true.
    void log(const char* file, int line, const char* format, ...) override __attribute__((format(printf, 4, 5)));
    // True when "tranzodrv" is enabled for ALL.
    bool isEnabled() override;
    ~DrvLogger() override;

    // The process's one logger, handed to the driver factory.
    static DrvLogger* instance();

private:
    log4cxx::LoggerPtr logger_;
    log4cxx::LevelPtr all_;  // kept: Level::getAll() hands out a counted copy per call
};

}  // namespace tranzo

#endif
