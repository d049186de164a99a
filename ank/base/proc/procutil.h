#ifndef ANK_BASE_PROCUTIL_H
#define ANK_BASE_PROCUTIL_H

// Process utilities: privileges, threads and priorities, inheritance of
// descriptors, a command-output reader, a plain kill and a liveness test,
// the one-time start-up of the platform layer, path, home folder and lock
// helpers.

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "ank/base/sys/syshandle.h"  // setNoInherit_, isSocket_

#ifdef __cplusplus
extern "C" {
#endif

// Linux adaptation: there are no privileges to enable: 0 and 1.
int procEnablePriv_(void);
int EnablePrivilege(const char* name);

typedef void* (*procThreadFunc_t)(void*);
// {priority (the thread's nice value), stack size}.
typedef struct thrdPair {
    int priority;
    size_t stackSize;
} thrdPair;
// {thread handle, thread id}.
typedef struct thrdIds {
    intptr_t handle;
    int id;
} thrdIds;
// Starts function(argument); with a pair, with its stack size and its
// priority set before the function runs. 0, or -1 with qserrno 3 (no
// function or out pair) or 85. An exception escaping the function ends the
// process with 127.
int thrdStart_(procThreadFunc_t function, void* argument, void* unused, const thrdPair* pair, thrdIds* out);
// The thread handle, or 0 when it cannot be started; *threadId when given.
intptr_t threadStartEx_(void* security, size_t stackSize, procThreadFunc_t function, void* argument, int flags,
                        int* threadId);
// Waits for the thread: its handle (with *exitCode its result), or 0 with
// *exitCode 3 (no handle) or 86.
intptr_t threadWait_(intptr_t handle, int* exitCode);

// Priorities are nice values. Process forms by id or by handle (a pidfd);
// thread forms by thread id. 0 or 86.
int procGetPriority_(int processId, int* priority);
int procSetPriority_(int processId, int* priority);
int procGetPriorityH_(int processHandle, int* priority);
int procSetPriorityH_(int processHandle, int* priority);
int threadGetPriority_(int threadId, int* priority);
int threadSetPriority_(int threadId, int* priority);

// Close-on-exec cleared (inheritable) or set, in place: the descriptor
// number stays. 0, or -1 with qserrno 86.
int sockToInheritable_(int* handle);
int makeInheritable_(int* handle);
int makeNonInheritable_(int* handle);

// Runs a command line and reads its standard output and error. Linux
// adaptation: the line is split into words by the Windows rules (blanks
// separate, double quotes group, a backslash escapes a double quote) and run
// without a shell. One command at a time. The stream, or null with qserrno
// 75 (cannot start) or 86 (no pipe).
FILE* procPopen_(const char* commandLine);
// Closes the stream and reaps the command: its exit code, -1 when unknown.
int procPclose_(FILE* stream);
// The words of a command line by the Windows rules.
char** splitCommandLine_(const char* commandLine);
void freeCommandLine_(char** words);

// SIGKILL to the process.
void killSimpleProcess_(int processId);
// 0 while the process runs, else -1; an exited child of ours that is not in
// the process table is reaped.
int procCheckAlive_(int processId);

// The platform layer's start-up, once: the channel table and the process
// table. 0, or -1 with qserrno set.
int initWinEnv_(void);

// Linux adaptation: nothing to break away from; does nothing.
void setJobObjChildBreak(const char* prefix);
// No window stations or desktops on Linux: none and 0, with the failure
// lines.
const char* getZebDesktop(void);
int setObjAllAccess(void* object, const char* account);
int grantStationDesktopAccess_(const char* account);
// The two strings of the read-only shared section; -1 when it does not
// exist (its writer is outside the system).
int readSharedSection_(const char** first, const char** second);

// "/" to "\\": into one static buffer of 1024 characters, or in place for
// at most 4096 characters.
char* toBackslashPath_(const char* path);
void slashToBackslash_(char* path);
// HOME (Linux adaptation), or null.
const char* getHomeDir_(void);

void csInit_(pthread_mutex_t* lock);
void csEnter_(pthread_mutex_t* lock);
void csLeave_(pthread_mutex_t* lock);

#ifdef __cplusplus
}
#endif

#endif
