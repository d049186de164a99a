#ifndef ANK_BASE_EVENTLOG_H
#define ANK_BASE_EVENTLOG_H

// The system event-log writer of the base library.
// Linux adaptation: the system log (syslog, facility daemon) stands for the
// event log; the event source is the syslog identity and the event type its
// priority. Event ids have no syslog field and are not carried.

#ifdef __cplusplus
extern "C" {
#endif

// 3 for null or "LOG_ERR", 4 "LOG_WARNING", 6 "LOG_INFO", else 0.
int logLevelFromName_(const char* name);

// Writes the message to the system log when its level is LOG_ERR,
// LOG_WARNING or LOG_INFO, not above the threshold named by
// QRT_LOG_MASK_WIN, and the process is one of the daemons "mox", "zeb",
// "dru" or "yot" not running as a task (QS_JOBPID) or a batch job
// (QRB_JOBID). Never fails its caller.
void reportToEventLog_(int level, const char* message);

// One event under source with the priority of type (a syslog priority). 1.
int reportEvent_(const char* message, unsigned long eventId, int type, const char* source);

// Syslog sources need no registration: 1, nothing written.
int setupEventSource(void* root, const char* text, int doRegister, const char* messageFile);

// Test hook: the writer every event goes to (null: syslog).
typedef void (*EventLogWriter)(const char* source, int priority, const char* message);
void setEventLogWriter_(EventLogWriter writer);

#ifdef __cplusplus
}
#endif

#endif
