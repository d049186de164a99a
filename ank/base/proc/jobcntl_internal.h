#ifndef ANK_BASE_JOBCNTL_INTERNAL_H
#define ANK_BASE_JOBCNTL_INTERNAL_H

// What the pipe server needs of the job-control thread's job.

// 0 none, 1 running, 2 stopped, 3 killed, 4 finished.
enum { JOB_NONE = 0, JOB_RUNNING, JOB_STOPPED, JOB_KILLED, JOB_FINISHED };

extern "C" {
int jobState_(void);
// The two accounts a state-changing request must come from.
const char* jobUserA_(void);
const char* jobUserB_(void);
// The listening job pipe, -1 when no job runs.
int jobPipe_(void);
// The wait status the last job ended with.
int jobExitStatus_(void);
// The process pipe's account check and its handler of a library signal.
const char* processPipeAccount_(void);
// Total time sigCntlRequest_ waits for a busy pipe (30000 ms).
void sigCntlSetBusyLimit_(int milliseconds);
}

#endif
