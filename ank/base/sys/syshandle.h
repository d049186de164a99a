#ifndef ANK_BASE_SYSHANDLE_H
#define ANK_BASE_SYSHANDLE_H

// Handle helpers of the environment library (the rest of the process
// utilities are in procutil.h).

#ifdef __cplusplus
extern "C" {
#endif

// Makes the descriptor not inherited by programs the process starts
// (close-on-exec). 0, or -1 with qserrno 86.
int setNoInherit_(int* handle);

// 0 only when the system answers that the descriptor is not a socket, else 1.
int isSocket_(int descriptor);

#ifdef __cplusplus
}
#endif

#endif
