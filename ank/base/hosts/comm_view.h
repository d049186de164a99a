#ifndef ANK_BASE_COMM_VIEW_H
#define ANK_BASE_COMM_VIEW_H

// Operations of the communication library that the environment library
// uses and that no other file of this library provides.

#include <netdb.h>

#ifdef __cplusplus
extern "C" {
#endif

// Resolves an IPv4 host name with the system resolver into buffer, which
// takes one allocation that hostentFree_ releases; buffer, or null when the
// name does not resolve (qserrno 46).
struct hostent* getHostByName_(const char* name, struct hostent* buffer);

// The system-log calls of the build without a system log: they do nothing.
// Here the logger uses the system log itself.
void openlog_(const char* identity, int options, int facility);
int setlogmask_(int mask);
void closelog_(void);

#ifdef __cplusplus
}
#endif

#endif
