#ifndef ANK_BASE_NTSELECT_H
#define ANK_BASE_NTSELECT_H

// The channel layer's select over descriptor sets of the library's own
// layout: a count and 2048 entries. The system's fd_set is a bitmap of 1024
// descriptors, so a socket numbered 1024 or more would be written outside
// it; these sets hold any descriptor number, and the wait is a poll.

#include <stdint.h>
#include <sys/time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QS_FD_SETSIZE 2048

typedef struct qsFdSet {
    uint32_t fd_count;
    int fd_array[QS_FD_SETSIZE];
} qsFdSet;

void qsFdZero_(qsFdSet* set);
// Adds a descriptor unless it is already there or the set is full; 1 when
// it is in the set afterwards.
int qsFdAdd_(int fd, qsFdSet* set);
// Removes it; later entries move down by one.
void qsFdRemove_(int fd, qsFdSet* set);
int qsFdIsSet_(int fd, const qsFdSet* set);

// As select: every set given (null: none) is reduced to its ready
// descriptors; the count of ready entries over the three sets, 0 on
// time-out (null time-out: no limit), -1 on failure. The descriptor count is
// not used. A read entry is ready when readable or closed, a write entry
// when writable, an exception entry when the socket has an error (a failed
// connect) or urgent data.
// With the in-process signal socket active (registerSignalHandler_), its
// read end joins the first set given; records found on it run their
// handlers and the call answers the other ready entries with qserrno 1000
// and errno EINTR. Failures: qserrno 1006 (three null sets while active,
// errno 0), 1005 (the wait failed, errno set), 1001 (reading the signal
// socket failed), 1007 (a handler answered non-zero).
int selectWithSignals_(int count, qsFdSet* readSet, qsFdSet* writeSet, qsFdSet* exceptSet,
                       const struct timeval* timeout);

// The in-process signal socket: handlers (at most 10, in registration
// order; one signal may have several) run from selectWithSignals_ when a
// record of their number arrives.
typedef int (*signalSocketHandler_t)(int signal);
// 1, or 0 with qserrno 1004 (table full) or 1003 (no socket pair).
int registerSignalHandler_(int signal, signalSocketHandler_t handler);
// Sends one record (the number as text, NUL-padded to 6 bytes). 1, or 0 with
// qserrno 1002 and errno set.
int raiseSignalSocket_(int signal);
// Reads every pending record and runs its handlers: 1 (*error = the last
// read error; -1 with qserrno 1001 when it is not "would block"), or 0 with
// *error -1 and qserrno 1007 when a handler answered non-zero.
int drainSignalSocket_(int* error);
// Closes both ends; the mechanism is inactive afterwards.
void closeSignalSockets_(void);

// A stream socket pair: out[0] and out[1] connected, both close-on-exec.
// Linux adaptation: socketpair(AF_UNIX); the domain and protocol are
// ignored. Another type gives -1 and logs nothing.
int pairsocket(int domain, int type, int protocol, int out[2]);

// Wait handles beside the sockets of NTSelect: only the first is tested.
#define QS_HANDLESET_SIZE 64
typedef struct HandleSet {
    uint32_t count;
    int handles[QS_HANDLESET_SIZE];
} HandleSet;

// selectWithSignals_ plus the first descriptor of handles, in the same poll
// (Linux adaptation: no watcher thread, no named events). The ready socket
// count plus 1 when that descriptor is ready; when it is not it is removed
// from the set (later entries move down). A terminal counts as ready only
// with input pending (isRealKeyEvent). -1 on failure.
int NTSelect(int count, HandleSet* handles, void* unused1, void* unused2, qsFdSet* readSet, qsFdSet* writeSet,
             qsFdSet* exceptSet, const struct timeval* timeout);

// 1 when the terminal has input pending (Linux adaptation: a key-up or mouse
// record does not exist here), else 0.
int isRealKeyEvent(int terminal);

#ifdef __cplusplus
}
#endif

#endif
