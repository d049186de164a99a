#ifndef ANK_BASE_MOX_MASTER_H
#define ANK_BASE_MOX_MASTER_H

// What the load-information client asks the daemon for itself: the
// master's name before it connects to it, the cluster's ISV mode when a
// request needs the flag; and the cluster's name.

#ifdef __cplusplus
extern "C" {
#endif

// The cluster name, fetched once and then kept.
char* qs_getclustername(void);
// The master host's name, fetched at every call.
char* qs_getmastername(void);
// Opcode 4 (cluster name) or 5 (master, which also moves the client's
// master state) into buffer, cut to length - 1. 0 or -1.
int getname_(int opCode, char* buffer, int length);
// The daemon's ISV mode (a non-empty one is exported as QRT_ISV_MODE).
char* getIsvMode_(void);

#ifdef __cplusplus
}
#endif

#endif
