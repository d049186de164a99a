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
// time-out (null time-out: no limit), -1 on failure with errno set. The
// descriptor count is not used. A read entry is ready when readable or
// closed, a write entry when writable, an exception entry when the socket
// has an error (a failed connect) or urgent data.
// The in-process signal emulation of the system this came from is not
// built: nothing raises signals through a socket here.
int selectWithSignals_(int count, qsFdSet* readSet, qsFdSet* writeSet, qsFdSet* exceptSet,
                       const struct timeval* timeout);

#ifdef __cplusplus
}
#endif

#endif
