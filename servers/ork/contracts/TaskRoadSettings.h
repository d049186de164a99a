#ifndef SERVERS_ORK_TASKROADSETTINGS_H
#define SERVERS_ORK_TASKROADSETTINGS_H

#include <cstdint>

// Settings of the session manager that trade the one-task-at-a-time road
// and the policies' order of free instance managers for speed; their
// defaults keep both. Read from the environment (which the director passes
// on) when the resource manager or its policy is made.
namespace taskroad {

// ORK_PIPE_DEPTH: how many tasks an instance manager may hold at once, 1
// (default) to 4; the extra ones wait in its broker's queue.
extern const char* const PIPE_DEPTH_SETTING;
constexpr uint32_t MAX_PIPE_DEPTH = 4;
// ORK_IDLE_LINGER: milliseconds an instance manager whose session has no
// task left stays bound to it, so that the session's next task goes out at
// once; 0 (default) releases it at once. At most MAX_IDLE_LINGER_MS.
extern const char* const IDLE_LINGER_SETTING;
constexpr uint32_t MAX_IDLE_LINGER_MS = 60000;
// ORK_LAST_FREED_FIRST: 1 has a policy bind the free instance manager freed
// last first (and give back the one free longest), so that a small load
// stays on warm instance managers; 0 (default) binds the one free longest.
extern const char* const LAST_FREED_FIRST_SETTING;

// The value of the text, or the default when the text is absent; a text that
// is not a whole number within the bounds keeps the default, and *rejected
// is set (when given).
uint32_t parsePipeDepth(const char* text, bool* rejected = nullptr);
uint32_t parseIdleLinger(const char* text, bool* rejected = nullptr);
bool parseLastFreedFirst(const char* text, bool* rejected = nullptr);

// The environment's values; a rejected one is logged at WARN with the setting's name.
uint32_t pipeDepth();
uint32_t idleLingerMs();
bool lastFreedFirst();

}  // namespace taskroad

#endif
