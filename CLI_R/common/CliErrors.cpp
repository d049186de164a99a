/*
 * Builds and throws the tools' numbered errors; the usage variant extends the arguments and then
 * goes through the plain one.
 */
#include "CLI_R/common/CliErrors.h"

#include "base/VorException.h"

#include <string>

void cli::raise(int32_t id, const char* unit, long line, const vor::ArgList& arguments) {
    vor::throwError(errorCode(id), "", vor::location(unit, line), arguments);
}

void cli::raiseUsage(int32_t id, const char* unit, long line, vor::ArgList arguments, const CliUsageSpec& usage) {
    // reportParseFailure reads the last two arguments as id and text, so this order must stay.
    arguments.push_back(std::to_string(usage.usageId).c_str());
    arguments.push_back(usage.usageText.c_str());
    raise(id, unit, line, arguments);
}
