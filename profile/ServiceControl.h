#ifndef PROFILE_SERVICECONTROL_H
#define PROFILE_SERVICECONTROL_H

#include <ace/SString.h>

// The rule table of a service's Control section: which reactions (the action
// on the service instance, "actionOnSI", and on the workload,
// "actionOnWorkload") each kind of control may state for each service
// method. A value counts as given when its text is a known word. Methods
// other than register, createService, sessionEnter, invoke, sessionLeave
// and destroyService are not checked. Each check raises the code of the
// first rule the entry breaks.
namespace service_control {

enum ControlKind { TIMEOUT_CONTROL, EXIT_CONTROL, RETURN_CONTROL, EXCEPTION_CONTROL };

// One Timeout, Exit, Return or Exception element below a Method.
struct ControlEntry {
    ControlKind kind;
    ACE_CString method;       // as written
    ACE_CString service;
    ACE_CString application;
    ACE_CString actionOnSI;
    ACE_CString actionOnWorkload;
    ACE_CString controlCode;  // as written
    ACE_CString type;         // Exception only
    ACE_CString duration;     // Timeout only
};

void checkTimeoutControl(const ControlEntry& entry);
void checkExitControl(const ControlEntry& entry);
void checkReturnControl(const ControlEntry& entry);
void checkExceptionControl(const ControlEntry& entry);

}  // namespace service_control

#endif
