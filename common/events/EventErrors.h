#ifndef COMMON_EVENTERRORS_H
#define COMMON_EVENTERRORS_H

#include <cstdint>

// Errors of the event notifier. The two missing-setting results carry no
// error bit: a daemon without an event plug-in is not in error.
namespace vor {
constexpr int32_t EVENT_INIT_FAILED = static_cast<int32_t>(0x8d00f231);         // event library init result
constexpr int32_t EVENT_PLUGIN_NOT_LOADED = static_cast<int32_t>(0x8d00f232);   // module path, parameter
constexpr int32_t EVENT_TRIGGER_FAILED = static_cast<int32_t>(0x8d00f233);      // message text
constexpr int32_t EVENT_CODE_NOT_ACCEPTED = static_cast<int32_t>(0x8d00f234);   // event code
constexpr int32_t EVENT_LEVEL_INVALID = static_cast<int32_t>(0x8d00f235);       // level
constexpr int32_t EVENT_LIBDIR_MISSING = static_cast<int32_t>(0x0000f237);      // "ANK_LIBDIR"
constexpr int32_t EVENT_PLUGIN_SETTING_MISSING = static_cast<int32_t>(0x0000f238);  // "ANK_EVENT_PLUGIN"
}  // namespace vor

#endif
