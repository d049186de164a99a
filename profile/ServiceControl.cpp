#include "profile/ServiceControl.h"

#include "messaging/wire/FailureHandling.h"
#include "profile/ProfileErrors.h"
#include "base/VorException.h"

using namespace profile_error;

namespace service_control {

namespace {

// The columns of the rule table; sessionEnter and invoke share one.
enum Column { NOT_CHECKED, REGISTER, CREATE_SERVICE, WORK, SESSION_LEAVE, DESTROY_SERVICE };

Column columnOf(const ACE_CString& method) {
    switch (textToServiceMethod(method)) {
    case METHOD_REGISTER: return REGISTER;
    case METHOD_CREATE_SERVICE: return CREATE_SERVICE;
    case METHOD_SESSION_ENTER:
    case METHOD_INVOKE: return WORK;
    case METHOD_SESSION_LEAVE: return SESSION_LEAVE;
    case METHOD_DESTROY_SERVICE: return DESTROY_SERVICE;
    default: return NOT_CHECKED;
    }
}

// The rules one cell of the table applies, each raising its code.
class Rules {
public:
    explicit Rules(const ControlEntry& entry) : entry_(entry) {}

    void siRequired() const {
        if (textToAction(entry_.actionOnSI) == SI_ACTION_UNKNOWN) missing("actionOnSI");
    }
    void workloadRequired() const {
        if (textToResult(entry_.actionOnWorkload) == WORKLOAD_UNKNOWN) missing("actionOnWorkload");
    }
    void noWorkload(int32_t code) const {
        if (textToResult(entry_.actionOnWorkload) != WORKLOAD_UNKNOWN) raiseWithMethod(code);
    }
    void noSI(int32_t code) const {
        if (textToAction(entry_.actionOnSI) != SI_ACTION_UNKNOWN) raise(code);
    }
    [[noreturn]] void raiseWithMethod(int32_t code) const {
        vor::throwError(code, "", VOR_LOCATION, vor::ArgList{entry_.method, entry_.service, entry_.application});
    }
    [[noreturn]] void raise(int32_t code) const {
        vor::throwError(code, "", VOR_LOCATION, vor::ArgList{entry_.service, entry_.application});
    }

private:
    [[noreturn]] void missing(const char* attribute) const {
        vor::throwError(ACTION_REQUIRED, "", VOR_LOCATION,
                        vor::ArgList{entry_.method, entry_.service, entry_.application, attribute,
                                     entry_.kind == EXCEPTION_CONTROL ? entry_.type : ACE_CString("NULL"),
                                     context()});
    }
    ACE_CString context() const {
        switch (entry_.kind) {
        case TIMEOUT_CONTROL: return "Timeout";
        case EXIT_CONTROL: return "Exit";
        case RETURN_CONTROL: return "Return, controlCode <" + entry_.controlCode + ">";
        case EXCEPTION_CONTROL:
            if (columnOf(entry_.method) == WORK) return "Exception, controlCode<" + entry_.controlCode + ">";
            return "Exception,controlCode <" + entry_.controlCode + ">";
        }
        return ACE_CString();
    }

    const ControlEntry& entry_;
};

}  // namespace

void checkTimeoutControl(const ControlEntry& entry) {
    Rules rules(entry);
    switch (columnOf(entry.method)) {
    case REGISTER:
        rules.noWorkload(TIMEOUT_WORKLOAD_NOT_ALLOWED);
        if (entry.duration == "0") rules.raise(REGISTER_TIMEOUT_ZERO);
        rules.siRequired();
        break;
    case CREATE_SERVICE:
    case SESSION_LEAVE:
        rules.noWorkload(TIMEOUT_WORKLOAD_NOT_ALLOWED);
        rules.siRequired();
        break;
    case WORK:
        rules.siRequired();
        rules.workloadRequired();
        break;
    case DESTROY_SERVICE:
        rules.noWorkload(TIMEOUT_WORKLOAD_NOT_ALLOWED);
        rules.noSI(TIMEOUT_SI_NOT_ALLOWED);
        break;
    case NOT_CHECKED: break;
    }
}

void checkExitControl(const ControlEntry& entry) {
    Rules rules(entry);
    switch (columnOf(entry.method)) {
    case REGISTER:
    case CREATE_SERVICE:
    case SESSION_LEAVE:
        rules.noWorkload(EXIT_WORKLOAD_NOT_ALLOWED);
        rules.siRequired();
        break;
    case WORK:
        rules.siRequired();
        rules.workloadRequired();
        break;
    case DESTROY_SERVICE: rules.raise(EXIT_NOT_ALLOWED);
    case NOT_CHECKED: break;
    }
}

void checkReturnControl(const ControlEntry& entry) {
    Rules rules(entry);
    switch (columnOf(entry.method)) {
    case REGISTER:
    case DESTROY_SERVICE: rules.raiseWithMethod(RETURN_NOT_ALLOWED);
    case CREATE_SERVICE:
    case SESSION_LEAVE:
        rules.noWorkload(RETURN_WORKLOAD_NOT_ALLOWED);
        rules.siRequired();
        break;
    case WORK:
        rules.siRequired();
        rules.workloadRequired();
        break;
    case NOT_CHECKED: break;
    }
}

void checkExceptionControl(const ControlEntry& entry) {
    Rules rules(entry);
    switch (columnOf(entry.method)) {
    case REGISTER:
    case DESTROY_SERVICE: rules.raiseWithMethod(EXCEPTION_NOT_ALLOWED);
    case CREATE_SERVICE:
        rules.noWorkload(EXCEPTION_WORKLOAD_NOT_ALLOWED);
        rules.siRequired();
        if (textToAction(entry.actionOnSI) == SI_KEEP_ALIVE) rules.raise(EXCEPTION_KEEP_ALIVE);
        break;
    case SESSION_LEAVE:
        rules.noWorkload(EXCEPTION_WORKLOAD_NOT_ALLOWED);
        rules.siRequired();
        break;
    case WORK:
        rules.siRequired();
        rules.workloadRequired();
        break;
    case NOT_CHECKED: break;
    }
}

}  // namespace service_control
