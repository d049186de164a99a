#ifndef ANK_BASE_SYSPRIMS_H
#define ANK_BASE_SYSPRIMS_H

// Thin wrappers the orchestration client's connections use: critical
// sections (recursive mutexes), threads, allocations that log their
// failures, the socket-layer start, and two text scanners with static
// buffers (not for two threads at once).

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Each returns 0. The lock may be taken again by the thread that holds it.
int mutexInit_(pthread_mutex_t* lock);
int mutexLock_(pthread_mutex_t* lock);
int mutexUnlock_(pthread_mutex_t* lock);
int mutexDestroy_(pthread_mutex_t* lock);

// A thread function's result is its exit code.
typedef void* (*threadFunc_t)(void*);
// Starts a thread with the default stack: 0, or the system's error code.
int threadCreate_(pthread_t* handle, threadFunc_t function, void* argument);
// Waits without limit; the exit code when asked. 0.
int threadJoin_(pthread_t handle, int* exitCode);
void threadExit_(int code) __attribute__((noreturn));

// The environment library's thread starter: a joinable thread with at least
// stackSize bytes of stack (raised to the system's minimum). The handle, or
// -1 with qserrno 85 (3 for no function, 23 when the start block cannot be
// allocated). An exception escaping the function ends the process with 127.
intptr_t startThread_(threadFunc_t function, size_t stackSize, void* argument);

// The C allocators; a failure is logged with the caller's name (LOG_ERR
// through rud_logMessage) and gives null.
void* memAlloc_(size_t size, const char* caller);
void* memRealloc_(void* block, size_t size, const char* caller);
void* memCalloc_(size_t count, size_t size, const char* caller);

// The socket layer needs no start here: 0.
int winsockStartup_(void);

// The next line (up to 511 characters) whose first non-blank character is
// neither '#' nor the end of the line, from that character on; null at the
// end of the file.
char* readSignificantLine_(FILE* file);
// The next blank-delimited word (cut to 4095 characters); the cursor moves
// past it. Null when none is left.
char* nextToken_(char** cursor);

#ifdef __cplusplus
}
#endif

#endif
