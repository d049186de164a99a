#ifndef ANK_BASE_EVENTLOG_H
#define ANK_BASE_EVENTLOG_H

// The system event-log writer of the base library.

#ifdef __cplusplus
extern "C" {
#endif

// Writes the message to the system log when its level is LOG_ERR,
// LOG_WARNING or LOG_INFO and not above the threshold named by
// QRT_LOG_MASK_WIN (LOG_ERR when unset). Never fails its caller.
void reportToEventLog_(int level, const char* message);

#ifdef __cplusplus
}
#endif

#endif
