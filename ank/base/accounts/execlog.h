#ifndef ANK_BASE_EXECLOG_H
#define ANK_BASE_EXECLOG_H

// The execution log: who ran which command, in the event log.

#ifdef __cplusplus
extern "C" {
#endif

// With QRT_MLS_LOG "y...": the user and the command to the event log.
void qrtExecLog(const char* command);

#ifdef __cplusplus
}
#endif

#endif
