// Jobs as sessions: membership, usage, the library's signals to a whole
// job, and exit codes as wait statuses.
#include "ank/base/proc/jobobject.h"

#include "ank/base/containers/assertion.h"
#include "ank/base/util/baseutil.h"
#include "ank/base/sys/posixlayer.h"
#include "ank/base/proc/proctable.h"
#include "ank/base/support/qrt_log.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char* const kModule = "jobobject";

struct ProcStat {
    int parent = 0;
    int session = -1;
    char state = 0;
    unsigned long long cpuUser = 0;   // own plus reaped children's, ticks
    unsigned long long cpuSystem = 0;
    int threads = 0;
};

// Fields of /proc/<pid>/stat after the command name; false when the process
// is gone.
bool readStat(int pid, ProcStat& out) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* file = std::fopen(path, "r");
    if (!file) return false;
    char line[1024];
    const bool got = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!got) return false;
    const char* rest = std::strrchr(line, ')');
    if (!rest) return false;
    unsigned long long ut = 0, st = 0;
    long long cut = 0, cst = 0;
    int ppid = 0, pgrp = 0, session = 0, threads = 0;
    char state = 0;
    // state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt
    // utime stime cutime cstime priority nice num_threads
    if (std::sscanf(rest + 1, " %c %d %d %d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld %*d %*d %d", &state,
                    &ppid, &pgrp, &session, &ut, &st, &cut, &cst, &threads) != 9)
        return false;
    out.parent = ppid;
    out.session = session;
    out.state = state;
    out.cpuUser = ut + static_cast<unsigned long long>(cut > 0 ? cut : 0);
    out.cpuSystem = st + static_cast<unsigned long long>(cst > 0 ? cst : 0);
    out.threads = threads;
    return true;
}

// Ids of every process of session root, in /proc order.
std::vector<int> membersOf(int root) {
    std::vector<int> ids;
    DIR* dir = opendir("/proc");
    if (!dir) return ids;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) continue;
        ProcStat stat;
        if (readStat(static_cast<int>(pid), stat) && stat.session == root) ids.push_back(static_cast<int>(pid));
    }
    closedir(dir);
    return ids;
}

// A "Name: value kB" line of /proc/<pid>/status; -1 when absent.
long statusValue(int pid, const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// A byte count in KB, or in the unit for limits when one is set.
int inLimitUnit(unsigned long long bytes) {
    const int unit = unitForLimits_();
    if (unit < 0) return static_cast<int>(bytes >> 10);
    return static_cast<int>(convertUnit_(bytes, 0, unit));
}

qrtTimeval32 ticksToTimeval(unsigned long long ticks) {
    static const long perSecond = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
    const unsigned long long count = ticks * (10000000ULL / static_cast<unsigned long long>(perSecond));
    qrtTimeCount wide{static_cast<uint32_t>(count & 0xffffffffu), static_cast<uint32_t>(count >> 32)};
    qrtTimeval32 out{};
    largeIntToTimeval_(&out, wide);
    return out;
}

double capped(double value) { return value > 2147483647.0 ? 2147483647.0 : value; }

}  // namespace

extern "C" qrtJobObject* openJobObjectForPid_(int pid) {
    if (pid <= 0 || membersOf(pid).empty()) {
        errno = ESRCH;
        return nullptr;
    }
    qrtJobObject* job = static_cast<qrtJobObject*>(std::malloc(sizeof(qrtJobObject)));
    if (job) job->rootPid = pid;
    return job;
}

extern "C" void closeJobObject_(qrtJobObject* job) { std::free(job); }

extern "C" int* getJobObejctPidList_(qrtJobObject* job) {
    static const char* const fn = "getJobObejctPidList_";
    ANK_ASSERT(job, kModule);
    logMessage_(LOG_DEBUG, "%s: Entering", fn);
    const std::vector<int> ids = membersOf(job->rootPid);
    const size_t size = (2 + ids.size()) * sizeof(int);
    int* list = static_cast<int*>(std::malloc(size));
    if (!list) {
        logMessage_(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc", static_cast<int>(size));
        return nullptr;
    }
    list[0] = static_cast<int>(ids.size());
    list[1] = static_cast<int>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) list[2 + i] = ids[i];
    return list;
}

extern "C" void freePidList_(int* list) { std::free(list); }

extern "C" int getJobRusage_(qrtJobObject* job, struct rusage* usage) {
    ANK_ASSERT(job && usage, kModule);
    std::memset(usage, 0, sizeof *usage);
    unsigned long long user = 0, system = 0, peakBytes = 0;
    for (int pid : membersOf(job->rootPid)) {
        ProcStat stat;
        if (!readStat(pid, stat)) continue;
        user += stat.cpuUser;
        system += stat.cpuSystem;
        const long peak = statusValue(pid, "VmHWM");
        if (peak > 0) peakBytes += static_cast<unsigned long long>(peak) << 10;
    }
    const qrtTimeval32 u = ticksToTimeval(user);
    const qrtTimeval32 s = ticksToTimeval(system);
    usage->ru_utime.tv_sec = u.tv_sec;
    usage->ru_utime.tv_usec = u.tv_usec;
    usage->ru_stime.tv_sec = s.tv_sec;
    usage->ru_stime.tv_usec = s.tv_usec;
    usage->ru_maxrss = static_cast<long>(peakBytes);
    return 1;
}

extern "C" int getMemberTimes_(int pid, int* parentPid, double* userSeconds, double* systemSeconds) {
    ANK_ASSERT(parentPid && userSeconds && systemSeconds, kModule);
    ProcStat stat;
    if (!readStat(pid, stat)) return 0;
    static const double perSecond = sysconf(_SC_CLK_TCK) > 0 ? static_cast<double>(sysconf(_SC_CLK_TCK)) : 100.0;
    *parentPid = stat.parent;
    *userSeconds = static_cast<double>(stat.cpuUser) / perSecond;
    *systemSeconds = static_cast<double>(stat.cpuSystem) / perSecond;
    return 1;
}

extern "C" int roundedSeconds_(const struct timeval* time) {
    return static_cast<int>(time->tv_sec) + (time->tv_usec >= 500000 ? 1 : 0);
}

extern "C" int isProcessInJob_(int pid, qrtJobObject* job) {
    ANK_ASSERT(job, kModule);
    ProcStat stat;
    if (!readStat(pid, stat)) {
        logMessage_(LOG_DEBUG, "%s: %s() failed, %N.", "isProcessInJob_", "IsProcessInJob");
        return 0;
    }
    return stat.session == job->rootPid ? 1 : 0;
}

extern "C" int getNumThreads_(int pid) {
    static const char* const fn = "getNumThreads_";
    logMessage_(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    ProcStat stat;
    const int count = readStat(pid, stat) ? stat.threads : 0;
    logMessage_(LOG_DEBUG, "%s: Done, thread count <%d>", fn, count);
    return count;
}

extern "C" int addProcessJRusage_(int pid, qrtJobObject* job, JobRusage* usage) {
    static const char* const fn = "addProcessJRusage_";
    ANK_ASSERT(job && usage, kModule);
    logMessage_(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    ProcStat stat;
    if (!readStat(pid, stat)) {
        logMessage_(LOG_DEBUG, "%s: Failed to open process <%u>: %N", fn, pid);
        return 0;
    }
    if (stat.session != job->rootPid) {
        logMessage_(LOG_DEBUG, "%s: Process <%u> is not part of job, skipping", fn, pid);
        return 0;
    }
    // A zombie member has no memory lines left: it adds nothing.
    const long rssKb = statusValue(pid, "VmRSS");
    const long swapKb = statusValue(pid, "VmSwap");
    if (rssKb < 0 && stat.state != 'Z') {
        logMessage_(LOG_DEBUG, "%s: Failed to get memory info for process <%u>: %N", fn, pid);
        return 0;
    }
    const unsigned long long memBytes = static_cast<unsigned long long>(rssKb > 0 ? rssKb : 0) << 10;
    const unsigned long long swapBytes = memBytes + (static_cast<unsigned long long>(swapKb > 0 ? swapKb : 0) << 10);
    const int mem = inLimitUnit(memBytes);
    const int swap = inLimitUnit(swapBytes);
    const int threads = getNumThreads_(pid);
    usage->mem += mem;
    usage->swap += swap;
    usage->nthreads += threads;
    logMessage_(LOG_DEBUG, "%s: Done, mem <%d> swap <%d> nthreads <%d>", fn, mem, swap, threads);
    return 1;
}

extern "C" int getJRusageForJobObject_(int pid, qrtJobObject* job, JobRusage* usage) {
    static const char* const fn = "getJRusageForJobObject_";
    ANK_ASSERT(job && usage, kModule);
    logMessage_(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    std::memset(usage, 0, sizeof *usage);
    struct rusage times;
    if (!getJobRusage_(job, &times)) return 0;
    usage->utime = roundedSeconds_(&times.ru_utime);
    usage->stime = roundedSeconds_(&times.ru_stime);
    usage->pgid = static_cast<int*>(std::calloc(1, sizeof(int)));
    if (!usage->pgid) {
        logMessage_(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "calloc", 4);
        return 0;
    }
    usage->pgid[0] = pid;
    usage->npgids = 1;
    int* list = getJobObejctPidList_(job);
    if (!list) {
        freeJobRusage_(usage);
        return 0;
    }
    const int listed = list[1];
    logMessage_(LOG_DEBUG, "%s: Got pid list for job, size <%u>", fn, listed);
    if (listed > 0) {
        usage->pidInfo = static_cast<PidInfo*>(std::calloc(static_cast<size_t>(listed), sizeof(PidInfo)));
        if (!usage->pidInfo) {
            logMessage_(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "calloc", static_cast<int>(listed * sizeof(PidInfo)));
            freePidList_(list);
            freeJobRusage_(usage);
            return 0;
        }
        usage->npids = listed;
        for (int i = 0; i < listed; ++i) {
            usage->pidInfo[i] = PidInfo{list[2 + i], 0, pid, 0};
            addProcessJRusage_(list[2 + i], job, usage);
        }
    }
    freePidList_(list);
    logMessage_(LOG_DEBUG, "%s: Done", fn);
    return 1;
}

extern "C" int getJRusageForPid_(int pid, JobRusage* usage) {
    static const char* const fn = "getJRusageForPid_";
    logMessage_(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    qrtJobObject* job = openJobObjectForPid_(pid);
    if (!job) {
        logMessage_(LOG_ERR, "%s: Failed to open job object for pid <%u>: %N", fn, pid);
        return 0;
    }
    const int ok = getJRusageForJobObject_(pid, job, usage);
    closeJobObject_(job);
    if (!ok) return 0;
    logMessage_(LOG_DEBUG,
                "%s: Got usage for pid <%d>: mem <%d> swap <%d> utime <%d> stime <%d> npids <%d> npgids <%d> "
                "nthreads <%d>",
                fn, pid, usage->mem, usage->swap, usage->utime, usage->stime, usage->npids, usage->npgids,
                usage->nthreads);
    return 1;
}

extern "C" int controlJobObject_(qrtJobObject* job, int suspend) {
    static const char* const fn = "controlJobObject_";
    ANK_ASSERT(job, kModule);
    int* list = getJobObejctPidList_(job);
    if (!list) {
        logMessage_(LOG_DEBUG, "%s: Failed to get process list of job object", fn);
        return -1;
    }
    if (list[1] == 0) {
        logMessage_(LOG_DEBUG, "%s: There are no processes in job object", fn);
        freePidList_(list);
        return 0;
    }
    for (int i = 0; i < list[1]; ++i) {
        const int pid = list[2 + i];
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG1, "%s: %s thread <%u> in process <%u>", fn, suspend ? "suspend" : "resume", pid,
                        pid);
        if (kill(pid, suspend ? SIGSTOP : SIGCONT) != 0 && errno != ESRCH)
            logMessage_(LOG_ERR, "%s: %s() failed, %N.", fn, suspend ? "SuspendThread" : "ResumeThread");
    }
    freePidList_(list);
    return 0;
}

extern "C" int killJobObject_(int pid, int signal) {
    static const char* const fn = "killJobObject_";
    logMessage_(LOG_DEBUG1, "%s: Entering, pid <%u> sig <%d>", fn, pid, signal);
    qrtJobObject* job = openJobObjectForPid_(pid);
    if (!job) {
        logMessage_(LOG_DEBUG, "%s: Failed to open job object for pid <%u>: %N", fn, pid);
        return -1;
    }
    int result = 0;
    switch (signal) {
    case 0:
        break;
    case 7:
    case 11: {
        // Every member is killed; the kill of each is recorded so that a
        // wait on it reports the job's terminated code.
        int* list = getJobObejctPidList_(job);
        if (!list) {
            result = -1;
            break;
        }
        for (int i = 0; i < list[1]; ++i) {
            if (procTerminate_(list[2 + i]) != 0 && errno != ESRCH) {
                logMessage_(LOG_DEBUG, "%s: Failed to terminate job object for pid <%u>: %N", fn, pid);
                result = -1;
            }
        }
        freePidList_(list);
        break;
    }
    case 15:
        result = controlJobObject_(job, 0);
        break;
    case 16:
    case 17:
        result = controlJobObject_(job, 1);
        break;
    default:
        logMessage_(LOG_DEBUG1, "%s: Doesn't support passing signal <%d> to job object", fn, signal);
        break;
    }
    closeJobObject_(job);
    return result;
}

extern "C" int exitCodeToStatus_(unsigned int code) {
    switch (code) {
    case QRT_JOB_KILLED_CODE:
        return 7;
    case 0x80000001u: case 0x80000002u: case 0x80000003u: case 0x80000004u:
    case 0xC0000006u: case 0xC0000025u: case 0xC0000026u: case 0xC000008Cu:
        return 11;
    case 0xC0000005u: case 0xC0000094u: case 0xC0000095u: case 0xC00000FDu: case 0xC00002C9u:
        return 10;
    case 0xC000001Du: case 0xC0000096u:
        return 5;
    case 0xC00002B4u: case 0xC00002B5u:
        return 3;
    case 0xC000013Au:
        return 6;
    default:
        if (code >= 0xC000008Du && code <= 0xC0000093u) return 3;
        return static_cast<int>((code & 0xFFFFFFu) << 8);
    }
}

extern "C" void rusageToDoubles_(const struct rusage* in, qrtRusage* out) {
    double* v = out->value;
    v[0] = in->ru_utime.tv_sec + in->ru_utime.tv_usec / 1e6;
    v[1] = in->ru_stime.tv_sec + in->ru_stime.tv_usec / 1e6;
    v[2] = in->ru_maxrss;
    v[3] = in->ru_ixrss;
    v[4] = -1;
    v[5] = in->ru_idrss;
    v[6] = in->ru_isrss;
    v[7] = in->ru_minflt;
    v[8] = in->ru_majflt;
    v[9] = in->ru_nswap;
    v[10] = in->ru_inblock;
    v[11] = in->ru_oublock;
    v[12] = -1;
    v[13] = in->ru_msgsnd;
    v[14] = in->ru_msgrcv;
    v[15] = in->ru_nsignals;
    v[16] = in->ru_nvcsw;
    v[17] = in->ru_nivcsw;
    v[18] = -1;
}

extern "C" void rusageFromDoubles_(const qrtRusage* in, struct rusage* out) {
    const double* v = in->value;
    const double user = capped(v[0]);
    const double system = capped(v[1]);
    out->ru_utime.tv_sec = static_cast<time_t>(user);
    out->ru_utime.tv_usec = static_cast<suseconds_t>((user - static_cast<double>(out->ru_utime.tv_sec)) * 1e6);
    out->ru_stime.tv_sec = static_cast<time_t>(system);
    out->ru_stime.tv_usec = static_cast<suseconds_t>((system - static_cast<double>(out->ru_stime.tv_sec)) * 1e6);
    out->ru_maxrss = static_cast<long>(capped(v[2]));
    out->ru_ixrss = static_cast<long>(capped(v[3]));
    out->ru_idrss = static_cast<long>(capped(v[5]));
    out->ru_isrss = static_cast<long>(capped(v[6]));
    out->ru_minflt = static_cast<long>(capped(v[7]));
    out->ru_majflt = static_cast<long>(capped(v[8]));
    out->ru_nswap = static_cast<long>(capped(v[9]));
    out->ru_inblock = static_cast<long>(capped(v[10]));
    out->ru_oublock = static_cast<long>(capped(v[11]));
    out->ru_msgsnd = static_cast<long>(capped(v[13]));
    out->ru_msgrcv = static_cast<long>(capped(v[14]));
    out->ru_nsignals = static_cast<long>(capped(v[15]));
    out->ru_nvcsw = static_cast<long>(capped(v[16]));
    out->ru_nivcsw = static_cast<long>(capped(v[17]));
}
