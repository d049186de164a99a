#ifndef ANK_BASE_QRT_LOG_H
#define ANK_BASE_QRT_LOG_H

// The base library's logger, its debug-class mask and its error number.
// This is the least form of the base logger: one line per call on standard
// error; the log files, level mask and event-log copy come with its full form.

#include <stdint.h>

// Levels; the first eight have the values of <syslog.h>.
#ifndef LOG_CRIT
#define LOG_CRIT 2
#define LOG_ERR 3
#define LOG_WARNING 4
#define LOG_NOTICE 5
#define LOG_INFO 6
#define LOG_DEBUG 7
#endif
#define LOG_DEBUG1 8
#define LOG_DEBUG2 9
#define LOG_DEBUG3 10

// Debug classes: callers test the mask before they write a debug line.
#define LC_EXEC 0x2
#define LC_TRACE 0x4
#define LC_COMM 0x8
#define LC_XDR 0x10
// 0x40: address-range comparison lines.
#define LC_XDRVERSION 0x80000000u

#ifdef __cplusplus
extern "C" {
#endif

// The process-wide debug-class mask (0 until the configuration sets it).
extern uint32_t logclass;

// The library's process-wide error number and the text of its current value.
extern int qserrno;
const char* qrtSysMsg_(void);

// Logs one line at the level. In the format the first of "%M" (text of
// qserrno) or "%m" (text of errno on entry) is expanded, other ones stay. errno is the same
// afterwards. Always 0.
int logMessage_(int level, const char* format, ...);

// Sends the log of the daemon to "<directory>/<identity>.log" (appended,
// created with mode 0600), or to standard error when toStderr is set, no
// directory is given or the file cannot be opened. The mask is not used yet.
void openLog_(const char* identity, const char* directory, int toStderr, const char* maskName);

#ifdef __cplusplus
}
#endif

#endif
