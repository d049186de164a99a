/*
 * Turns configured texts into stored error-handling entries that the lookups of ServiceProperty
 * later read by method. Each setter maps its texts to enum values, refuses those it can't accept,
 * replaces absent actions with defaults and then writes to a member. Time-outs and exits share one
 * helper and keep a single entry per method, so a later call replaces an earlier one. Returns and
 * exceptions append to a list per method (per method and type for exceptions), and since the
 * lookup takes the first match, the order of calls decides which of two entries for the same code
 * wins.
 */
#include "servers/tep/daemon/settings/ControlDefaults.h"
#include "servers/tep/daemon/settings/ControlErrors.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"

#include <cstring>

// The setters of a service's error-handling configuration: each converts its
// texts, refuses a bad setting before it stores anything, and fills in the
// built-in defaults for what is not configured.

namespace {

using namespace tep;

const log4cxx::LoggerPtr& servicePropertyControlLogger() {
    return servicePropertyLogger();
}

ACE_CString servicePropertyControlMethodText(ServiceMethod method) {
    return serviceMethodToText(method);
}

// The actions of a time-out or an exit with their defaults filled in.
ActionsPair timeoutOrExitActions(const char* operation, const char* kind, ServiceMethod method,
                                 const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                 const ACE_CString& customizedDebugAction, const ACE_CString& methodName,
                                 const ACE_CString& serviceName, const ACE_CString& applicationName) {
    // The three texts are converted before any default is chosen, because the enum values tell
    // what is missing. For the SI and workload actions one UNKNOWN value leads to the default; the
    // debug action has two values, NOT_SET for the default and UNKNOWN for a refusal.
    ActionsPair actions(textToAction(actionOnSI), textToResult(actionOnWorkload),
                        textToDebugAction(customizedDebugAction));
    // The default depends on the method but not on the kind, so a time-out and an exit of the same
    // method fall back to the same SI action. The replacement is silent: unlike the debug action
    // below, it writes no log line.
    if (actions.actionOnSI == SI_ACTION_UNKNOWN) actions.actionOnSI = defaultTimeoutOrExitActionOnSI(method);
    if (actions.actionOnWorkload == WORKLOAD_UNKNOWN)
        actions.actionOnWorkload = defaultTimeoutOrExitActionOnWorkload(method);
    // Used just to choose the log line further down; the resulting actions don't depend on the
    // kind.
    const bool isExit = std::strcmp(kind, "Exit") == 0;
    // NOT_SET must be replaced here, before the pair is stored: getDebugActionForServiceTimeout
    // and getDebugActionForServiceExit read a stored NOT_SET as "nothing configured" and would go
    // to their own default.
    if (actions.debugAction == DEBUG_ACTION_NOT_SET) {
        actions.debugAction = DEBUG_ACTION_WRITE_REPLAY_FILES;
        LOG4CXX_DEBUG(servicePropertyControlLogger(), operation << ": " << operation << ": The customizedDebugAction is not configured for <"
                                          << kind << ">, method <" << servicePropertyControlMethodText(method).c_str() << ">  in service <"
                                          << serviceName.c_str() << "> of application <" << applicationName.c_str()
                                          << ">. The default action <" << debugActionToText(actions.debugAction).c_str()
                                          << "> will be adopted.");
    } else if (actions.debugAction == DEBUG_ACTION_UNKNOWN) {
        // Logged before the raise so that the rejected text appears together with the service and
        // application; the error itself is given the service but not the application.
        LOG4CXX_DEBUG(servicePropertyControlLogger(), operation << ": " << operation << ": Invalid customizedDebugAction <"
                                          << customizedDebugAction.c_str() << "> is configured for <" << kind
                                          << ">, method <" << servicePropertyControlMethodText(method).c_str() << "> in service <"
                                          << serviceName.c_str() << "> of application <" << applicationName.c_str()
                                          << ">.");
        // There are no control codes for a time-out or an exit, so "N/A" takes the place that the
        // return and exception setters fill with their codes.
        TEP_RAISE_CONTROL_ERROR(DEBUG_ACTION_INVALID, customizedDebugAction, serviceName, kind, methodName, "N/A");
    } else if (isExit) {
        // A valid configured debug action is logged for an exit; for a time-out it is taken over
        // without a line.
        LOG4CXX_DEBUG(servicePropertyControlLogger(),
                      operation << ": " << operation << ": The customizedDebugAction is configured for <Exit>, method <"
                                << servicePropertyControlMethodText(method).c_str() << ">  in service <" << serviceName.c_str()
                                << "> of application <" << applicationName.c_str() << ">. The customized action <"
                                << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    }
    return actions;
}

}  // namespace

namespace tep {

// Stores the duration and the actions of one method together in a TimeoutEntry. getMethodTimeout
// reads the duration, and the other time-out lookups reach the actions through findTimeout.
void ServiceProperty::setServiceTimeoutActions(const ACE_CString& method, const ACE_CString& duration,
                                               const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                               const ACE_CString& customizedDebugAction) {
    const ServiceMethod m = textToServiceMethod(method);
    const int32_t seconds = toLong(duration);
    // A duration of 0 passes this check. getMethodTimeout then treats it like a missing entry:
    // METHOD_REGISTER gets its 60 seconds, other methods answer 0.
    if (m == METHOD_UNKNOWN || seconds < 0)
        TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Timeout", method, "", actionOnSI);
    // Built in a local so that the map is touched last: when the helper refuses the debug action,
    // the earlier time-out entry of this method stays as it was.
    TimeoutEntry entry;
    entry.actions =
        timeoutOrExitActions("ServiceProperty::setServiceTimeoutActions()", "Timeout", m, actionOnSI, actionOnWorkload,
                             customizedDebugAction, method, serviceName_, applicationName_);
    entry.duration = seconds;
    // Assignment, not insertion: configuring the same method twice leaves the second duration and
    // the second set of actions, with nothing merged from the first.
    timeoutActions_[m] = entry;
}

// Works like the time-out setter without a duration, so the map holds the bare ActionsPair and
// findExit can hand out the stored value directly.
void ServiceProperty::setServiceExitActions(const ACE_CString& method, const ACE_CString& actionOnSI,
                                            const ACE_CString& actionOnWorkload,
                                            const ACE_CString& customizedDebugAction) {
    const ServiceMethod m = textToServiceMethod(method);
    if (m == METHOD_UNKNOWN) TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Exit", method, "", actionOnSI);
    exitActions_[m] =
        timeoutOrExitActions("ServiceProperty::setServiceExitActions()", "Exit", m, actionOnSI, actionOnWorkload,
                             customizedDebugAction, method, serviceName_, applicationName_);
}

// Adds one entry that ties a set of control codes to a set of actions. The entry is found again by
// matchControlCode, which looks for the exact code first and for code 0 after that.
void ServiceProperty::setServiceReturnActions(const ACE_CString& method, const ACE_CString& codes,
                                              const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                              const ACE_CString& customizedDebugAction) {
    static const char q[] = "ServiceProperty::setServiceReturnActions()";
    const ServiceMethod m = textToServiceMethod(method);
    if (m == METHOD_UNKNOWN) TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Return code", method, actionOnSI, codes);
    // The same conversion as in timeoutOrExitActions, but the defaults below differ: a return is
    // an ordinary outcome here, so the SI is kept alive and no debug action is taken.
    ActionsPair actions(textToAction(actionOnSI), textToResult(actionOnWorkload),
                        textToDebugAction(customizedDebugAction));
    // This default is the same for each method, whereas getActionsForServiceReturn answers
    // SI_KEEP_ALIVE without an entry for session methods and SI_ACTION_UNKNOWN for the others.
    // Adding an entry with no SI action can therefore change the answer.
    if (actions.actionOnSI == SI_ACTION_UNKNOWN) {
        actions.actionOnSI = SI_KEEP_ALIVE;
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": The actionOnSI of the control code <" << codes.c_str()
                                  << "> is not configured for <Return> of <" << servicePropertyControlMethodText(m).c_str()
                                  << ">  in the service <" << serviceName_.c_str() << "> of the application <"
                                  << applicationName_.c_str() << ">. The default action <keepAlive> will be adopted.");
    }
    // For a method that carries no workload the value stays WORKLOAD_UNKNOWN in the stored entry,
    // and getActionsForServiceReturn passes it on unchanged when this entry matches.
    if (actions.actionOnWorkload == WORKLOAD_UNKNOWN && carriesWorkload(m)) {
        actions.actionOnWorkload = defaultReturnActionOnWorkload(m);
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": The actionOnWorkload of the control code <" << codes.c_str()
                                  << "> is not configured for <Return> of <" << servicePropertyControlMethodText(m).c_str()
                                  << ">  in the service <" << serviceName_.c_str() << "> of the application <"
                                  << applicationName_.c_str() << ">. The default action <succeed> will be adopted.");
    }
    if (actions.debugAction == DEBUG_ACTION_NOT_SET) {
        // Must agree with getDebugActionForServiceReturn, which also answers DEBUG_ACTION_NONE
        // when no entry matches; otherwise an entry without a debug action would behave
        // differently from no entry.
        actions.debugAction = DEBUG_ACTION_NONE;
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": " << q << ": The customizedDebugAction for control codes <" << codes.c_str()
                                  << "> is not configured for <Return> of method <" << servicePropertyControlMethodText(m).c_str()
                                  << "> in service <" << serviceName_.c_str() << ">, application <"
                                  << applicationName_.c_str() << ">. The default action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    } else if (actions.debugAction == DEBUG_ACTION_UNKNOWN) {
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": " << q << ": Invalid customizedDebugAction <" << customizedDebugAction.c_str()
                                  << "> for control codes <" << codes.c_str()
                                  << "> is configured for <Return> of method <" << servicePropertyControlMethodText(m).c_str()
                                  << "> in service <" << serviceName_.c_str() << ">, application <"
                                  << applicationName_.c_str() << ">.");
        TEP_RAISE_CONTROL_ERROR(DEBUG_ACTION_INVALID, customizedDebugAction, serviceName_, "Return code", method,
                                codes);
    } else {
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": " << q << ": The customizedDebugAction for control codes <" << codes.c_str()
                                  << "> is configured for <Return> of method <" << servicePropertyControlMethodText(m).c_str()
                                  << "> in service <" << serviceName_.c_str() << ">, application <"
                                  << applicationName_.c_str() << ">. The configured action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    }
    ControlCodeEntry entry;
    entry.actions = actions;
    // An entry without codes becomes the entry for code 0, which matchControlCode also uses for
    // codes that no entry names. With one entry for "5" and one with empty codes, code 5 gets the
    // first and code 7 gets the second, whichever was added first.
    const ACE_CString codesOrZero = codes.length() > 0 ? codes : ACE_CString("0");
    // Runs on the substituted text and before the ControlCodeSet is built and appended. The action
    // texts are passed as configured, not with the defaults filled in above.
    validateCodes(codesOrZero, "Return code", method, actionOnSI, actionOnWorkload);
    entry.codes = ControlCodeSet(codesOrZero);
    // Appended, not merged: if two entries of a method both name code 5, the one added first
    // answers for it and the later one is still used for its other codes.
    returnActions_[m].push_back(entry);
}

// The exception counterpart of setServiceReturnActions. Entries are kept apart by exception type,
// so the same code may have different actions for FAILURE_FAILURE and FAILURE_FATAL.
void ServiceProperty::setServiceExceptionActions(const ACE_CString& method, const ACE_CString& type,
                                                 const ACE_CString& codes, const ACE_CString& actionOnSI,
                                                 const ACE_CString& actionOnWorkload,
                                                 const ACE_CString& customizedDebugAction) {
    static const char q[] = "ServiceProperty::setServiceExceptionActions()";
    const ServiceMethod m = textToServiceMethod(method);
    const ExceptionType t = textToFailureType(type);
    // Both the method and the type are keys of exceptionActions_, so each has to be known before
    // an entry can be filed.
    if (m == METHOD_UNKNOWN || t == FAILURE_TYPE_UNKNOWN)
        TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Exception code", method, codes, actionOnSI);
    ActionsPair actions(textToAction(actionOnSI), textToResult(actionOnWorkload),
                        textToDebugAction(customizedDebugAction));
    // Taken back from the converted value, so the log lines show the type's own text and not the
    // spelling in the configuration.
    const ACE_CString typeText = failureTypeToText(t);
    if (actions.actionOnSI == SI_ACTION_UNKNOWN) {
        // createService is the exception: its failure blocks the host, other methods keep the SI.
        // getActionOnSIForServiceException makes the same choice for createService when no entry
        // matches, so change both together.
        actions.actionOnSI = m == METHOD_CREATE_SERVICE ? SI_BLOCK_HOST : SI_KEEP_ALIVE;
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": The actionOnSI of the control code <" << codes.c_str()
                                  << "> is not configured for <" << typeText.c_str() << ">exception of <"
                                  << servicePropertyControlMethodText(m).c_str() << ">  in the service <" << serviceName_.c_str()
                                  << "> of the application <" << applicationName_.c_str() << ">. The default action <"
                                  << actionToText(actions.actionOnSI).c_str() << "> will be adopted.");
    }
    if (actions.actionOnWorkload == WORKLOAD_UNKNOWN && carriesWorkload(m)) {
        // Unlike the return default, this one also depends on the exception type.
        // getActionOnWorkloadForServiceException calls the same function when it finds no entry,
        // which keeps the two paths in step.
        actions.actionOnWorkload = defaultExceptionActionOnWorkload(m, t);
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": The actionOnWorkload of the control code <" << codes.c_str()
                                  << "> is not configured for <" << typeText.c_str() << ">exception of <"
                                  << servicePropertyControlMethodText(m).c_str() << ">  in the service <" << serviceName_.c_str()
                                  << "> of the application <" << applicationName_.c_str() << ">. The default action <"
                                  << resultToText(actions.actionOnWorkload).c_str() << "> will be adopted.");
    }
    if (actions.debugAction == DEBUG_ACTION_NOT_SET) {
        // Here an absent debug action means writing replay files, as for time-outs and exits,
        // while for a return it means none.
        actions.debugAction = DEBUG_ACTION_WRITE_REPLAY_FILES;
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": " << q << ": The customizedDebugAction for control code <" << codes.c_str()
                                  << "> is not configured for exception type <" << typeText.c_str() << ">, method <"
                                  << servicePropertyControlMethodText(m).c_str() << ">  in service <" << serviceName_.c_str()
                                  << ">, application <" << applicationName_.c_str() << ">. The default action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    } else if (actions.debugAction == DEBUG_ACTION_UNKNOWN) {
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": " << q << ": Invalid customizedDebugAction <" << customizedDebugAction.c_str()
                                  << "> configured for control codes <" << codes.c_str() << ">, exception type <"
                                  << typeText.c_str() << ">, method <" << servicePropertyControlMethodText(m).c_str() << "> in service <"
                                  << serviceName_.c_str() << ">, application <" << applicationName_.c_str() << ">.");
        TEP_RAISE_CONTROL_ERROR(DEBUG_ACTION_INVALID, customizedDebugAction, serviceName_, "Exception code", method,
                                codes);
    } else {
        LOG4CXX_DEBUG(servicePropertyControlLogger(), q << ": " << q << ": The customizedDebugAction for control code <" << codes.c_str()
                                  << "> is configured for exception type <" << typeText.c_str() << ">, method <"
                                  << servicePropertyControlMethodText(m).c_str() << ">  in service <" << serviceName_.c_str()
                                  << ">, application <" << applicationName_.c_str() << ">. The configured action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    }
    ControlCodeEntry entry;
    entry.actions = actions;
    // The same rule as for returns, but the resulting fallback covers just this method and this
    // type: an entry for code 0 of one type doesn't answer for the other.
    const ACE_CString codesOrZero = codes.length() > 0 ? codes : ACE_CString("0");
    validateCodes(codesOrZero, "Exception code", method, actionOnSI, actionOnWorkload);
    entry.codes = ControlCodeSet(codesOrZero);
    // The subscripts create the list of this method and type on first use. It comes last, after
    // the checks, so a refused setting leaves no empty list behind.
    exceptionActions_[m][t].push_back(entry);
}

// Sets the service-wide debug setting, one value that is overwritten by each accepted call.
void ServiceProperty::setDebugSetting(const ACE_CString& setting) {
    DebugSetting value = textToDebugSetting(setting);
    // An absent setting becomes NONE before the check for UNKNOWN, so leaving it out is valid
    // while an unrecognised text is refused and the previous debugSetting_ stays.
    if (value == DEBUG_SETTING_NOT_SET) value = DEBUG_SETTING_NONE;
    if (value == DEBUG_SETTING_UNKNOWN) TEP_RAISE_CONTROL_ERROR(DEBUG_SETTING_INVALID, setting, serviceName_);
    debugSetting_ = value;
}

}  // namespace tep
