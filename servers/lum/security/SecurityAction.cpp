/*
 * Maps each kind of action to a role level in one switch.
 */
#include "SecurityAction.h"

int32_t SecurityAction::roleLevel() const {
    switch (kind) {
    case SHUT_DOWN:
    case SET_LUM_LOG_LEVEL:
        return 1;
    case ENABLE_APP:
    case DISABLE_APP:
    case REGISTER_APP:
    case UNREGISTER_APP:
    case SET_ORK_LOG_LEVEL:
        return 2;
    case VIEW_APP:
    case CONNECT_CLIENT:
    case VIEW_SESSIONS_TASKS:
    case CONTROL_SESSION:
    case CONTROL_TASK:
        return 3;
    default:
        // The constructor takes any number, so an unlisted kind such as 13 ends here.
        return 0;
    }
}
