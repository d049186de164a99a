#ifndef MESSAGING_MESSAGINGERRORS_H
#define MESSAGING_MESSAGINGERRORS_H

#include "base/VorErrorInfo.h"

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <cstdint>

// Error codes of the messaging layer (component 5) and the one way they are
// reported: an error object named after the code, located at the reporting
// line, logged in the error-record form on the reporting class's logger.
namespace tranzo {

const int32_t TRANZO_DRIVER_MESSAGE = 0x0500ee49;  // driver lines and failure details, no error bit
const int32_t TRANZO_DRIVER_ERROR = static_cast<int32_t>(0x8500ee4a);
const int32_t TRANZO_DRIVER_TIMEOUT = static_cast<int32_t>(0x8500ee4b);
const int32_t TRANZO_DRIVER_LOAD_FAIL = static_cast<int32_t>(0x8500ee4d);
const int32_t TRANZO_BIND_TYPE_FAIL = static_cast<int32_t>(0x8500ee4f);
const int32_t TRANZO_BIND_TYPE_DUPLICATED = static_cast<int32_t>(0x8500ee50);
const int32_t TRANZO_STUB_BIND_FAIL = static_cast<int32_t>(0x8500ee51);
const int32_t TRANZO_STUB_BIND_DUPLICATED = static_cast<int32_t>(0x8500ee52);
const int32_t TRANZO_DESERIALIZE_FAIL = static_cast<int32_t>(0x8500ee53);
const int32_t TRANZO_PROTOCOL_SIZE = static_cast<int32_t>(0x8500ee54);
const int32_t TRANZO_PROTOCOL_VERSION = static_cast<int32_t>(0x8500ee55);
const int32_t TRANZO_DRIVER_INIT_FAIL = static_cast<int32_t>(0x8500ee56);
const uint32_t TRANZO_DRIVER_LOADED_MESSAGE = 61015;  // catalogue line: driver, argument, options

// Logs the error object (code, "file:line", detail, name, arguments) when
// the logger is enabled for the level.
void logMessagingError(const log4cxx::LoggerPtr& logger, const log4cxx::LevelPtr& level, int32_t code, const char* name,
                       const char* file, long line, const vor::ArgList& arguments = {},
                       const ACE_CString& detail = ACE_CString());

}  // namespace tranzo

// The error's name is the code's own name: TRANZO_REPORT(log, Level::getError(), TRANZO_DRIVER_ERROR, {a, b}).
#define TRANZO_REPORT(logger, level, code, ...) \
    ::tranzo::logMessagingError(logger, level, ::tranzo::code, #code, __FILE__, __LINE__, ##__VA_ARGS__)

#endif
