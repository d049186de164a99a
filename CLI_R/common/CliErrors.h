#ifndef CLI_R_COMMON_CLIERRORS_H
#define CLI_R_COMMON_CLIERRORS_H

#include "CLI_R/common/CliUsageSpec.h"

#include "base/VorErrorInfo.h"

#include <cstdint>

// The tools' errors: component 7, the low bits are the catalogue id.
namespace cli {

constexpr int32_t errorCode(int32_t id) { return static_cast<int32_t>(0x87000000u | static_cast<uint32_t>(id)); }

enum MessageId : int32_t {
    DIRECTOR_FAULT = 50001,
    RUD_UNAVAILABLE = 50003,
    CONNECT_FAILED = 50005,
    INTERNAL_USAGE_ERROR = 50006,
    UNKNOWN_OPTION = 50051,
    VALUE_MISSING = 50052,
    VALUE_NOT_ALLOWED = 50053,
    FILE_NO_STATUS = 50066,
    FILE_IS_DIRECTORY = 50067,
    FILE_CANNOT_OPEN = 50068,
    FILE_READ_FAILED = 50069,
    FILE_EMPTY = 50070,
    FILE_TOO_LARGE = 50071,
    OPERAND_MISSING = 50091,
    SURPLUS_OPERAND = 50092,
    BAD_SESSION_ID = 50093,
    BAD_TASK_ID = 50094,
    DUPLICATE_OPTION = 50095,
    HELP_WITH_VERSION = 50096,
    RESERVED_APP_NAME = 50107,
    NO_ENDPOINT = 50134,
};

// Throws the tool error of the id, located at unit:line.
[[noreturn]] void raise(int32_t id, const char* unit, long line, const vor::ArgList& arguments = vor::ArgList());
// The same with the usage id (decimal) and usage text appended, so that
// the parse-failure report can print the usage.
[[noreturn]] void raiseUsage(int32_t id, const char* unit, long line, vor::ArgList arguments,
                             const CliUsageSpec& usage);

}  // namespace cli

#endif
