// The job-control thread and the operations on its job.
// Linux adaptation: the root starts in a session of its own; a pass over
// /proc once a second finds the processes the job created and those that
// ended (the process-created and process-exited events). Threads are not
// followed: stopping and continuing act on whole processes.
#include "ank/base/proc/jobcntl.h"

#include "ank/base/proc/jobcntl_internal.h"
#include "ank/base/proc/jobobject.h"
#include "ank/base/proc/proctable_internal.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/proc/sigtable.h"

#include "platform/npipe/npipe.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <utility>
#include <thread>
#include <vector>

namespace {

struct Job {
    std::atomic<int> state{JOB_NONE};
    int jobId = 0;
    int rootPid = 0;
    bool rootReaped = false;
    int rootStatus = 0;
    char userA[512] = "";
    char userB[512] = "";
    std::atomic<int> pipe{-1};
    std::vector<int> processes;
    double totals[4] = {0, 0, 0, 0};  // user, system, memory, swap
    // The times last seen of each member whose parent is outside the job
    // (reparented when its parent ended): it is reaped outside the job, so
    // no member's times will hold it. Moved to the totals once, when it ends.
    std::map<int, std::pair<double, double>> unreapedTimes;
};

Job job;
std::atomic<bool> g_jobActive{false};
std::atomic<int> g_lastStatus{0};

bool jobcntlTracing() { return (logclass & LC_TRACE) != 0; }

void addToTotals(const qrtRusage& usage) {
    const int fields[4] = {0, 1, 2, 9};
    for (int i = 0; i < 4; ++i)
        if (usage.value[fields[i]] > 0) job.totals[i] += usage.value[fields[i]];
}

std::vector<int> members() {
    std::vector<int> ids;
    qrtJobObject set{job.rootPid};
    if (int* list = getJobObejctPidList_(&set)) {
        ids.assign(list + 2, list + 2 + list[1]);
        freePidList_(list);
    }
    return ids;
}

// Reaps the root once it has ended: its status is the job's.
void reapRoot() {
    if (job.rootReaped) return;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(job.rootPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return;
    qrtRusage usage;
    initRusage_(&usage);
    int status = 0;
    if (getExitProcInfo(job.rootPid, &status, &usage) != 0) return;
    job.rootReaped = true;
    job.rootStatus = status;
    addToTotals(usage);
    if (jobcntlTracing())
        logMessage_(LOG_DEBUG3, "jobProcExtEvt: Job root process exit: pid=%d tid=%d status=%d", job.rootPid,
                    job.rootPid, status);
}

// The root is left out: its wait gives its times.
void rememberUnreapedTimes(const std::vector<int>& now) {
    for (int pid : now) {
        if (pid == job.rootPid) continue;
        int parent = 0;
        double user = 0, system = 0;
        if (!getMemberTimes_(pid, &parent, &user, &system)) continue;
        if (std::find(now.begin(), now.end(), parent) != now.end())
            job.unreapedTimes.erase(pid);
        else
            job.unreapedTimes[pid] = {user, system};
    }
}

void countUnreapedTimes(int pid) {
    auto found = job.unreapedTimes.find(pid);
    if (found == job.unreapedTimes.end()) return;
    job.totals[0] += found->second.first;
    job.totals[1] += found->second.second;
    job.unreapedTimes.erase(found);
}

int jobProcCrtEvt(int pid, bool stopped) {
    job.processes.push_back(pid);
    if (jobcntlTracing()) logMessage_(LOG_DEBUG3, "jobProcCrtEvt: A new process is created: pid=%d tid=%d", pid, pid);
    // A process created while the job is stopped stops at once.
    if (stopped && kill(pid, SIGSTOP) != 0 && errno != ESRCH) return -1;
    return 0;
}

int jobProcExtEvt(int pid) {
    auto at = std::find(job.processes.begin(), job.processes.end(), pid);
    if (at != job.processes.end()) job.processes.erase(at);
    if (jobcntlTracing()) logMessage_(LOG_DEBUG3, "jobProcExtEvt: A process exit: pid=%d tid=%d", pid, pid);
    if (job.processes.empty() && job.rootReaped) {
        job.state = JOB_FINISHED;
        return 1;
    }
    return 0;
}

// One pass: the root reaped when it ended, members compared with the
// process list. True when the job has finished.
bool jobPass() {
    reapRoot();
    const std::vector<int> now = members();
    rememberUnreapedTimes(now);
    const bool stopped = job.state == JOB_STOPPED;
    for (int pid : now)
        if (std::find(job.processes.begin(), job.processes.end(), pid) == job.processes.end())
            jobProcCrtEvt(pid, stopped);
    bool finished = false;
    const std::vector<int> known = job.processes;
    for (int pid : known) {
        if (std::find(now.begin(), now.end(), pid) != now.end()) continue;
        countUnreapedTimes(pid);
        if (jobProcExtEvt(pid) == 1) finished = true;
    }
    if (job.processes.empty() && job.rootReaped) finished = true;
    if (finished) job.state = JOB_FINISHED;
    return finished;
}

// Passes every 50 ms for budget ms or until the job has finished.
bool debugSleep(int budgetMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
    for (;;) {
        if (jobPass()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int signalAll(int posixSignal) {
    int result = 0;
    for (int pid : members())
        if (kill(pid, posixSignal) != 0 && errno != ESRCH) result = -1;
    return result;
}

// The POSIX signal named like the library's signal 1..19.
int posixSignalOf(int signal) {
    static const int table[] = {0,       SIGABRT, SIGALRM, SIGFPE,  SIGHUP,  SIGILL,  SIGINT,
                                SIGKILL, SIGPIPE, SIGQUIT, SIGSEGV, SIGTERM, SIGUSR1, SIGUSR2,
                                SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU};
    return signal >= 1 && signal <= 19 ? table[signal] : 0;
}

const char* nameOf(int signal) { return sigName_(sigToPortable_(signal)); }

int ownAccount(char* name, size_t size) {
    std::vector<char> work(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, work.data(), work.size(), &found) != 0 || !found) return -1;
    std::snprintf(name, size, "%s", found->pw_name);
    return 0;
}

// Every process of the job ends with SIGKILL, recorded as the library's.
void killMembers(int sparedPid) {
    for (int pid : members()) {
        if (pid == sparedPid) continue;
        if (procTerminate_(pid) != 0 && errno != ESRCH)
            logMessage_(LOG_ERR, "jobCntlKill: TerminateProcess failed: %N");
    }
}

void endJob(jobStartRecord*, int done) {
    const int pipe = job.pipe.exchange(-1);
    if (pipe >= 0) close(pipe);
    job.processes.clear();
    g_lastStatus = job.state == JOB_KILLED ? PROC_KILLED_STATUS : job.rootStatus;
    job.state = JOB_NONE;
    g_jobActive = false;
    // The manager thread sees the end of the job here.
    procSignalJobEnd_(done);
}

}  // namespace

extern "C" int jobState_(void) { return job.state; }
extern "C" const char* jobUserA_(void) { return job.userA; }
extern "C" const char* jobUserB_(void) { return job.userB; }
extern "C" int jobPipe_(void) { return job.pipe; }
extern "C" int jobExitStatus_(void) { return g_lastStatus; }
extern "C" int jobRootPid_(void) { return job.rootPid; }
extern "C" int jobContinueEvent_(void*) { return 0; }

extern "C" int useJux_(void) {
    const char* value = std::getenv("QRT_USE_JUX");
    if (!value) return 1;
    if (strcasecmp(value, "no") == 0 || strcasecmp(value, "n") == 0) return 0;
    return 1;
}

extern "C" void logLastError_(const char* call) {
    logMessage_(LOG_DEBUG, "%s() failed with error %d: %s", call, errno, std::strerror(errno));
}

extern "C" void procImagePath_(int pid, char* buffer, int size) {
    if (size <= 0) return;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/exe", pid);
    const ssize_t n = readlink(path, buffer, static_cast<size_t>(size - 1));
    buffer[n > 0 ? n : 0] = '\0';
}

extern "C" void* jobCntlThrd(void* startRecord) {
    auto* record = static_cast<jobStartRecord*>(startRecord);
    const int started = procJobStartedEvent_();
    record->error = 0;
    if (g_jobActive.exchange(true)) {
        // The running job, its lists and its pipe stay as they are.
        record->error = 3;
        procSetEvent_(started);
        return nullptr;
    }
    job.rootReaped = false;
    job.rootStatus = 0;
    job.processes.clear();
    job.unreapedTimes.clear();
    std::fill(std::begin(job.totals), std::end(job.totals), 0.0);
    job.jobId = record->jobId;
    char account[512];
    int error = 0;
    if (ownAccount(account, sizeof account) != 0) error = 86;
    std::snprintf(job.userA, sizeof job.userA, "%s", record->jobUserA[0] ? record->jobUserA : account);
    std::snprintf(job.userB, sizeof job.userB, "%s", record->jobUserB[0] ? record->jobUserB : account);
    const int done = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!error && done < 0) error = 86;
    char pipeName[64];
    std::snprintf(pipeName, sizeof pipeName, "QrtJobCntl.%d", job.jobId);
    if (!error) {
        job.pipe = npipeCreate_(pipeName);
        if (job.pipe < 0) error = 86;
    }
    // Neither the driver nor the debugger form exists here: the job is
    // always followed through /proc.
    (void)useJux_();
    if (jobcntlTracing()) logMessage_(LOG_DEBUG, "jobCntlThrd: Use Debug-Mode JUX");
    if (!error) {
        qrtStartOptions options{};
        options.workingDirectory = record->workingDirectory;
        const int flags = (record->flags & ~(PROC_JOB | PROC_NEW_GROUP)) | PROC_DETACHED | PROC_UNMANAGED |
                          (record->inherit ? 0 : PROC_NO_INHERIT);
        qrtProcess root{};
        if (procStart_(record->argv, record->env, flags, &options, &root) != 0) {
            error = 86;
        } else {
            job.rootPid = root.processId;
            job.state = JOB_RUNNING;
            record->child = root;
            record->child.jobId = job.jobId;
            record->child.jobThread = done;
            if (jobcntlTracing())
                logMessage_(LOG_DEBUG3, "%s: A job started: idUpg = %d, rootPid = %d, cmd = %s", "jobCntlThrd",
                            job.jobId, job.rootPid, record->argv[0]);
        }
    }
    record->error = error;
    procSetEvent_(started);  // the record belongs to procStart_ from here on
    if (error) {
        const int pipe = job.pipe.exchange(-1);
        if (pipe >= 0) close(pipe);
        if (done >= 0) close(done);
        g_jobActive = false;
        return nullptr;
    }
    for (;;) {
        pollfd p{job.pipe, POLLIN, 0};
        poll(&p, 1, 1000);
        if (jobPass()) break;
        const int served = sigCntlPipeChk(0);
        if (served == 1 || served == 2) {
            if (jobcntlTracing()) logMessage_(LOG_DEBUG3, "%s: Job finished", "jobCntlThrd");
            if (served == 1) reapRoot();
            break;
        }
    }
    endJob(record, done);
    return nullptr;
}

extern "C" int jobCntlStop(void) {
    const int result = signalAll(SIGSTOP);
    if (jobcntlTracing()) logMessage_(LOG_DEBUG3, "jobCntlStop: Job suspended");
    job.state = JOB_STOPPED;
    return result;
}

extern "C" int jobCntlCont(void) {
    const int result = signalAll(SIGCONT);
    if (jobcntlTracing()) logMessage_(LOG_DEBUG, "jobCntlCont: Job resumed");
    job.state = JOB_RUNNING;
    return result;
}

extern "C" int jobCntlSig(int signal) {
    static const char* const fn = "jobCntlSig";
    if (signal < 1 || signal > 19) {
        logMessage_(LOG_DEBUG, "%s: signal %d out of range", fn, signal);
        return -1;
    }
    const char* name = nameOf(signal);
    if (logclass & LC_SIGNAL) logMessage_(LOG_DEBUG, "%s: signal %d <%s>", fn, signal, name);
    if (signal == QRT_SIGKILL || signal == QRT_SIGCONT || signal == QRT_SIGSTOP) {
        logMessage_(LOG_DEBUG, "%s: signal %d <%s> not catchable", fn, signal, name);
        return -1;
    }
    const int result = signalAll(posixSignalOf(signal));
    if (jobcntlTracing()) logMessage_(LOG_DEBUG3, "%s: signal %d <%s> posted", fn, signal, name);
    return result;
}

extern "C" int jobCntlKill(int graceMs) {
    jobCntlCont();
    if (signalAll(SIGINT) != 0) return -1;
    if (debugSleep(graceMs)) return 1;
    if (signalAll(SIGTERM) != 0) return -1;
    if (debugSleep(graceMs)) return 1;
    jobCntlStop();
    if (debugSleep(graceMs)) return 1;
    killMembers(0);
    // The root's wait reports the kill; the others are not ours to reap.
    for (int i = 0; i < 600 && !job.rootReaped; ++i) {
        reapRoot();
        if (!job.rootReaped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    job.processes.clear();
    if (jobcntlTracing()) logMessage_(LOG_DEBUG3, "jobCntlKill: Job is killed");
    job.state = JOB_KILLED;
    return 2;
}

extern "C" int jobCntlKillExcept(void*, int sparedPid) {
    for (int pid : members()) {
        if (pid == sparedPid) continue;
        if (procTerminate_(pid) != 0)
            logMessage_(LOG_ERR, "%s: TerminateProcess(%d) failed: %N", "jobCntlKillExcept", pid);
        else if (jobcntlTracing())
            logMessage_(LOG_DEBUG, "%s: Terminated process <%d>", "jobCntlKillExcept", pid);
    }
    return 0;
}

extern "C" int jobCntlUsage(int connection) {
    static const char* const fn = "jobCntlUsage";
    logMessage_(LOG_DEBUG, "%s: entering...", fn);
    char answer[64];
    const int length = std::snprintf(answer, sizeof answer, "%d %d", SIGCNTL_ANSWER, SIGCNTL_USAGE) + 1;
    if (send(connection, answer, static_cast<size_t>(length), MSG_NOSIGNAL) != length) {
        logMessage_(LOG_ERR, "%s: WriteFile() failed: %M", fn);
        return -1;
    }
    jobPass();
    JobRusage usage{};
    const std::vector<int> ids = job.processes;
    usage.npids = static_cast<int>(ids.size()) + 1;
    usage.pidInfo = static_cast<PidInfo*>(std::calloc(static_cast<size_t>(usage.npids), sizeof(PidInfo)));
    usage.pgid = static_cast<int*>(std::calloc(1, sizeof(int)));
    if (!usage.pidInfo || !usage.pgid) {
        logMessage_(LOG_ERR, "%s: malloc failed:%d", fn, errno);
        freeJobRusage_(&usage);
        return -1;
    }
    usage.npgids = 1;
    usage.pgid[0] = job.jobId;
    usage.pidInfo[0] = PidInfo{job.jobId, 0, job.jobId, 0};
    for (size_t i = 0; i < ids.size(); ++i) usage.pidInfo[i + 1] = PidInfo{ids[i], 0, job.jobId, 0};
    // Linux adaptation: the live processes' usage comes from /proc; the
    // ended ones are in the totals. The host process adds one thread.
    qrtJobObject set{job.rootPid};
    struct rusage times;
    double user = job.totals[0], system = job.totals[1];
    if (getJobRusage_(&set, &times)) {
        user += times.ru_utime.tv_sec + times.ru_utime.tv_usec / 1e6;
        system += times.ru_stime.tv_sec + times.ru_stime.tv_usec / 1e6;
    }
    usage.utime = static_cast<int>(user);
    usage.stime = static_cast<int>(system);
    usage.mem = static_cast<int>(job.totals[2]);
    usage.swap = static_cast<int>(job.totals[3]);
    usage.nthreads = 1;
    for (int pid : ids) addProcessJRusage_(pid, &set, &usage);
    char ack[64];
    if (recv(connection, ack, sizeof ack, 0) <= 0) {
        logMessage_(LOG_ERR, "%s: ReadFile failed: %M", fn);
        freeJobRusage_(&usage);
        return -1;
    }
    const int size = jobRusagePipeSize_(&usage);
    logMessage_(LOG_DEBUG, "msg size=%d", size);
    std::vector<char> message(static_cast<size_t>(size) + 4);
    std::memcpy(message.data(), &size, 4);
    setJRusageToBuf(&usage, message.data() + 4);
    freeJobRusage_(&usage);
    if (send(connection, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())) {
        logMessage_(LOG_ERR, "%s: WriteFile failed to send rusage: %d", fn, errno);
        return -1;
    }
    logMessage_(LOG_DEBUG, "%s: jobCntlUsage successful", fn);
    return 4;
}

extern "C" JobRusage* getJInfo_(void*, int* jobId) {
    auto* usage = static_cast<JobRusage*>(std::calloc(1, sizeof(JobRusage)));
    if (!usage) {
        logMessage_(LOG_ERR, "%s: malloc failed: %M", "getJInfo_");
        return nullptr;
    }
    if (procGetRusage_(*jobId, usage, SIGCNTL_JOB_PIPE) != 0) {
        logMessage_(LOG_DEBUG, "%s: %s failed", "getJInfo_", "procGetRusage_");
        std::free(usage);
        return nullptr;
    }
    return usage;
}
