#ifndef BENCH_PROCESSCOUNTERS_H
#define BENCH_PROCESSCOUNTERS_H

// What a process has cost the kernel so far, read from /proc: its read- and
// write-family system calls (read, readv, write, writev and their socket
// forms; epoll and futex waits are not counted by the kernel there) and the
// context switches of its threads (voluntary and forced, and the forced ones
// alone: a thread preempted, mostly by a thread it woke), and the bytes its
// write-family calls handed to the kernel.

#include <sys/types.h>

namespace bench {

struct ProcessCounters {
    long long ioCalls = 0;
    long long switches = 0;
    long long forcedSwitches = 0;
    long long bytesWritten = 0;

    ProcessCounters& operator+=(const ProcessCounters& other);
};

ProcessCounters operator-(const ProcessCounters& later, const ProcessCounters& earlier);

// The counters of the process with this id (0: this process); zeros for
// what /proc does not tell.
ProcessCounters readProcessCounters(pid_t pid);
// The context switches of the calling thread alone (the other fields zero).
ProcessCounters readThreadCounters();

}  // namespace bench

#endif
