/*
 * Reads two whole-number settings, a pipe depth and an idle linger, from environment variables.
 * Both pass through one bounded parser, which the two public parse functions wrap with their own
 * range and default, and one reader that logs a warning when a text is refused. Nothing is cached,
 * so every call reads the environment again.
 */
#include "TaskRoadSettings.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <cstdlib>

namespace taskroad {

const char* const PIPE_DEPTH_SETTING = "ORK_PIPE_DEPTH";
const char* const IDLE_LINGER_SETTING = "ORK_IDLE_LINGER";

namespace {

log4cxx::LoggerPtr taskRoadSettingsLogger() { return log4cxx::Logger::getLogger("ork.TaskRoadSettings"); }

// A missing text gives the fallback without counting as rejected, so an unset variable causes no
// warning.
uint32_t parseBounded(const char* text, uint32_t low, uint32_t high, uint32_t fallback, bool* rejected) {
    if (rejected) *rejected = false;
    if (text == nullptr) return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // An empty text, trailing characters as in "4x" and a number too large for the type all fail
    // here; leading blanks pass, since strtoll skips them.
    const bool whole = end != text && *end == '\0' && errno == 0;
    if (whole && value >= low && value <= high) return static_cast<uint32_t>(value);
    if (rejected) *rejected = true;
    return fallback;
}

uint32_t fromEnvironment(const char* name, uint32_t (*parse)(const char*, bool*), const char* bounds) {
    const char* text = std::getenv(name);
    bool rejected = false;
    const uint32_t value = parse(text, &rejected);
    // A rejected text is never null, so it can be streamed into the warning.
    if (rejected)
        LOG4CXX_WARN(taskRoadSettingsLogger(), name << "='" << text << "' is not a whole number from " << bounds
                                    << "; the default " << value << " holds.");
    return value;
}

}  // namespace

uint32_t parsePipeDepth(const char* text, bool* rejected) {
    return parseBounded(text, 1, MAX_PIPE_DEPTH, 1, rejected);
}

uint32_t parseIdleLinger(const char* text, bool* rejected) {
    return parseBounded(text, 0, MAX_IDLE_LINGER_MS, 0, rejected);
}

uint32_t pipeDepth() { return fromEnvironment(PIPE_DEPTH_SETTING, &parsePipeDepth, "1 to 4"); }

uint32_t idleLingerMs() { return fromEnvironment(IDLE_LINGER_SETTING, &parseIdleLinger, "0 to 60000"); }

}  // namespace taskroad
