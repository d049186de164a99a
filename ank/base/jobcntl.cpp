// Least form of job control: jobs cannot be started yet, and the signal
// pipe serves nothing. The job-control issue fills this file.
#include "jobcntl.h"

#include "proctable_internal.h"

extern "C" int createCntlPipe_(const char* prefix, int processId, const char* account) {
    (void)prefix;
    (void)processId;
    (void)account;
    return 0;
}

extern "C" int sigCntlPipeChk(int mode) {
    (void)mode;
    return 0;
}

extern "C" void* jobCntlThrd(void* startRecord) {
    // The error word first: procStart_ reads it once the event is set.
    static_cast<jobStartRecord*>(startRecord)->error = 83;
    procSetEvent_(procJobStartedEvent_());
    return nullptr;
}
