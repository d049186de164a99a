#include "ControlErrors.h"
#include "KeloI18n.h"
#include "ServiceProperty.h"
#include "TepErrors.h"

#include <log4cxx/logger.h>

#include <cstring>

// The error-handling half of ServiceProperty: setters, lookups and the
// completeness check. Debug lines are built only when DEBUG is on, since the
// lookups run once per task.

namespace {

using namespace tep;

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.backend.ServiceProperty");
    return instance;
}

// createService to sessionLeave: the methods whose control codes matter most.
bool isSessionMethod(ServiceMethod method) {
    return method == METHOD_CREATE_SERVICE || method == METHOD_SESSION_ENTER || method == METHOD_INVOKE ||
           method == METHOD_SESSION_LEAVE;
}

bool carriesWorkload(ServiceMethod method) { return method == METHOD_SESSION_ENTER || method == METHOD_INVOKE; }

// The debug lookups treat an update of the session's data as its entry.
ServiceMethod debugMethod(ServiceMethod method) {
    return method == METHOD_SESSION_UPDATE ? METHOD_SESSION_ENTER : method;
}

SiAction defaultTimeoutOrExitActionOnSI(ServiceMethod method) {
    switch (method) {
    case METHOD_REGISTER:
    case METHOD_CREATE_SERVICE:
    case METHOD_SESSION_ENTER:
        return SI_BLOCK_HOST;
    case METHOD_INVOKE:
    case METHOD_SESSION_LEAVE:
        return SI_RESTART_SERVICE;
    default:
        return SI_ACTION_UNKNOWN;
    }
}

WorkloadAction defaultTimeoutOrExitActionOnWorkload(ServiceMethod method) {
    return carriesWorkload(method) ? WORKLOAD_RETRY : WORKLOAD_UNKNOWN;
}

DebugAction defaultTimeoutOrExitDebugAction(ServiceMethod method) {
    const bool known = method == METHOD_REGISTER || (method >= METHOD_CREATE_SERVICE && method <= METHOD_DESTROY_SERVICE);
    return known ? DEBUG_ACTION_WRITE_REPLAY_FILES : DEBUG_ACTION_NOT_SET;
}

WorkloadAction defaultExceptionActionOnWorkload(ServiceMethod method, ExceptionType type) {
    if (!carriesWorkload(method)) return WORKLOAD_UNKNOWN;
    if (type == FAILURE_FATAL) return WORKLOAD_FAIL;
    return type == FAILURE_FAILURE ? WORKLOAD_RETRY : WORKLOAD_UNKNOWN;
}

// The catalogue text, or "ERROR" when it cannot be built. A failed lookup
// does not replace the thread's last error, which may be the caller's.
ACE_CString catalogueText(int32_t messageId, const vor::ArgList& arguments) {
    IVorErrorInfo* kept = vor::takeLastError();
    ACE_CString text = vor::formatMessageArgs(messageId, arguments);
    vor::setLastError(kept);
    return text.length() > 0 ? text : ACE_CString("ERROR");
}

bool holdsCode(const ServiceProperty::ControlCodeList* list, int32_t code) {
    if (list)
        for (const ControlCodeEntry& entry : *list)
            if (ServiceProperty::isCodeInCodes(entry.codes, code)) return true;
    return false;
}

ACE_CString methodText(ServiceMethod method) { return serviceMethodToText(method); }

}  // namespace

// Which catalogue messages a control-code lookup logs, and for which methods.
struct tep::ServiceProperty::CodeLookup {
    bool exception;
    ExceptionType type;
    // The level of the "code not configured" message.
    log4cxx::LevelPtr unmatchedLevel;
    // Also for register and destroyService ("code not configured") and for
    // every method ("no default entry").
    bool everyMethod;
};

namespace tep {

// --- setters ---

namespace {

// The actions of a time-out or an exit with their defaults filled in.
ActionsPair timeoutOrExitActions(const char* operation, const char* kind, ServiceMethod method,
                                 const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                 const ACE_CString& customizedDebugAction, const ACE_CString& methodName,
                                 const ACE_CString& serviceName, const ACE_CString& applicationName) {
    ActionsPair actions(textToAction(actionOnSI), textToResult(actionOnWorkload),
                        textToDebugAction(customizedDebugAction));
    if (actions.actionOnSI == SI_ACTION_UNKNOWN) actions.actionOnSI = defaultTimeoutOrExitActionOnSI(method);
    if (actions.actionOnWorkload == WORKLOAD_UNKNOWN)
        actions.actionOnWorkload = defaultTimeoutOrExitActionOnWorkload(method);
    const bool isExit = std::strcmp(kind, "Exit") == 0;
    if (actions.debugAction == DEBUG_ACTION_NOT_SET) {
        actions.debugAction = DEBUG_ACTION_WRITE_REPLAY_FILES;
        LOG4CXX_DEBUG(logger(), operation << ": " << operation << ": The customizedDebugAction is not configured for <"
                                          << kind << ">, method <" << methodText(method).c_str() << ">  in service <"
                                          << serviceName.c_str() << "> of application <" << applicationName.c_str()
                                          << ">. The default action <"
                                          << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    } else if (actions.debugAction == DEBUG_ACTION_UNKNOWN) {
        LOG4CXX_DEBUG(logger(), operation << ": " << operation << ": Invalid customizedDebugAction <"
                                          << customizedDebugAction.c_str() << "> is configured for <" << kind
                                          << ">, method <" << methodText(method).c_str() << "> in service <"
                                          << serviceName.c_str() << "> of application <" << applicationName.c_str()
                                          << ">.");
        TEP_RAISE_CONTROL_ERROR(DEBUG_ACTION_INVALID, customizedDebugAction, serviceName, kind, methodName, "N/A");
    } else if (isExit) {
        LOG4CXX_DEBUG(logger(), operation << ": " << operation << ": The customizedDebugAction is configured for <Exit>, method <"
                                          << methodText(method).c_str() << ">  in service <" << serviceName.c_str()
                                          << "> of application <" << applicationName.c_str()
                                          << ">. The customized action <"
                                          << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    }
    return actions;
}

}  // namespace

void ServiceProperty::setServiceTimeoutActions(const ACE_CString& method, const ACE_CString& duration,
                                               const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                               const ACE_CString& customizedDebugAction) {
    const ServiceMethod m = textToServiceMethod(method);
    const int32_t seconds = toLong(duration);
    if (m == METHOD_UNKNOWN || seconds < 0)
        TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Timeout", method, "", actionOnSI);
    TimeoutEntry entry;
    entry.actions = timeoutOrExitActions("ServiceProperty::setServiceTimeoutActions()", "Timeout", m, actionOnSI,
                                         actionOnWorkload, customizedDebugAction, method, serviceName_,
                                         applicationName_);
    entry.duration = seconds;
    timeoutActions_[m] = entry;
}

void ServiceProperty::setServiceExitActions(const ACE_CString& method, const ACE_CString& actionOnSI,
                                            const ACE_CString& actionOnWorkload,
                                            const ACE_CString& customizedDebugAction) {
    const ServiceMethod m = textToServiceMethod(method);
    if (m == METHOD_UNKNOWN) TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Exit", method, "", actionOnSI);
    exitActions_[m] = timeoutOrExitActions("ServiceProperty::setServiceExitActions()", "Exit", m, actionOnSI,
                                           actionOnWorkload, customizedDebugAction, method, serviceName_,
                                           applicationName_);
}

void ServiceProperty::setServiceReturnActions(const ACE_CString& method, const ACE_CString& codes,
                                              const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                              const ACE_CString& customizedDebugAction) {
    static const char q[] = "ServiceProperty::setServiceReturnActions()";
    const ServiceMethod m = textToServiceMethod(method);
    if (m == METHOD_UNKNOWN) TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Return code", method, actionOnSI, codes);
    ActionsPair actions(textToAction(actionOnSI), textToResult(actionOnWorkload),
                        textToDebugAction(customizedDebugAction));
    if (actions.actionOnSI == SI_ACTION_UNKNOWN) {
        actions.actionOnSI = SI_KEEP_ALIVE;
        LOG4CXX_DEBUG(logger(), q << ": The actionOnSI of the control code <" << codes.c_str()
                                  << "> is not configured for <Return> of <" << methodText(m).c_str() << ">  in the service <"
                                  << serviceName_.c_str() << "> of the application <" << applicationName_.c_str()
                                  << ">. The default action <keepAlive> will be adopted.");
    }
    if (actions.actionOnWorkload == WORKLOAD_UNKNOWN && carriesWorkload(m)) {
        actions.actionOnWorkload = WORKLOAD_SUCCEED;
        LOG4CXX_DEBUG(logger(), q << ": The actionOnWorkload of the control code <" << codes.c_str()
                                  << "> is not configured for <Return> of <" << methodText(m).c_str() << ">  in the service <"
                                  << serviceName_.c_str() << "> of the application <" << applicationName_.c_str()
                                  << ">. The default action <succeed> will be adopted.");
    }
    if (actions.debugAction == DEBUG_ACTION_NOT_SET) {
        actions.debugAction = DEBUG_ACTION_NONE;
        LOG4CXX_DEBUG(logger(), q << ": " << q << ": The customizedDebugAction for control codes <" << codes.c_str()
                                  << "> is not configured for <Return> of method <" << methodText(m).c_str()
                                  << "> in service <" << serviceName_.c_str() << ">, application <"
                                  << applicationName_.c_str() << ">. The default action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    } else if (actions.debugAction == DEBUG_ACTION_UNKNOWN) {
        LOG4CXX_DEBUG(logger(), q << ": " << q << ": Invalid customizedDebugAction <" << customizedDebugAction.c_str()
                                  << "> for control codes <" << codes.c_str()
                                  << "> is configured for <Return> of method <" << methodText(m).c_str() << "> in service <"
                                  << serviceName_.c_str() << ">, application <" << applicationName_.c_str() << ">.");
        TEP_RAISE_CONTROL_ERROR(DEBUG_ACTION_INVALID, customizedDebugAction, serviceName_, "Return code", method,
                                codes);
    } else {
        LOG4CXX_DEBUG(logger(), q << ": " << q << ": The customizedDebugAction for control codes <" << codes.c_str()
                                  << "> is configured for <Return> of method <" << methodText(m).c_str() << "> in service <"
                                  << serviceName_.c_str() << ">, application <" << applicationName_.c_str()
                                  << ">. The configured action <" << debugActionToText(actions.debugAction).c_str()
                                  << "> will be adopted.");
    }
    ControlCodeEntry entry;
    entry.actions = actions;
    entry.codes = codes.length() > 0 ? codes : ACE_CString("0");
    validateCodes(entry.codes, "Return code", method, actionOnSI, actionOnWorkload);
    returnActions_[m].push_back(entry);
}

void ServiceProperty::setServiceExceptionActions(const ACE_CString& method, const ACE_CString& type,
                                                 const ACE_CString& codes, const ACE_CString& actionOnSI,
                                                 const ACE_CString& actionOnWorkload,
                                                 const ACE_CString& customizedDebugAction) {
    static const char q[] = "ServiceProperty::setServiceExceptionActions()";
    const ServiceMethod m = textToServiceMethod(method);
    const ExceptionType t = textToFailureType(type);
    if (m == METHOD_UNKNOWN || t == FAILURE_TYPE_UNKNOWN)
        TEP_RAISE_CONTROL_ERROR(CONTROL_SETTING_INVALID, "Exception code", method, codes, actionOnSI);
    ActionsPair actions(textToAction(actionOnSI), textToResult(actionOnWorkload),
                        textToDebugAction(customizedDebugAction));
    const ACE_CString typeText = failureTypeToText(t);
    if (actions.actionOnSI == SI_ACTION_UNKNOWN) {
        actions.actionOnSI = m == METHOD_CREATE_SERVICE ? SI_BLOCK_HOST : SI_KEEP_ALIVE;
        LOG4CXX_DEBUG(logger(), q << ": The actionOnSI of the control code <" << codes.c_str()
                                  << "> is not configured for <" << typeText.c_str() << ">exception of <" << methodText(m).c_str()
                                  << ">  in the service <" << serviceName_.c_str() << "> of the application <"
                                  << applicationName_.c_str() << ">. The default action <"
                                  << actionToText(actions.actionOnSI).c_str() << "> will be adopted.");
    }
    if (actions.actionOnWorkload == WORKLOAD_UNKNOWN && carriesWorkload(m)) {
        actions.actionOnWorkload = defaultExceptionActionOnWorkload(m, t);
        LOG4CXX_DEBUG(logger(), q << ": The actionOnWorkload of the control code <" << codes.c_str()
                                  << "> is not configured for <" << typeText.c_str() << ">exception of <" << methodText(m).c_str()
                                  << ">  in the service <" << serviceName_.c_str() << "> of the application <"
                                  << applicationName_.c_str() << ">. The default action <"
                                  << resultToText(actions.actionOnWorkload).c_str() << "> will be adopted.");
    }
    if (actions.debugAction == DEBUG_ACTION_NOT_SET) {
        actions.debugAction = DEBUG_ACTION_WRITE_REPLAY_FILES;
        LOG4CXX_DEBUG(logger(), q << ": " << q << ": The customizedDebugAction for control code <" << codes.c_str()
                                  << "> is not configured for exception type <" << typeText.c_str() << ">, method <"
                                  << methodText(m).c_str() << ">  in service <" << serviceName_.c_str() << ">, application <"
                                  << applicationName_.c_str() << ">. The default action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    } else if (actions.debugAction == DEBUG_ACTION_UNKNOWN) {
        LOG4CXX_DEBUG(logger(), q << ": " << q << ": Invalid customizedDebugAction <" << customizedDebugAction.c_str()
                                  << "> configured for control codes <" << codes.c_str() << ">, exception type <"
                                  << typeText.c_str() << ">, method <" << methodText(m).c_str() << "> in service <"
                                  << serviceName_.c_str() << ">, application <" << applicationName_.c_str() << ">.");
        TEP_RAISE_CONTROL_ERROR(DEBUG_ACTION_INVALID, customizedDebugAction, serviceName_, "Exception code", method,
                                codes);
    } else {
        LOG4CXX_DEBUG(logger(), q << ": " << q << ": The customizedDebugAction for control code <" << codes.c_str()
                                  << "> is configured for exception type <" << typeText.c_str() << ">, method <"
                                  << methodText(m).c_str() << ">  in service <" << serviceName_.c_str() << ">, application <"
                                  << applicationName_.c_str() << ">. The configured action <"
                                  << debugActionToText(actions.debugAction).c_str() << "> will be adopted.");
    }
    ControlCodeEntry entry;
    entry.actions = actions;
    entry.codes = codes.length() > 0 ? codes : ACE_CString("0");
    validateCodes(entry.codes, "Exception code", method, actionOnSI, actionOnWorkload);
    exceptionActions_[m][t].push_back(entry);
}

void ServiceProperty::setDebugSetting(const ACE_CString& setting) {
    DebugSetting value = textToDebugSetting(setting);
    if (value == DEBUG_SETTING_NOT_SET) value = DEBUG_SETTING_NONE;
    if (value == DEBUG_SETTING_UNKNOWN) TEP_RAISE_CONTROL_ERROR(DEBUG_SETTING_INVALID, setting, serviceName_);
    debugSetting_ = value;
}

// --- time-out and exit lookups ---

const ActionsPair* ServiceProperty::findTimeout(ServiceMethod method) const {
    auto found = timeoutActions_.find(method);
    return found == timeoutActions_.end() ? nullptr : &found->second.actions;
}

const ActionsPair* ServiceProperty::findExit(ServiceMethod method) const {
    auto found = exitActions_.find(method);
    return found == exitActions_.end() ? nullptr : &found->second;
}

SiAction ServiceProperty::getActionOnSIForServiceTimeout(ServiceMethod method) const {
    const ActionsPair* configured = findTimeout(method);
    SiAction action = configured ? configured->actionOnSI : SI_ACTION_UNKNOWN;
    if (action == SI_ACTION_UNKNOWN) action = defaultTimeoutOrExitActionOnSI(method);
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getActionOnSIForServiceTimeout():  Timeout - configured action on SI for <"
                                << methodText(method).c_str() << "> is <" << actionToText(action).c_str() << ">.");
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceTimeout(ServiceMethod method) const {
    const ActionsPair* configured = findTimeout(method);
    WorkloadAction action = configured ? configured->actionOnWorkload : WORKLOAD_UNKNOWN;
    if (action == WORKLOAD_UNKNOWN) action = defaultTimeoutOrExitActionOnWorkload(method);
    LOG4CXX_DEBUG(logger(),
                  "ServiceProperty::getActionOnWorkloadForServiceTimeout():  Timeout - configured action on workload for <"
                      << methodText(method).c_str() << "> is <" << resultToText(action).c_str() << ">.");
    return action;
}

DebugAction ServiceProperty::getDebugActionForServiceTimeout(ServiceMethod method) const {
    const ServiceMethod m = debugMethod(method);
    const ActionsPair* configured = findTimeout(m);
    DebugAction action = configured ? configured->debugAction : DEBUG_ACTION_NOT_SET;
    if (action == DEBUG_ACTION_NOT_SET) {
        action = defaultTimeoutOrExitDebugAction(m);
        LOG4CXX_DEBUG(logger(), "ServiceProperty::getDebugActionForServiceTimeout():  Timeout not configured for <"
                                    << methodText(method).c_str() << ">. Using default debug action.");
    } else {
        LOG4CXX_DEBUG(logger(), "ServiceProperty::getDebugActionForServiceTimeout():  Timeout - configured debug action for <"
                                    << methodText(method).c_str() << "> is <" << debugActionToText(action).c_str() << ">.");
    }
    return action;
}

int32_t ServiceProperty::getMethodTimeout(ServiceMethod method) const {
    static const int32_t DEFAULT_REGISTER_SECONDS = 60;
    const ServiceMethod m = method == METHOD_REREGISTER      ? METHOD_REGISTER
                            : method == METHOD_SESSION_UPDATE ? METHOD_SESSION_ENTER
                                                              : method;
    auto configured = timeoutActions_.find(m);
    int32_t seconds = configured == timeoutActions_.end() ? 0 : configured->second.duration;
    if (m == METHOD_REGISTER && seconds == 0) seconds = DEFAULT_REGISTER_SECONDS;
    // Registering again after a reallocation gets three times as long.
    if (method == METHOD_REREGISTER) seconds *= 3;
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getMethodTimeout():  Timeout - configured duration for <"
                                << methodText(method).c_str() << "> is <" << seconds << ">.");
    return seconds;
}

SiAction ServiceProperty::getActionOnSIForServiceExit(ServiceMethod method) const {
    const ActionsPair* configured = findExit(method);
    SiAction action = configured ? configured->actionOnSI : SI_ACTION_UNKNOWN;
    if (action == SI_ACTION_UNKNOWN) action = defaultTimeoutOrExitActionOnSI(method);
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getActionOnSIForServiceExit():  Exit - configured action on SI for <"
                                << methodText(method).c_str() << "> is <" << actionToText(action).c_str() << ">.");
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceExit(ServiceMethod method) const {
    const ActionsPair* configured = findExit(method);
    WorkloadAction action = configured ? configured->actionOnWorkload : WORKLOAD_UNKNOWN;
    if (action == WORKLOAD_UNKNOWN) action = defaultTimeoutOrExitActionOnWorkload(method);
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getActionOnWorkloadForServiceExit():  Exit - configured action on workload for <"
                                << methodText(method).c_str() << "> is <" << resultToText(action).c_str() << ">.");
    return action;
}

DebugAction ServiceProperty::getDebugActionForServiceExit(ServiceMethod method) const {
    const ServiceMethod m = debugMethod(method);
    const ActionsPair* configured = findExit(m);
    DebugAction action = configured ? configured->debugAction : DEBUG_ACTION_NOT_SET;
    if (action == DEBUG_ACTION_NOT_SET) {
        action = defaultTimeoutOrExitDebugAction(m);
        LOG4CXX_DEBUG(logger(), "ServiceProperty::getDebugActionForServiceExit():  Exit - debug action not defined for <"
                                    << methodText(method).c_str() << ">. Use default debug action.");
    }
    return action;
}

// --- return and exception lookups ---

const ServiceProperty::ControlCodeList* ServiceProperty::returnList(ServiceMethod method) const {
    auto found = returnActions_.find(method);
    return found == returnActions_.end() ? nullptr : &found->second;
}

const ServiceProperty::ControlCodeList* ServiceProperty::exceptionList(ServiceMethod method, ExceptionType type) const {
    auto byMethod = exceptionActions_.find(method);
    if (byMethod == exceptionActions_.end()) return nullptr;
    auto byType = byMethod->second.find(type);
    return byType == byMethod->second.end() ? nullptr : &byType->second;
}

// The first entry naming the code; else, for a code other than 0, the first
// entry naming 0; else none, and the caller answers its default.
const ActionsPair* ServiceProperty::matchControlCode(const ControlCodeList* list, ServiceMethod method, int32_t code,
                                                     const CodeLookup& lookup) const {
    if (list)
        for (const ControlCodeEntry& entry : *list)
            if (isCodeInCodes(entry.codes, code)) return &entry.actions;
    const ACE_CString methodName = serviceMethodToText(method);
    const ACE_CString typeName = failureTypeToText(lookup.type);
    if (code != 0) {
        const bool warn = isSessionMethod(method) ||
                          (lookup.everyMethod && (method == METHOD_REGISTER || method == METHOD_DESTROY_SERVICE));
        if (warn && logger()->isEnabledFor(lookup.unmatchedLevel)) {
            const ACE_CString codeText = toString(code);
            const ACE_CString text =
                lookup.exception ? catalogueText(MSG_EXCEPTION_CODE_UNCONFIGURED,
                                                 {codeText, typeName, methodName, serviceName_, applicationName_})
                                 : catalogueText(MSG_RETURN_CODE_UNCONFIGURED,
                                                 {codeText, methodName, serviceName_, applicationName_});
            LOG4CXX_LOG(logger(), lookup.unmatchedLevel, text.c_str());
        }
        if (list)
            for (const ControlCodeEntry& entry : *list)
                if (isCodeInCodes(entry.codes, 0)) return &entry.actions;
    }
    if ((isSessionMethod(method) || lookup.everyMethod) && logger()->isDebugEnabled()) {
        const ACE_CString text =
            lookup.exception
                ? catalogueText(MSG_EXCEPTION_DEFAULT_MISSING, {typeName, methodName, serviceName_, applicationName_})
                : catalogueText(MSG_RETURN_DEFAULT_MISSING, {methodName, serviceName_, applicationName_});
        LOG4CXX_DEBUG(logger(), text.c_str());
    }
    return nullptr;
}

SiAction ServiceProperty::getActionOnSIForServiceReturn(ServiceMethod method, int32_t code) const {
    const CodeLookup lookup{false, FAILURE_TYPE_UNKNOWN, log4cxx::Level::getWarn(), false};
    const ActionsPair* found = matchControlCode(returnList(method), method, code, lookup);
    const SiAction action =
        found ? found->actionOnSI : (isSessionMethod(method) ? SI_KEEP_ALIVE : SI_ACTION_UNKNOWN);
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getActionOnSIForServiceReturn():  ServiceReturn - configured action on SI for <"
                                << methodText(method).c_str() << "> is <" << actionToText(action).c_str()
                                << "> for control code: " << code);
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceReturn(ServiceMethod method, int32_t code) const {
    const CodeLookup lookup{false, FAILURE_TYPE_UNKNOWN, log4cxx::Level::getWarn(), false};
    const ActionsPair* found = matchControlCode(returnList(method), method, code, lookup);
    const WorkloadAction action =
        found ? found->actionOnWorkload : (carriesWorkload(method) ? WORKLOAD_SUCCEED : WORKLOAD_UNKNOWN);
    LOG4CXX_DEBUG(logger(),
                  "ServiceProperty::getActionOnWorkloadForServiceReturn():  ServiceReturn - configured action on workload for <"
                      << methodText(method).c_str() << "> is <" << resultToText(action).c_str()
                      << "> for control code: " << code);
    return action;
}

DebugAction ServiceProperty::getDebugActionForServiceReturn(ServiceMethod method, int32_t code) const {
    const ServiceMethod m = debugMethod(method);
    const CodeLookup lookup{false, FAILURE_TYPE_UNKNOWN, log4cxx::Level::getInfo(), false};
    const ActionsPair* found = matchControlCode(returnList(m), m, code, lookup);
    const DebugAction action = found ? found->debugAction : DEBUG_ACTION_NONE;
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getDebugActionForServiceReturn():  ServiceReturn - configured debug action for <"
                                << methodText(m).c_str() << "> is <" << debugActionToText(action).c_str()
                                << "> for control code: " << code);
    return action;
}

SiAction ServiceProperty::getActionOnSIForServiceException(ServiceMethod method, ExceptionType type,
                                                           int32_t code) const {
    const CodeLookup lookup{true, type, log4cxx::Level::getWarn(), false};
    const ActionsPair* found = matchControlCode(exceptionList(method, type), method, code, lookup);
    SiAction action = SI_ACTION_UNKNOWN;
    if (found)
        action = found->actionOnSI;
    else if (method == METHOD_CREATE_SERVICE)
        action = SI_BLOCK_HOST;
    else if (isSessionMethod(method))
        action = SI_KEEP_ALIVE;
    LOG4CXX_DEBUG(logger(), "ServiceProperty::getActionOnSIForServiceException():  ServiceReturn - configured action on SI for <"
                                << methodText(method).c_str() << "> is <" << actionToText(action).c_str()
                                << "> for control code: <" << code << "> with <" << failureTypeToText(type).c_str()
                                << "> exception.");
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceException(ServiceMethod method, ExceptionType type,
                                                                       int32_t code) const {
    const CodeLookup lookup{true, type, log4cxx::Level::getWarn(), false};
    const ActionsPair* found = matchControlCode(exceptionList(method, type), method, code, lookup);
    const WorkloadAction action = found ? found->actionOnWorkload : defaultExceptionActionOnWorkload(method, type);
    LOG4CXX_DEBUG(logger(),
                  "ServiceProperty::getActionOnWorkloadForServiceException():  ServiceReturn - configured action on workload for <"
                      << methodText(method).c_str() << "> is <" << resultToText(action).c_str() << "> for control code: <"
                      << code << "> with <" << failureTypeToText(type).c_str() << "> exception.");
    return action;
}

DebugAction ServiceProperty::getDebugActionForServiceException(ServiceMethod method, ExceptionType type,
                                                               int32_t code) const {
    const ServiceMethod m = debugMethod(method);
    const CodeLookup lookup{true, type, log4cxx::Level::getWarn(), true};
    const ActionsPair* found = matchControlCode(exceptionList(m, type), m, code, lookup);
    const DebugAction action = found ? found->debugAction : DEBUG_ACTION_WRITE_REPLAY_FILES;
    LOG4CXX_DEBUG(logger(),
                  "ServiceProperty::getDebugActionForServiceException():  ServiceReturn - configured debug action for <"
                      << methodText(m).c_str() << "> is <" << debugActionToText(action).c_str() << "> for control code: <"
                      << code << "> with <" << failureTypeToText(type).c_str() << "> exception.");
    return action;
}

void ServiceProperty::checkDefaultControlCode() const {
    static const ServiceMethod methods[] = {METHOD_CREATE_SERVICE, METHOD_SESSION_ENTER, METHOD_INVOKE,
                                            METHOD_SESSION_LEAVE};
    for (ServiceMethod method : methods) {
        const ACE_CString methodName = serviceMethodToText(method);
        if (!holdsCode(returnList(method), 0))
            LOG4CXX_WARN(logger(), catalogueText(MSG_RETURN_DEFAULT_MISSING,
                                                 {methodName, serviceName_, applicationName_}).c_str());
        for (ExceptionType type : {FAILURE_FAILURE, FAILURE_FATAL})
            if (!holdsCode(exceptionList(method, type), 0))
                LOG4CXX_WARN(logger(), catalogueText(MSG_EXCEPTION_DEFAULT_MISSING,
                                                     {failureTypeToText(type), methodName, serviceName_,
                                                      applicationName_}).c_str());
    }
}

}  // namespace tep
