#include "messaging/wire/FailureHandling.h"

#include "base/VorUtil.h"


namespace {

struct TextForm {
    int32_t value;
    const char* text;
};

const TextForm ACTION_TEXTS[] = {{SI_KEEP_ALIVE, "keepAlive"}, {SI_RESTART_SERVICE, "restartService"},
                                 {SI_BLOCK_HOST, "blockHost"}};
const TextForm RESULT_TEXTS[] = {{WORKLOAD_SUCCEED, "succeed"}, {WORKLOAD_RETRY, "retry"}, {WORKLOAD_FAIL, "fail"}};
const TextForm METHOD_TEXTS[] = {{METHOD_REGISTER, "register"},         {METHOD_CREATE_SERVICE, "createService"},
                                 {METHOD_SESSION_ENTER, "sessionEnter"}, {METHOD_INVOKE, "invoke"},
                                 {METHOD_SESSION_LEAVE, "sessionLeave"}, {METHOD_DESTROY_SERVICE, "destroyService"},
                                 {METHOD_SESSION_UPDATE, "sessionUpdate"}};
const TextForm FAILURE_TYPE_TEXTS[] = {{FAILURE_FATAL, "fatal"}, {FAILURE_FAILURE, "failure"}};
const TextForm DEBUG_ACTION_TEXTS[] = {{DEBUG_ACTION_NONE, "none"},
                                       {DEBUG_ACTION_WRITE_REPLAY_FILES, "writeServiceEventReplayFiles"}};
const TextForm DEBUG_SETTING_TEXTS[] = {
    {DEBUG_SETTING_NONE, "none"}, {DEBUG_SETTING_CUSTOMIZED, "customized"}, {DEBUG_SETTING_FULL, "full"}};

template <size_t N>
ACE_CString textOf(const TextForm (&forms)[N], int32_t value) {
    for (const TextForm& form : forms)
        if (form.value == value) return ACE_CString(form.text);
    return ACE_CString("unknown");
}

// The lower-cased text compared with the lower-cased text forms.
template <size_t N>
int32_t valueOfIgnoringCase(const TextForm (&forms)[N], const ACE_CString& text) {
    ACE_CString lower(text);
    vor::toLowerCase(lower);
    for (const TextForm& form : forms) {
        ACE_CString candidate(form.text);
        vor::toLowerCase(candidate);
        if (candidate == lower) return form.value;
    }
    return 0;
}

template <size_t N>
int32_t valueOfExact(const TextForm (&forms)[N], const ACE_CString& text, int32_t notSet) {
    if (text.length() == 0) return notSet;
    for (const TextForm& form : forms)
        if (text == form.text) return form.value;
    return 0;
}

}  // namespace

ACE_CString actionToText(const ActionOnSI& value) { return textOf(ACTION_TEXTS, value); }
ACE_CString resultToText(const ActionOnWorkload& value) { return textOf(RESULT_TEXTS, value); }
ACE_CString serviceMethodToText(const ServiceMethod& value) { return textOf(METHOD_TEXTS, value); }
ACE_CString failureTypeToText(const FailureType& value) { return textOf(FAILURE_TYPE_TEXTS, value); }
ACE_CString debugActionToText(const DebugAction& value) { return textOf(DEBUG_ACTION_TEXTS, value); }
ACE_CString debugSettingToText(const DebugSetting& value) { return textOf(DEBUG_SETTING_TEXTS, value); }

ActionOnSI textToAction(const ACE_CString& text) {
    ACE_CString lower(text);
    vor::toLowerCase(lower);
    // "restart" is accepted as a short form of "restartService".
    if (lower == "restart") return SI_RESTART_SERVICE;
    return static_cast<ActionOnSI>(valueOfIgnoringCase(ACTION_TEXTS, text));
}

ActionOnWorkload textToResult(const ACE_CString& text) {
    return static_cast<ActionOnWorkload>(valueOfIgnoringCase(RESULT_TEXTS, text));
}

ServiceMethod textToServiceMethod(const ACE_CString& text) {
    return static_cast<ServiceMethod>(valueOfIgnoringCase(METHOD_TEXTS, text));
}

FailureType textToFailureType(const ACE_CString& text) {
    return static_cast<FailureType>(valueOfIgnoringCase(FAILURE_TYPE_TEXTS, text));
}

DebugAction textToDebugAction(const ACE_CString& text) {
    return static_cast<DebugAction>(valueOfExact(DEBUG_ACTION_TEXTS, text, DEBUG_ACTION_NOT_SET));
}

DebugSetting textToDebugSetting(const ACE_CString& text) {
    return static_cast<DebugSetting>(valueOfExact(DEBUG_SETTING_TEXTS, text, DEBUG_SETTING_NOT_SET));
}
