#ifndef ANK_BASE_RUD_LOG_INTERNAL_H
#define ANK_BASE_RUD_LOG_INTERNAL_H

// Pieces of the orchestration client's log shared by its files: the stream
// of the one appender, the level names and the debug filter.

#include "ank/base/support/rud_log.h"

#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { RUD_LOG_TEXT_SIZE = 16384 };

typedef struct RudLogStream {
    int32_t flags;
    char* directory;  // null: none
    char* fallback;   // the temporary directory
    char* name;       // program name, names the file
    FILE* file;
    pthread_mutex_t lock;  // serialises the repeat test and the writes
    int32_t repeats;
    time_t rememberedTime;
    char remembered[RUD_LOG_TEXT_SIZE];
} RudLogStream;

// Null when name is missing or memory runs out. The file is opened once
// (and closed again unless RUD_LOG_KEEP_OPEN) to create it.
RudLogStream* rudLogStreamCreate_(const char* name, const char* directory, int32_t flags);
void rudLogStreamFree_(RudLogStream* stream);
// Writes one event (or counts it as a repeat); 0, or -1 when no file.
int rudLogStreamWrite_(RudLogStream* stream, time_t when, int level, const char* text);

// "EMERG" .. "TRACE", else "UNKNOWN".
const char* rudLogLevelName_(int level);
// The level of a mask name, or -1.
int rudLogLevelOfMask_(const char* mask);

// Whether the debug filter admits name for the category (0 always).
int rudLogFilterAdmits_(int category, const char* name);
void rudLogFilterFree_(void);

// The clock of log events (time() unless a test sets one; null restores).
void rudLogSetClock_(time_t (*clock)(void));
// The log host name (computed once per process), empty when the local host
// name does not resolve.
const char* rudLogHostName_(void);

#ifdef __cplusplus
}
#endif

#endif
