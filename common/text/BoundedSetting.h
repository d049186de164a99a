#ifndef COMMON_BOUNDEDSETTING_H
#define COMMON_BOUNDEDSETTING_H

#include <log4cxx/logger.h>

#include <cstdint>

// A setting that is a whole number within bounds, read from its text in the
// environment: a text that is not one keeps the default.
namespace boundedsetting {

// The value of the text, or fallback when it is absent (null) or not a whole
// number from low to high; *rejected (when given) says whether a text was
// there and refused.
uint32_t parse(const char* text, uint32_t low, uint32_t high, uint32_t fallback, bool* rejected);

// The environment variable's value by parse; a refused text is logged at
// WARN on the logger, with the variable's name, its bounds and the default.
uint32_t fromEnvironment(const char* name, uint32_t low, uint32_t high, uint32_t fallback,
                         const log4cxx::LoggerPtr& logger);

}  // namespace boundedsetting

#endif
