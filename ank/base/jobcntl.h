#ifndef ANK_BASE_JOBCNTL_H
#define ANK_BASE_JOBCNTL_H

// Job control and the process signal pipe (least form).

#ifdef __cplusplus
extern "C" {
#endif

// Creates the process signal pipe "QrtPTCntl.<pid>" accepting requests of
// account: 0 or -1.
int createCntlPipe_(const char* prefix, int processId, const char* account);
// Serves the pipe once: 0.
int sigCntlPipeChk(int mode);
// The job-control thread's body; its argument is a jobStartRecord.
void* jobCntlThrd(void* startRecord);

#ifdef __cplusplus
}
#endif

#endif
