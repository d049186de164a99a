#ifndef ANK_BASE_JOBOBJECT_H
#define ANK_BASE_JOBOBJECT_H

// Jobs seen from the base library: the job of a root process, its usage,
// the library's signals delivered to all of it, and exit codes turned into
// wait statuses.
// Linux adaptation: the job of root pid R ("Global\\QrtJob%u" with R) is
// every process whose session id is R; members are found by walking /proc.
// A member that starts a session of its own leaves the job.

#include "usage.h"

#include <sys/resource.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QRT_JOB_KILLED_CODE 0x1000007

typedef struct qrtJobObject {
    int rootPid;
} qrtJobObject;

// A handle to the job of pid, none when no process of that session exists.
qrtJobObject* openJobObjectForPid_(int pid);
void closeJobObject_(qrtJobObject* job);

// 1 filled (the caller frees the lists with freeJobRusage_), 0.
int getJRusageForPid_(int pid, JobRusage* usage);
int getJRusageForJobObject_(int pid, qrtJobObject* job, JobRusage* usage);
// User and system time of the job and maxrss (bytes); the rest 0. 1 or 0.
// Linux adaptation: the members' own times plus the times of the children
// they reaped; maxrss is the sum of the members' peak resident sizes.
int getJobRusage_(qrtJobObject* job, struct rusage* usage);
// One process's times as the job's usage counts them (its own plus those of
// the children it reaped, in seconds) and its parent's id; 1, or 0 when the
// process is gone.
int getMemberTimes_(int pid, int* parentPid, double* userSeconds, double* systemSeconds);
// Whole seconds, one more when the microseconds reach 500000.
int roundedSeconds_(const struct timeval* time);
// {assigned, listed, ids...}; free with freePidList_. None on failure.
int* getJobObejctPidList_(qrtJobObject* job);
void freePidList_(int* list);
// 1 after adding the member's memory, swap and threads; 0.
int addProcessJRusage_(int pid, qrtJobObject* job, JobRusage* usage);
// Linux adaptation: the process is named by its id.
int isProcessInJob_(int pid, qrtJobObject* job);
int getNumThreads_(int pid);
// Library signals: 0 nothing; 7, 11 terminate; 15 resume; 16, 17 suspend.
// 0 done or ignored, -1.
int killJobObject_(int pid, int signal);
// Linux adaptation: SIGSTOP or SIGCONT to every member (stops are not
// counted: one resume continues a job stopped twice). 0 or -1.
int controlJobObject_(qrtJobObject* job, int suspend);
int exitCodeToStatus_(unsigned int code);
void rusageToDoubles_(const struct rusage* in, qrtRusage* out);
void rusageFromDoubles_(const qrtRusage* in, struct rusage* out);

#ifdef __cplusplus
}
#endif

#endif
