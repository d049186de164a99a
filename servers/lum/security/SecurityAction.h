#ifndef SERVERS_LUM_SECURITYACTION_H
#define SERVERS_LUM_SECURITYACTION_H

#include <cstdint>

// An action a user asks the director for, and the role level it requires on
// the consumer (a smaller level carries more rights; 1 is the cluster
// administrator, and level 0 only a cluster administrator passes).
class SecurityAction {
public:
    enum Kind : int32_t {
        SHUT_DOWN = 1,
        ENABLE_APP = 2,
        DISABLE_APP = 3,
        REGISTER_APP = 4,
        UNREGISTER_APP = 5,
        VIEW_APP = 6,
        SET_ORK_LOG_LEVEL = 7,
        CONNECT_CLIENT = 8,
        VIEW_SESSIONS_TASKS = 9,
        CONTROL_SESSION = 10,
        SET_LUM_LOG_LEVEL = 11,
        CONTROL_TASK = 12,
    };
    explicit SecurityAction(int32_t kind) : kind(kind) {}
    // Kinds 1 and 11: 1; 2, 3, 4, 5 and 7: 2; 6, 8, 9, 10 and 12: 3; others 0.
    int32_t roleLevel() const;

    int32_t kind;
};

#endif
