/*
 * Reads three tuning settings, each through a parse function for given text and a reader for the
 * environment that repeats the same bounds and default.
 */
#include "servers/ork/contracts/TaskRoadSettings.h"
#include "base/VorLogger.h"
#include "common/text/BoundedSetting.h"

namespace taskroad {

const char* const PIPE_DEPTH_SETTING = "ORK_PIPE_DEPTH";
const char* const IDLE_LINGER_SETTING = "ORK_IDLE_LINGER";
const char* const LAST_FREED_FIRST_SETTING = "ORK_LAST_FREED_FIRST";

namespace {

VOR_LOGGER_REF(taskRoadSettingsLogger, "ork.TaskRoadSettings")

}  // namespace

// The arguments after the text are lowest, highest and default. Nothing is clamped: "5" lies above
// 4, so it gives 1, not 4.
uint32_t parsePipeDepth(const char* text, bool* rejected) {
    return boundedsetting::parse(text, 1, MAX_PIPE_DEPTH, 1, rejected);
}

uint32_t parseIdleLinger(const char* text, bool* rejected) {
    return boundedsetting::parse(text, 0, MAX_IDLE_LINGER_MS, 0, rejected);
}

bool parseLastFreedFirst(const char* text, bool* rejected) {
    return boundedsetting::parse(text, 0, 1, 0, rejected) == 1;
}

uint32_t pipeDepth() {
    return boundedsetting::fromEnvironment(PIPE_DEPTH_SETTING, 1, MAX_PIPE_DEPTH, 1, taskRoadSettingsLogger());
}

uint32_t idleLingerMs() {
    return boundedsetting::fromEnvironment(IDLE_LINGER_SETTING, 0, MAX_IDLE_LINGER_MS, 0, taskRoadSettingsLogger());
}

// Handled as a number from 0 to 1, so "true" counts as rejected and gives false.
bool lastFreedFirst() {
    return boundedsetting::fromEnvironment(LAST_FREED_FIRST_SETTING, 0, 1, 0, taskRoadSettingsLogger()) == 1;
}

}  // namespace taskroad
