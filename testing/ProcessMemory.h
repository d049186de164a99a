#ifndef TESTING_PROCESSMEMORY_H
#define TESTING_PROCESSMEMORY_H

#include <cstdint>
#include <sys/types.h>

namespace testing_util {

// A process's memory as the kernel reports it in /proc/<pid>/status, in
// bytes; 0 when the process or the field is not there.
struct ProcessMemory {
    uint64_t resident = 0;  // VmRSS
    uint64_t virtualSize = 0;  // VmSize
};
ProcessMemory processMemory(pid_t pid);

// The bytes this process holds from malloc (small blocks and mapped ones), to
// tell a leak by the heap's growth over many rounds of an operation.
uint64_t heapBytesInUse();

}  // namespace testing_util

#endif
