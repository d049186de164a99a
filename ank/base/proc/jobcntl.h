#ifndef ANK_BASE_JOBCNTL_H
#define ANK_BASE_JOBCNTL_H

// Job control and the signal-control pipes. A job (one per process) is the
// child procStart_ starts with the job flag; its control thread follows it,
// and other processes stop, continue, signal, kill it or ask for its usage
// through the job pipe "QrtJobCntl.<job id>". A process that installs
// signal handlers serves "QrtPTCntl.<pid>".
// Linux adaptation: the job is the root's session (see jobobject.h); its
// processes are followed by a pass over /proc once a second; a signal
// reaches the job as the POSIX signal of the same name.

#include "usage.h"

#ifdef __cplusplus
extern "C" {
#endif

// Texts of the pipe protocol.
#define SIGCNTL_REQUEST 1024
#define SIGCNTL_ANSWER 1025
#define SIGCNTL_USAGE 1026
#define SIGCNTL_NOTHING_TO_DO 1027
#define SIGCNTL_DENIED 1028
#define SIGCNTL_FAILED 1029
#define SIGCNTL_MALFORMED 1030
#define SIGCNTL_USAGE_ACK 1031
#define SIGCNTL_ENDED 1032
#define SIGCNTL_REQUEST_SPARE 1033
#define SIGCNTL_JOB_PIPE 0x10000000

// Creates the process pipe "<prefix>.<pid>" whose state-changing requests
// are granted to account: 0 or -1.
int createCntlPipe_(const char* prefix, int processId, const char* account);
// Serves the pipe once (mode 1 the process pipe, 0 the job pipe) when a
// client waits: 0, or the serving result when it is positive or -1.
int sigCntlPipeChk(int mode);
// Serves one request on a connected pipe; the operation's result.
int sigCntlServe(int connection, int mode);
// 0 allowed (the client's account equals one of the names), 1 denied, -1
// the account cannot be read.
int sigCntlCheckUser_(int connection, const char* accountA, const char* accountB);
// One request to the process or job (flags SIGCNTL_JOB_PIPE) pipe of id:
// 0 success, -1 not reachable, else the answer's status.
int sigCntlRequest_(const char* host, int id, int sparedPid, int code, JobRusage* usage, int argument, int flags);
// 0 (also when there was nothing to do), 3 signal outside 0..31, else -1.
int procSendSignal_(int id, int sparedPid, int signal, int argument, int flags);
int procSendSignalSimple_(int id, int signal, int argument, int flags);
// The usage of job id (flags must be SIGCNTL_JOB_PIPE): 0 or -1.
int procGetRusage_(int jobId, JobRusage* usage, int flags);
// A new record with the usage of *jobId (free with freeJobRusage_ and
// free), or none.
JobRusage* getJInfo_(void* ignored, int* jobId);

// The job-control thread's body; its argument is a jobStartRecord.
void* jobCntlThrd(void* startRecord);
// 1 run the driver form, 0 debug form, from QRT_USE_JUX (neither exists
// here: the thread always follows the job through /proc).
int useJux_(void);
// Job operations on the job-control thread.
int jobCntlStop(void);
int jobCntlCont(void);
// 1 the job ended by itself within the graces, 2 killed, -1.
int jobCntlKill(int graceMs);
int jobCntlKillExcept(void* ignored, int sparedPid);
// Library signal 1..19 to every process of the job: 0 or -1.
int jobCntlSig(int signal);
// The usage answer on a connected pipe: 4 sent, -1.
int jobCntlUsage(int connection);
int jobRootPid_(void);
// The executable of pid into buffer (size bytes; empty when unknown).
void procImagePath_(int pid, char* buffer, int size);
int jobContinueEvent_(void* event);
void logLastError_(const char* call);

#ifdef __cplusplus
}
#endif

#endif
