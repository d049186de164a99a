#ifndef MESSAGING_DRIVERRESULTLOG_H
#define MESSAGING_DRIVERRESULTLOG_H

#include <cstdint>

namespace tranzo {

class IODriver;

// Reports a driver result code on the logger "tranzodrv": nothing for 0 or
// without a loaded driver; a failure (negative) at DEBUG as message 61001
// "<where>: tranzodrv returns with err #<code> - <driver's text>"; a time-out
// (positive) as TRANZO_DRIVER_TIMEOUT at ERROR. Located at file and line.
void logDriverError(const char* where, const char* file, long line, int32_t code, IODriver* io);

// The same, with the usual 0 turned away in line: every written frame's
// completion reports its result.
inline void logDriverResult(const char* where, const char* file, long line, int32_t code, IODriver* io) {
    if (code != 0) logDriverError(where, file, line, code, io);
}

}  // namespace tranzo

#define TRANZO_LOG_DRIVER_RESULT(where, code, io) ::tranzo::logDriverResult(where, __FILE__, __LINE__, code, io)

#endif
