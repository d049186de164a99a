#ifndef ANK_BASE_QRT_LOG_H
#define ANK_BASE_QRT_LOG_H

// The base library's logger, its two masks and its error number.
//
// One process-wide logger: openLog_ sends lines to a log file named after
// the program and the host, to standard error, or (before openLog_, or when
// the file cannot be used) to the system log through the event-log writer.
// A message of level L is written when bit L of the level mask is set; the
// class mask switches debug lines of whole areas on. Lines read
// "<Mon DD hh:mm:ss YYYY> <pid>:<tid> <level> 7.02 <text>"; an identical
// text within 600 s is counted, not written, and the count is reported
// before the next line. The logger never reports an error to its caller.

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

// Levels; the first eight have the values of <syslog.h>.
#ifndef LOG_CRIT
#define LOG_EMERG 0
#define LOG_ALERT 1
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
#define LC_SCHED 0x1
#define LC_EXEC 0x2
#define LC_TRACE 0x4
#define LC_COMM 0x8
#define LC_XDR 0x10
#define LC_CHKPNT 0x20
// 0x40: address-range comparison lines.
#define LC_FILE 0x80
#define LC_AFS 0x100
#define LC_AUTH 0x200
#define LC_HANG 0x400
#define LC_MULTI 0x800
#define LC_SIGNAL 0x1000
#define LC_DCE 0x2000
#define LC_KUG 0x4000
#define LC_MEMORY 0x4000
#define LC_SYS 0x8000
#define LC_JLIMIT 0x10000
#define LC_FAIR 0x20000
#define LC_PREEMPT 0x40000
#define LC_PEND 0x80000
#define LC_EEVENTD 0x100000
#define LC_LOADINDX 0x200000
#define LC_JGRP 0x400000
#define LC_JARRAY 0x800000
#define LC_MPI 0x1000000
#define LC_EMOX 0x2000000
#define LC_M_LOG 0x4000000
#define LC_PERFM 0x8000000
#define LC_DLOG 0x10000000
#define LC_HPC 0x20000000
#define LC_XDRVERSION 0x80000000u

#ifdef __cplusplus
extern "C" {
#endif

// The process-wide class mask (0 until getLogClass_) and timing level.
extern uint32_t logclass;
extern int timinglevel;

// ---- Error number and texts -------------------------------------------------

// The library's error number: one process-wide integer, set by every failing
// library function.
extern int qserrno;
// The text of qserrno: "Error %d" outside the table; for the numbers of
// failed system calls "<text>: <text of errno>"; error 5 reads "Master MOX
// is down; try later" while the master-down flag is set.
const char* qrtSysMsg_(void);
// "<prefix>: " (when given), the text of qserrno and a newline on standard
// error.
void qrtPerror_(const char* prefix);
// Set when the master refused the connection and this host is no master
// candidate.
void setMasterDown_(int down);
// The text of a system error code (below 10000: "error %d: %s", strerror's
// text cut to 127 characters, "error %d" when there is none) or of a socket
// error of the system's own numbering (10000 and above). One static buffer.
const char* winErrorText_(int code);

// ---- Masks -------------------------------------------------------------------

// The level mask of a level name (LOG_EMERG 0x1 ... LOG_DEBUG3 0x7ff; no
// name 0x1f). "LOG_TRACE" gives 0xff and another unknown name 0x1f, each
// with a warning text in *warning (one static buffer; null without one).
uint32_t getLogMask_(char** warning, const char* name);
void setLogMask_(uint32_t mask);
// Sets the class mask from blank-separated class names (others are
// ignored) and the timing level from a whole decimal number (else 0), and
// hands the class mask to the host-name layer. 0.
int getLogClass_(const char* classes, const char* timing);

// ---- Logging -----------------------------------------------------------------

// Opens the log: toStderr sends lines to standard error; otherwise the file
// "<directory>/<identity>.log.<host>.txt" (the temporary folder when no
// directory is given), a fallback in the fallback log folder, or the
// system log. identity keeps 9 characters. Must not run while another
// thread logs.
void openLog_(const char* identity, const char* directory, int toStderr, const char* maskName);

// Logs one message. The first error token of the format, tested in the
// order "%M" (text of qserrno), "%N" or "%k" (text of errno on entry), "%m"
// (C library text of errno on entry), is replaced by its text; other
// tokens print as written. errno is the same afterwards. Always 0.
int logMessage_(int level, const char* format, ...);
// One line without a level on a stream. Always 0.
int logToStream_(FILE* stream, const char* format, ...);
// The common line writer: level -1 writes no level. errnoValue is the errno
// the error tokens name.
void writeLogLine_(int level, FILE* stream, const char* format, va_list args, int errnoValue);

// ---- Times -------------------------------------------------------------------

// Cut from the 24-character time text: 1 all of it, 2 from the month on,
// 3 up to the seconds, 4 month to minutes, 5 "MM/DD/YYYY", 6 "hh:mm:ss";
// any other form the text with its newline. One static buffer.
const char* formatLogTime_(int ignored, int form, const time_t* when);
// Fills the seven time formats and the fallback log folder slot.
void initTimeFormats_(void);
extern const char* qrtTimeFormats[8];

// ---- Log file accessors -------------------------------------------------------

const char* getLogFileName_(void);
void setLogFileName_(const char* name);
void clearLogFile_(void);
// With flag 1 and a file in use and no debug mask: the file is made no more
// than 0644 and the log goes to the system log.
void closeLogFile_(int flag);
// Closes the system log while it is the log.
void ensureSyslog_(void);
int setLogTimeDone_(void);
// 0 system log, 1 log file, 2 standard error.
int getLogState_(void);
// The clock of the repeat suppression (time() when null).
void setLogClock_(time_t (*now)(void));

#ifdef __cplusplus
}
#endif

#endif
