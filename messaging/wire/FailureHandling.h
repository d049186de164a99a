#ifndef MESSAGING_FAILUREHANDLING_H
#define MESSAGING_FAILUREHANDLING_H

#include <ace/SString.h>

#include <cstdint>

// The failure-handling enumerations and their text forms, as application
// profiles and log lines write them. 0 always means "not valid". Values come
// off the wire as plain 32-bit numbers, so any number may be held.

// What to do with the service instance after a failure ("actionOnSI").
enum ActionOnSI : int32_t { SI_ACTION_UNKNOWN = 0, SI_KEEP_ALIVE = 1, SI_RESTART_SERVICE = 2, SI_BLOCK_HOST = 3 };

// What happens to the work that failed ("actionOnWorkload").
enum ActionOnWorkload : int32_t { WORKLOAD_UNKNOWN = 0, WORKLOAD_SUCCEED = 1, WORKLOAD_RETRY = 2, WORKLOAD_FAIL = 3 };

// The service method (event) a decision belongs to; 2 has no text of its own.
enum ServiceMethod : int32_t {
    METHOD_UNKNOWN = 0,
    METHOD_REGISTER = 1,
    METHOD_CREATE_SERVICE = 3,
    METHOD_SESSION_ENTER = 4,
    METHOD_INVOKE = 5,
    METHOD_SESSION_LEAVE = 6,
    METHOD_DESTROY_SERVICE = 7,
    METHOD_SESSION_UPDATE = 8,
};

// The type of a configured exception.
enum FailureType : int32_t { FAILURE_TYPE_UNKNOWN = 0, FAILURE_FATAL = 1, FAILURE_FAILURE = 2 };

// "customizedDebugAction" of a service; 1 means not set.
enum DebugAction : int32_t {
    DEBUG_ACTION_UNKNOWN = 0,
    DEBUG_ACTION_NOT_SET = 1,
    DEBUG_ACTION_NONE = 2,
    DEBUG_ACTION_WRITE_REPLAY_FILES = 3,
};

// "debugSetting" of a service; 1 means not set.
enum DebugSetting : int32_t {
    DEBUG_SETTING_UNKNOWN = 0,
    DEBUG_SETTING_NOT_SET = 1,
    DEBUG_SETTING_NONE = 2,
    DEBUG_SETTING_CUSTOMIZED = 3,
    DEBUG_SETTING_FULL = 4,
};

// The text form of a value; "unknown" for every value without one.
ACE_CString actionToText(const ActionOnSI& value);
ACE_CString resultToText(const ActionOnWorkload& value);
ACE_CString serviceMethodToText(const ServiceMethod& value);
ACE_CString failureTypeToText(const FailureType& value);
ACE_CString debugActionToText(const DebugAction& value);
ACE_CString debugSettingToText(const DebugSetting& value);

// Compared without regard to case; 0 for the empty text and any unknown text.
ActionOnSI textToAction(const ACE_CString& text);
ActionOnWorkload textToResult(const ACE_CString& text);
ServiceMethod textToServiceMethod(const ACE_CString& text);
FailureType textToFailureType(const ACE_CString& text);
// Compared exactly; 1 (not set) for the empty text, 0 for any unknown text.
DebugAction textToDebugAction(const ACE_CString& text);
DebugSetting textToDebugSetting(const ACE_CString& text);

#endif
