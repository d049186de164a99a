#ifndef SERVERS_ORK_TASKKILLRESULT_H
#define SERVERS_ORK_TASKKILLRESULT_H

#include "servers/ork/contracts/ITask.h"

#include <ace/SString.h>

#include <cstdint>

// The outcome of killing one task: killed is 1 when it was killed, 0 when
// not; message is the catalogue text that says why. Made by the session's
// killTask; the caller owns and deletes it.
struct TaskKillResult {
    VorTaskId taskId = 0;
    int32_t killed = 0;
    ACE_CString message;
};

#endif
