/*
 * Answers which action follows a time-out, an exit, a return code or an exception of a service
 * method, and how long a method may run. Time-outs and exits are found by method alone; returns
 * and exceptions go through matchControlCode, which tries the exact code and then code 0. When
 * nothing matches, each public lookup supplies its own default, and some of those defaults are the
 * UNKNOWN value. The methods are const and read the maps that the setters fill;
 * checkDefaultControlCode reports which lists have no entry for code 0.
 */
#include "servers/tep/daemon/settings/ControlDefaults.h"
#include "base/KeloI18n.h"
#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"

// The lookups of a service's error-handling configuration, with their
// built-in defaults, and the completeness check. They run once per task, so
// their debug lines are built only when DEBUG is on.

namespace {

using namespace tep;

const log4cxx::LoggerPtr& servicePropertyLookupsLogger() {
    return servicePropertyLogger();
}

ACE_CString servicePropertyLookupsMethodText(ServiceMethod method) {
    return serviceMethodToText(method);
}

// Tells whether some entry names exactly this code. It has no fallback to 0 and logs nothing,
// which is what the completeness check needs; a null list counts as one without entries.
bool holdsCode(const ServiceProperty::ControlCodeList* list, int32_t code) {
    if (list)
        for (const ControlCodeEntry& entry : *list)
            if (entry.codes.contains(code)) return true;
    return false;
}

}  // namespace

// Which catalogue messages a control-code lookup logs, and for which methods.
struct tep::ServiceProperty::CodeLookup {
    // Selects between the exception and the return wording of both messages. The wordings take
    // different arguments: the exception ones also name the type.
    bool exception;
    // Used for the message text alone, as the caller has already picked the list for the type.
    // Return lookups pass FAILURE_TYPE_UNKNOWN, and their messages don't show it.
    ExceptionType type;
    // The level of the "code not configured" message: asked for only when a
    // code is not configured, since each level object handed out is counted.
    log4cxx::LevelPtr (*unmatchedLevel)();
    // Also for register and destroyService ("code not configured") and for
    // every method ("no default entry").
    bool everyMethod;
};

namespace tep {

// --- time-out and exit lookups ---

const ActionsPair* ServiceProperty::findTimeout(ServiceMethod method) const {
    // Null means that no time-out is configured for the method. Otherwise the pointer leads into
    // the stored entry, not to a copy, so a later setServiceTimeoutActions for this method changes
    // what it shows.
    auto found = timeoutActions_.find(method);
    return found == timeoutActions_.end() ? nullptr : &found->second.actions;
}

const ActionsPair* ServiceProperty::findExit(ServiceMethod method) const {
    auto found = exitActions_.find(method);
    return found == exitActions_.end() ? nullptr : &found->second;
}

// Falls back to the default in two cases: no entry, or an entry whose SI action is UNKNOWN. The
// method is used as given, without the debugMethod mapping of the debug lookups.
SiAction ServiceProperty::getActionOnSIForServiceTimeout(ServiceMethod method) const {
    const ActionsPair* configured = findTimeout(method);
    SiAction action = configured ? configured->actionOnSI : SI_ACTION_UNKNOWN;
    if (action == SI_ACTION_UNKNOWN) action = defaultTimeoutOrExitActionOnSI(method);
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                  "ServiceProperty::getActionOnSIForServiceTimeout():  Timeout - configured action on SI for <"
                      << servicePropertyLookupsMethodText(method).c_str() << "> is <" << actionToText(action).c_str() << ">.");
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceTimeout(ServiceMethod method) const {
    const ActionsPair* configured = findTimeout(method);
    WorkloadAction action = configured ? configured->actionOnWorkload : WORKLOAD_UNKNOWN;
    // The same default function that the setter uses, so an unconfigured time-out and one
    // configured without a workload action give the same answer.
    if (action == WORKLOAD_UNKNOWN) action = defaultTimeoutOrExitActionOnWorkload(method);
    LOG4CXX_DEBUG(
        servicePropertyLookupsLogger(),
        "ServiceProperty::getActionOnWorkloadForServiceTimeout():  Timeout - configured action on workload for <"
            << servicePropertyLookupsMethodText(method).c_str() << "> is <" << resultToText(action).c_str() << ">.");
    return action;
}

DebugAction ServiceProperty::getDebugActionForServiceTimeout(ServiceMethod method) const {
    // Debug actions are configured under the method that debugMethod returns, so both the entry
    // and the default are taken for m. The log lines still name the method that was asked for.
    const ServiceMethod m = debugMethod(method);
    const ActionsPair* configured = findTimeout(m);
    DebugAction action = configured ? configured->debugAction : DEBUG_ACTION_NOT_SET;
    if (action == DEBUG_ACTION_NOT_SET) {
        action = defaultTimeoutOrExitDebugAction(m);
        LOG4CXX_DEBUG(servicePropertyLookupsLogger(), "ServiceProperty::getDebugActionForServiceTimeout():  Timeout not configured for <"
                                    << servicePropertyLookupsMethodText(method).c_str() << ">. Using default debug action.");
    } else {
        LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                      "ServiceProperty::getDebugActionForServiceTimeout():  Timeout - configured debug action for <"
                          << servicePropertyLookupsMethodText(method).c_str() << "> is <" << debugActionToText(action).c_str() << ">.");
    }
    return action;
}

// Gives the duration in seconds. Two methods have no duration of their own and borrow one:
// METHOD_REREGISTER from METHOD_REGISTER, METHOD_SESSION_UPDATE from METHOD_SESSION_ENTER. Apart
// from registering, an unconfigured method answers 0, and the caller has to know that this means
// no configured duration.
int32_t ServiceProperty::getMethodTimeout(ServiceMethod method) const {
    static const int32_t DEFAULT_REGISTER_SECONDS = 60;
    const ServiceMethod m = method == METHOD_REREGISTER       ? METHOD_REGISTER
                            : method == METHOD_SESSION_UPDATE ? METHOD_SESSION_ENTER
                                                              : method;
    auto configured = timeoutActions_.find(m);
    int32_t seconds = configured == timeoutActions_.end() ? 0 : configured->second.duration;
    // Tests m, so that registering again gets the default as well, and does so before the
    // multiplication. Without configuration METHOD_REGISTER answers 60 and METHOD_REREGISTER 60 *
    // 3 = 180; with 100 configured they answer 100 and 300.
    if (m == METHOD_REGISTER && seconds == 0) seconds = DEFAULT_REGISTER_SECONDS;
    // Registering again after a reallocation gets three times as long.
    if (method == METHOD_REREGISTER) seconds *= 3;
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(), "ServiceProperty::getMethodTimeout():  Timeout - configured duration for <"
                                << servicePropertyLookupsMethodText(method).c_str() << "> is <" << seconds << ">.");
    return seconds;
}

// The exit twin of getActionOnSIForServiceTimeout: another map, but the same default, so without
// configuration both events lead to the same SI action.
SiAction ServiceProperty::getActionOnSIForServiceExit(ServiceMethod method) const {
    const ActionsPair* configured = findExit(method);
    SiAction action = configured ? configured->actionOnSI : SI_ACTION_UNKNOWN;
    if (action == SI_ACTION_UNKNOWN) action = defaultTimeoutOrExitActionOnSI(method);
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(), "ServiceProperty::getActionOnSIForServiceExit():  Exit - configured action on SI for <"
                                << servicePropertyLookupsMethodText(method).c_str() << "> is <" << actionToText(action).c_str() << ">.");
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceExit(ServiceMethod method) const {
    const ActionsPair* configured = findExit(method);
    WorkloadAction action = configured ? configured->actionOnWorkload : WORKLOAD_UNKNOWN;
    if (action == WORKLOAD_UNKNOWN) action = defaultTimeoutOrExitActionOnWorkload(method);
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                  "ServiceProperty::getActionOnWorkloadForServiceExit():  Exit - configured action on workload for <"
                      << servicePropertyLookupsMethodText(method).c_str() << "> is <" << resultToText(action).c_str() << ">.");
    return action;
}

// Maps the method through debugMethod like the time-out lookup. It logs when the default is used;
// a configured action is returned without a line.
DebugAction ServiceProperty::getDebugActionForServiceExit(ServiceMethod method) const {
    const ServiceMethod m = debugMethod(method);
    const ActionsPair* configured = findExit(m);
    DebugAction action = configured ? configured->debugAction : DEBUG_ACTION_NOT_SET;
    if (action == DEBUG_ACTION_NOT_SET) {
        action = defaultTimeoutOrExitDebugAction(m);
        LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                      "ServiceProperty::getDebugActionForServiceExit():  Exit - debug action not defined for <"
                          << servicePropertyLookupsMethodText(method).c_str() << ">. Use default debug action.");
    }
    return action;
}

// --- return and exception lookups ---

const ServiceProperty::ControlCodeList* ServiceProperty::returnList(ServiceMethod method) const {
    // Null stands for a method without return entries. matchControlCode and holdsCode both accept
    // that, so callers pass the result on unchecked.
    auto found = returnActions_.find(method);
    return found == returnActions_.end() ? nullptr : &found->second;
}

const ServiceProperty::ControlCodeList* ServiceProperty::exceptionList(ServiceMethod method, ExceptionType type) const {
    auto byMethod = exceptionActions_.find(method);
    // Uses find at both levels because a subscript would insert empty lists, which a const method
    // can't do. A method with entries for one type alone still gives null for the other type.
    if (byMethod == exceptionActions_.end()) return nullptr;
    auto byType = byMethod->second.find(type);
    return byType == byMethod->second.end() ? nullptr : &byType->second;
}

// The first entry naming the code; else, for a code other than 0, the first
// entry naming 0; else none, and the caller answers its default.
const ActionsPair* ServiceProperty::matchControlCode(const ControlCodeList* list, ServiceMethod method, int32_t code,
                                                     const CodeLookup& lookup) const {
    // The exact code is searched through the whole list before 0 is considered, so an entry for 0
    // placed first doesn't hide a later entry for the code. With entries "0" and then "5", code 5
    // gets the second entry.
    if (list)
        for (const ControlCodeEntry& entry : *list)
            if (entry.codes.contains(code)) return &entry.actions;
    // The texts only for a line that is written: most lookups log nothing.
    if (code != 0) {
        // The message is for session methods; register and destroyService join in when the lookup
        // sets everyMethod. For other methods the level stays null and the code is handled without
        // this message.
        const bool warn = isSessionMethod(method) ||
                          (lookup.everyMethod && (method == METHOD_REGISTER || method == METHOD_DESTROY_SERVICE));
        const log4cxx::LevelPtr level = warn ? lookup.unmatchedLevel() : nullptr;
        // The null test has to come first: a null level means that no message is wanted, and the
        // logger must not be asked about it.
        if (level && servicePropertyLookupsLogger()->isEnabledFor(level)) {
            const ACE_CString methodName = serviceMethodToText(method);
            const ACE_CString typeName = failureTypeToText(lookup.type);
            const ACE_CString codeText = toString(code);
            const ACE_CString text =
                lookup.exception ? catalogueText(MSG_EXCEPTION_CODE_UNCONFIGURED,
                                                 {codeText, typeName, methodName, serviceName_, applicationName_})
                                 : catalogueText(MSG_RETURN_CODE_UNCONFIGURED,
                                                 {codeText, methodName, serviceName_, applicationName_});
            LOG4CXX_LOG(servicePropertyLookupsLogger(), level, text.c_str());
        }
        // This second pass is inside the test for a code other than 0 because the first pass has
        // already looked for 0. The message above is written even if an entry for 0 is then found,
        // since it reports the code and not the outcome.
        if (list)
            for (const ControlCodeEntry& entry : *list)
                if (entry.codes.contains(0)) return &entry.actions;
    }
    // Reached when neither the code nor 0 has an entry. Here everyMethod really covers each
    // method, unlike the test above. For code 0 this is the one message written, as the block
    // above is skipped.
    if ((isSessionMethod(method) || lookup.everyMethod) &&
        log4cxx::Logger::isDebugEnabledFor(servicePropertyLookupsLogger())) {
        const ACE_CString methodName = serviceMethodToText(method);
        const ACE_CString typeName = failureTypeToText(lookup.type);
        const ACE_CString text =
            lookup.exception
                ? catalogueText(MSG_EXCEPTION_DEFAULT_MISSING, {typeName, methodName, serviceName_, applicationName_})
                : catalogueText(MSG_RETURN_DEFAULT_MISSING, {methodName, serviceName_, applicationName_});
        LOG4CXX_DEBUG(servicePropertyLookupsLogger(), text.c_str());
    }
    return nullptr;
}

// Answers the SI and the workload action from a single match, so an unconfigured code is reported
// once and both actions come from the same entry.
ActionsPair ServiceProperty::getActionsForServiceReturn(ServiceMethod method, int32_t code) const {
    const CodeLookup lookup{false, FAILURE_TYPE_UNKNOWN, &log4cxx::Level::getWarn, false};
    const ActionsPair* found = matchControlCode(returnList(method), method, code, lookup);
    ActionsPair actions;
    // Without an entry, a method outside a session answers SI_ACTION_UNKNOWN, so the caller must
    // be ready for that value. A matching entry is taken as a whole: its workload action may be
    // WORKLOAD_UNKNOWN if the method carries no workload.
    actions.actionOnSI = found ? found->actionOnSI : (isSessionMethod(method) ? SI_KEEP_ALIVE : SI_ACTION_UNKNOWN);
    actions.actionOnWorkload = found ? found->actionOnWorkload : defaultReturnActionOnWorkload(method);
    // Every task's return comes here: both lines follow one look at the level.
    if (log4cxx::Logger::isDebugEnabledFor(servicePropertyLookupsLogger())) {
        LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                      "ServiceProperty::getActionOnSIForServiceReturn():  ServiceReturn - configured action on SI for <"
                          << servicePropertyLookupsMethodText(method).c_str() << "> is <"
                          << actionToText(actions.actionOnSI).c_str() << "> for control code: " << code);
        LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                      "ServiceProperty::getActionOnWorkloadForServiceReturn():  ServiceReturn - configured action on "
                      "workload for <"
                          << servicePropertyLookupsMethodText(method).c_str() << "> is <"
                          << resultToText(actions.actionOnWorkload).c_str() << "> for control code: " << code);
    }
    return actions;
}

DebugAction ServiceProperty::getDebugActionForServiceReturn(ServiceMethod method, int32_t code) const {
    const ServiceMethod m = debugMethod(method);
    // Reports an unconfigured code at INFO, where getActionsForServiceReturn uses WARN for the
    // same code.
    const CodeLookup lookup{false, FAILURE_TYPE_UNKNOWN, &log4cxx::Level::getInfo, false};
    const ActionsPair* found = matchControlCode(returnList(m), m, code, lookup);
    // A return without a matching entry leads to no debug action, whereas an exception without one
    // leads to replay files. The log line below names m, the mapped method, and not the one passed
    // in.
    const DebugAction action = found ? found->debugAction : DEBUG_ACTION_NONE;
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                  "ServiceProperty::getDebugActionForServiceReturn():  ServiceReturn - configured debug action for <"
                      << servicePropertyLookupsMethodText(m).c_str() << "> is <" << debugActionToText(action).c_str()
                      << "> for control code: " << code);
    return action;
}

// Each exception lookup does its own match, so asking for the SI, workload and debug actions of
// one unconfigured code can log the message up to three times.
SiAction ServiceProperty::getActionOnSIForServiceException(ServiceMethod method, ExceptionType type,
                                                           int32_t code) const {
    const CodeLookup lookup{true, type, &log4cxx::Level::getWarn, false};
    const ActionsPair* found = matchControlCode(exceptionList(method, type), method, code, lookup);
    SiAction action = SI_ACTION_UNKNOWN;
    // The order matters: createService is tested ahead of the session methods, so its default is
    // SI_BLOCK_HOST whatever isSessionMethod says of it. Methods that fit neither test keep
    // SI_ACTION_UNKNOWN.
    if (found)
        action = found->actionOnSI;
    else if (method == METHOD_CREATE_SERVICE)
        action = SI_BLOCK_HOST;
    else if (isSessionMethod(method))
        action = SI_KEEP_ALIVE;
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                  "ServiceProperty::getActionOnSIForServiceException():  ServiceReturn - configured action on SI for <"
                      << servicePropertyLookupsMethodText(method).c_str() << "> is <" << actionToText(action).c_str()
                      << "> for control code: <" << code << "> with <" << failureTypeToText(type).c_str()
                      << "> exception.");
    return action;
}

WorkloadAction ServiceProperty::getActionOnWorkloadForServiceException(ServiceMethod method, ExceptionType type,
                                                                       int32_t code) const {
    const CodeLookup lookup{true, type, &log4cxx::Level::getWarn, false};
    const ActionsPair* found = matchControlCode(exceptionList(method, type), method, code, lookup);
    // The default depends on the type as well as the method, so the two exception types may lead
    // to different workload actions even when nothing is configured.
    const WorkloadAction action = found ? found->actionOnWorkload : defaultExceptionActionOnWorkload(method, type);
    LOG4CXX_DEBUG(
        servicePropertyLookupsLogger(),
        "ServiceProperty::getActionOnWorkloadForServiceException():  ServiceReturn - configured action on workload for "
        "<" << servicePropertyLookupsMethodText(method).c_str()
            << "> is <" << resultToText(action).c_str() << "> for control code: <" << code << "> with <"
            << failureTypeToText(type).c_str() << "> exception.");
    return action;
}

DebugAction ServiceProperty::getDebugActionForServiceException(ServiceMethod method, ExceptionType type,
                                                               int32_t code) const {
    const ServiceMethod m = debugMethod(method);
    // The one lookup that sets everyMethod: a missing configuration is also reported for methods
    // outside a session, such as register and destroyService.
    const CodeLookup lookup{true, type, &log4cxx::Level::getWarn, true};
    const ActionsPair* found = matchControlCode(exceptionList(m, type), m, code, lookup);
    // The same default as in setServiceExceptionActions, so an exception writes replay files
    // unless a matching entry says otherwise.
    const DebugAction action = found ? found->debugAction : DEBUG_ACTION_WRITE_REPLAY_FILES;
    LOG4CXX_DEBUG(servicePropertyLookupsLogger(),
                  "ServiceProperty::getDebugActionForServiceException():  ServiceReturn - configured debug action for <"
                      << servicePropertyLookupsMethodText(m).c_str() << "> is <" << debugActionToText(action).c_str()
                      << "> for control code: <" << code << "> with <" << failureTypeToText(type).c_str()
                      << "> exception.");
    return action;
}

// Warns about lists without an entry for code 0, that is, where an unlisted code would get the
// built-in default. It changes nothing and refuses nothing. Each of the four methods has one
// return list and two exception lists to check, so an empty configuration gives 4 * 3 = 12
// warnings.
void ServiceProperty::checkDefaultControlCode() const {
    static const ServiceMethod methods[] = {METHOD_CREATE_SERVICE, METHOD_SESSION_ENTER, METHOD_INVOKE,
                                            METHOD_SESSION_LEAVE};
    for (ServiceMethod method : methods) {
        const ACE_CString methodName = serviceMethodToText(method);
        // An entry configured with empty codes passes this test, because the setters store it
        // under 0.
        if (!holdsCode(returnList(method), 0))
            LOG4CXX_WARN(
                servicePropertyLookupsLogger(),
                catalogueText(MSG_RETURN_DEFAULT_MISSING, {methodName, serviceName_, applicationName_}).c_str());
        // Each type is checked on its own since matchControlCode searches one list: a default for
        // FAILURE_FAILURE is not used for FAILURE_FATAL. The message is the one that a lookup
        // writes at DEBUG, here raised to WARN.
        for (ExceptionType type : {FAILURE_FAILURE, FAILURE_FATAL})
            if (!holdsCode(exceptionList(method, type), 0))
                LOG4CXX_WARN(servicePropertyLookupsLogger(),
                             catalogueText(MSG_EXCEPTION_DEFAULT_MISSING,
                                           {failureTypeToText(type), methodName, serviceName_, applicationName_})
                                 .c_str());
    }
}

}  // namespace tep
