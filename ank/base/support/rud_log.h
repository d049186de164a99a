#ifndef ANK_BASE_RUD_LOG_H
#define ANK_BASE_RUD_LOG_H

// What the base library uses of the orchestration client that sits above it
// in the console manager: its logger and debug classes, its per-thread error
// number and texts and its one-time lock set-up (the message header of its
// protocol is rud/packet_header.h). They live here, below both, so that
// neither folder needs the other; the orchestration client library builds
// on them and keeps no copy.
//
// This library and the single-host orchestration library are never linked
// into one program: each has its own rud_ error number.

#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Debug classes of this logger's own mask (rud_setlogclass names them); the
// base logger's LC_TRACE (4) and LC_COMM (8) are different bits of a
// different mask.
#define RUD_LC_TRACE 0x0001
#define RUD_LC_COMM 0x0002
#define RUD_LC_AUTH 0x0004
#define RUD_LC_MEM 0x0008
#define RUD_LC_SYS 0x0010
#define RUD_LC_PERF 0x0020
#define RUD_LC_RSRC 0x0040
#define RUD_LC_ALLOC 0x0080
#define RUD_LC_CONTAINER 0x0100
#define RUD_LC_ACTIVITY 0x0100
#define RUD_LC_WEX 0x0200
#define RUD_LC_CLIENT 0x0400
#define RUD_LC_EVENT 0x0800
#define RUD_LC_QUERY 0x1000
#define RUD_LC_RECOVER 0x2000
#define RUD_LC_CONF 0x4000

// Stream flags of rud_openlog.
enum {
    RUD_LOG_UNUSABLE = 0x01,   // no file can be written (set after a failed open)
    RUD_LOG_TO_FILE = 0x02,    // write to "<directory>/<name>.log.<host>.txt"
    RUD_LOG_TO_STDERR = 0x04,  // write to standard error instead
    RUD_LOG_KEEP_OPEN = 0x08,  // keep the file open between messages
    RUD_LOG_NO_REPEAT = 0x10   // count repeated messages (always set)
};

// Debug filter categories of rud_logFiltered (0: always admitted).
enum {
    RUD_DEBUG_NONE = 0,
    RUD_DEBUG_ALLOC = 1,      // "alloc"
    RUD_DEBUG_CONTAINER = 2,  // "container"
    RUD_DEBUG_CONSUMER = 3,   // "debug_consumer"
    RUD_DEBUG_USER = 4,       // "debug_user"
    RUD_DEBUG_HOST = 5        // "debug_host"
};

// The process-wide class mask of rud_logMessage (0 until set).
extern uint32_t rud_logclass;

// Opens the process's log: threshold from the mask name ("LOG_EMERG" 0 ..
// "LOG_TRACE" 8; none or unknown: 4, an unknown one is logged). A directory
// starting with "0" counts as none; without one the file goes to TMPDIR,
// else /tmp. A log already open is closed first.
void rud_openlog(const char* name, const char* logDirectory, int flags, const char* mask);
// rud_openlog with standard error (toStderr non-zero) or the file.
void rud_openlogFile(const char* name, const char* logDirectory, int toStderr, const char* mask);
// A threshold and no output.
void rud_openlogSilent(const char* name, const char* mask);
// Closes the file and frees the log and the debug filter; logging is then
// silent until the next rud_openlog.
void rud_closelog(void);

// Logs one line at the level when the level is at most the threshold. The
// first found of "%M" (rud_strerror(rud_errno)), "%m", "%N" (errno's text at
// the call), "%n" (errno's socket-error name) is replaced once. Texts are cut
// at 16383 characters. errno is unchanged. Always 0.
int rud_logMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int rud_vlogMessage(int level, const char* format, va_list args);
// Logs only when the debug filter admits name for the category (0: always).
int rud_logFiltered(int level, int category, const char* name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// rud_logFiltered at level 8.
int rud_logTrace(int category, const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "<message> due to system error, <errno text>" for error 31, else
// "<message>, <rud_strerror(error)>".
int rud_logError(int level, int error, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Sets the class mask from white-space-separated class names (unknown ones
// skipped) and returns it.
uint32_t rud_setlogclass(const char* classList);
// 0 when every word is a class name, else -1.
int rud_checklogclass(const char* classList);

// One {category, value} pair of rud_setdebugfilter; value "all" admits every
// name of the category.
typedef struct rud_debugfilter_t {
    char* category;
    char* value;
} rud_debugfilter_t;
// Adds the pairs to the debug filter; 0, or -1 for no pairs.
int rud_setdebugfilter(int count, const rud_debugfilter_t* pairs);

// The orchestration client's error number, one per thread.
extern __thread int32_t rud_errno;
// The table text for 0 to 94, else "Unknown ANK error".
const char* rud_strerror(int32_t error);
// "<prefix>: " (non-empty prefix only), then the text of rud_errno, on
// standard error.
void rud_perror(const char* prefix);

// Creates the lock once (the flag records it; creation is serialised
// process-wide) and returns non-zero: the caller then takes the lock.
int initLibLock_(volatile int* initialised, pthread_mutex_t* lock);

#ifdef __cplusplus
}
#endif

#endif
