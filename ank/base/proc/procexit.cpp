// Exit status and resource usage of an exited child.
// Linux adaptation: wait4 gives both; memory is the peak resident size and
// swap the process's VmSwap plus the memory.
#include "ank/base/util/baseutil.h"
#include "ank/base/proc/proctable_internal.h"
#include "ank/base/support/qrt_log.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// VmSwap of /proc/<pid>/status in KB; 0 when the line is missing (an
// exited process has none).
long swapKb(int processId) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", processId);
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmSwap: %ld kB", &kb) == 1) break;
    std::fclose(file);
    return kb;
}

double inLimitUnit(long kb) {
    const int unit = unitForLimits_();
    if (unit < 0) return static_cast<double>(kb);
    return static_cast<double>(convertUnit_(static_cast<uint64_t>(kb), 1, unit));
}

}  // namespace

extern "C" int getExitProcInfo(int processId, int* status, qrtRusage* usage) {
    const long swap = usage ? swapKb(processId) : 0;
    int waitStatus = 0;
    rusage used{};
    pid_t got;
    do {
        got = wait4(processId, &waitStatus, 0, &used);
    } while (got < 0 && errno == EINTR);
    if (got != processId) {
        qserrno = 86;
        return -1;
    }
    if (usage) {
        usage->value[0] = used.ru_utime.tv_sec + used.ru_utime.tv_usec / 1e6;
        usage->value[1] = used.ru_stime.tv_sec + used.ru_stime.tv_usec / 1e6;
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG, "getExitProcInfo: ru_stime=%f ru_utime=%f ", usage->value[1], usage->value[0]);
        usage->value[2] = inLimitUnit(used.ru_maxrss);
        usage->value[9] = inLimitUnit(swap + used.ru_maxrss);
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG, "%s: GetProcessMemoryInfo: workingSet=%d, pageFile=%d", "getExitProcInfo",
                        static_cast<int>(used.ru_maxrss), static_cast<int>(swap + used.ru_maxrss));
    }
    const bool killedByUs = procKilledByLibrary_(processId) != 0;
    if (status) {
        if (WIFEXITED(waitStatus))
            *status = WEXITSTATUS(waitStatus) << 8;
        else if (WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == SIGKILL && killedByUs)
            // Linux cannot give a killed process an exit code: the kill is
            // recorded where it is made.
            *status = PROC_KILLED_STATUS;
        else
            *status = waitStatus;
    }
    return 0;
}
