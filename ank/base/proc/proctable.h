#ifndef ANK_BASE_PROCTABLE_H
#define ANK_BASE_PROCTABLE_H

// Process start and the child table: children started from an argument
// vector, one manager thread watching them, reaping with a wait-style exit
// status and resource usage, and the library's own signal numbering with a
// child-exit signal delivered on a thread.
// Linux adaptation: a process handle is a pidfd, an event an eventfd.

#include "usage.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One child; also the result record of procStart_. Nine words in order.
typedef struct qrtProcess {
    int threadId;      // the first thread's id: the process id here
    int threadHandle;  // -1: threads have no handle of their own here
    int processId;
    int processHandle;  // a pidfd
    int jobId;          // for a job the starter's process id, else 0
    int jobThread;      // the job-control thread's wait handle, else 0
    int reserved1;
    int reserved2;
    int state;  // PROC_STATE_* bits
} qrtProcess;

#define PROC_STATE_RUNNING 0x1
#define PROC_STATE_EXITED 0x2
#define PROC_STATE_JOB 0x4

// Start options; any pointer may be null.
typedef struct qrtStartOptions {
    int handleCount;
    const int* roleBits;  // per entry: 1 standard input, 2 output, 4 error
    const int* handles;
    int priorityHint;  // negative: nice 0; zero or more: nice 19
    const char* jobUserB;
    const char* jobUserA;
    int reserved1;
    const char* workingDirectory;
    int reserved2;
    const char* desktop;  // no meaning here
} qrtStartOptions;

// Start flags.
#define PROC_NEW_GROUP 0x1
#define PROC_NO_INHERIT 0x2
#define PROC_JOB 0x4
#define PROC_NEW_CONSOLE 0x20
#define PROC_DEBUG 0x40
#define PROC_UNMANAGED 0x80
#define PROC_SUSPENDED 0x100
#define PROC_DETACHED 0x200
#define PROC_CALLER_PRIORITY 0x400
#define PROC_NO_WINDOW 0x800
#define PROC_BREAKAWAY 0x1000

// The exit status of a child the library itself ended.
#define PROC_KILLED_STATUS 0x1000007


// Starts argv[0] (searched in PATH when it holds no "/") with argv as it
// is; env null or empty inherits the caller's environment. 0, or 83
// (bad arguments), 23 (memory), 75 (the program could not be started), 86
// (a system call failed), 48 (a job did not start in time).
int procStart_(char* const* argv, char* const* env, int flags, const qrtStartOptions* options,
               qrtProcess* result);

// Adds a record to the table: 0, or -1 when the table cannot grow.
int procRegister_(const qrtProcess* record, int flags);
// 0, or 86 when the process cannot be opened.
int procAttach_(int processId);
int procAttachHandle_(int processId, int processHandle);
// Creates the table and starts the manager thread, once: 0, 23 or 48.
int procTableInit_(void* argument);

// Reaps a child: id 0 any, else that process (or job, with
// PROC_WAIT_JOB_ID). The process id (0 for a job), or -1 with *status 1
// (no such child), 2 (nothing exited, with PROC_WAIT_NOHANG) or 86.
#define PROC_WAIT_NOHANG 0x1
#define PROC_WAIT_JOB_ID 0x10000000
int procWaitChld_(int id, int* status, qrtRusage* usage, int options);

// The library's signal numbers.
enum {
    QRT_SIGABRT = 1, QRT_SIGALRM, QRT_SIGFPE, QRT_SIGHUP, QRT_SIGILL, QRT_SIGINT, QRT_SIGKILL, QRT_SIGPIPE,
    QRT_SIGQUIT, QRT_SIGSEGV, QRT_SIGTERM, QRT_SIGUSR1, QRT_SIGUSR2, QRT_SIGCHLD, QRT_SIGCONT, QRT_SIGSTOP,
    QRT_SIGTSTP, QRT_SIGTTIN, QRT_SIGTTOU
};
typedef void (*procSigHandler_t)(int signal);
#define PROC_SIG_DFL ((procSigHandler_t)(intptr_t)-1)
#define PROC_SIG_IGN ((procSigHandler_t)(intptr_t)1)
// Neither mark nor a handler: a caller tells a failed install from a slot
// that held the default mark.
#define PROC_SIG_ERR ((procSigHandler_t)(intptr_t)-2)
// The previous handler or mark; null for a number outside 0..31;
// PROC_SIG_ERR when the process signal pipe cannot be created.
procSigHandler_t procSignal_(int signal, procSigHandler_t handler);

// Status and usage of an exited child of ours (Linux adaptation: by
// process id, through wait4). 0 or -1.
int getExitProcInfo(int processId, int* status, qrtRusage* usage);

// Ends a child with SIGKILL and records it, so that its status is
// PROC_KILLED_STATUS. 0 or 86.
int procTerminate_(int processId);

#ifdef __cplusplus
}
#endif

#endif
