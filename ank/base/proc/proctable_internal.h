#ifndef ANK_BASE_PROCTABLE_INTERNAL_H
#define ANK_BASE_PROCTABLE_INTERNAL_H

#include "proctable.h"

#include <stddef.h>

// What procStart_ hands the job-control thread.
struct jobStartRecord {
    int jobId;
    char jobUserA[512];
    char jobUserB[512];
    char* const* argv;
    char* const* env;
    int inherit;
    int flags;
    qrtProcess child;  // filled by the job-control thread
    char* workingDirectory;
    int error;
};

extern "C" {

// The job-started event (an eventfd), set by the job-control thread.
int procJobStartedEvent_(void);
// Sets / resets a manual-reset event.
void procSetEvent_(int event);
void procResetEvent_(int event);

// Sets a job's end event under the table's lock, so that the slot's later
// close of that event is ordered after the write.
void procSignalJobEnd_(int event);
// The handler installed for a library signal (PROC_SIG_DFL when none).
procSigHandler_t procSigHandlerOf_(int signal);
// 1 (once) when the library itself ended the process.
int procKilledByLibrary_(int processId);
// The table's state word of the process, -1 when it is not there.
int procStateOf_(int processId);
// 1 when the process is in the table (the table reaps it).
int procInTable_(int processId);

}

// The allocator the table grows with (realloc); tests put a failing one.
extern void* (*procTableRealloc_)(void* block, size_t size);

#endif
