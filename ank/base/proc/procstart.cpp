// procStart_: a child from an argument vector.
// Linux adaptation: fork and exec of the vector as given (no command line is
// built, so every argument arrives byte for byte); role-bit handle entries
// become the child's descriptors 0, 1 and 2 through dup2 in the child, so
// the caller's own standard descriptors are never replaced; an exec failure
// comes back through a close-on-exec pipe.
#include "ank/base/util/baseutil.h"
#include "ank/base/proc/jobcntl.h"
#include "ank/base/proc/proctable_internal.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

// What the child does between fork and exec; prepared in the parent, since
// the child of a threaded process may only make async-signal-safe calls.
struct ChildPlan {
    std::string program;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int flags = 0;
    bool setNice = false;
    int nice = 0;
    int standard[3] = {-1, -1, -1};  // source of descriptors 0, 1, 2
    const char* directory = nullptr;
    int reportPipe = -1;
};

std::string findProgram(const char* name) {
    if (std::strchr(name, '/')) return name;
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string folder = all.substr(start, end - start);
        if (!folder.empty()) {  // an empty component would be the current folder
            std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return name;
}

[[noreturn]] void childFails(int reportPipe) {
    int error = errno;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    ssize_t n = write(reportPipe, &error, sizeof error);
    (void)n;
    _exit(127);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
    if (plan.flags & PROC_DETACHED) {
        setsid();
    } else if (plan.flags & PROC_NEW_GROUP) {
        setpgid(0, 0);
    }
    if (plan.setNice) setpriority(PRIO_PROCESS, 0, plan.nice);
    int moved[3] = {-1, -1, -1};
    for (int target = 0; target < 3; ++target)
        if (plan.standard[target] >= 0) {
            // Out of the way first, so that one entry's dup2 cannot
            // overwrite the source of the next.
            moved[target] = fcntl(plan.standard[target], F_DUPFD_CLOEXEC, 3);
            if (moved[target] < 0) childFails(plan.reportPipe);
        }
    for (int target = 0; target < 3; ++target)
        if (moved[target] >= 0 && dup2(moved[target], target) < 0) childFails(plan.reportPipe);
    if (plan.directory && chdir(plan.directory) != 0) childFails(plan.reportPipe);
    if (plan.flags & PROC_SUSPENDED) raise(SIGSTOP);
    execve(plan.program.c_str(), plan.argv, plan.envp);
    childFails(plan.reportPipe);
}

// The exec report: true when the child reported a failure.
bool childReportedFailure(int reportPipe, int* error) {
    for (;;) {
        ssize_t n = read(reportPipe, error, sizeof *error);
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(sizeof *error);
    }
}

void reapNow(int processId) {
    int status;
    while (waitpid(processId, &status, 0) < 0 && errno == EINTR) {
    }
}

struct Orphan {
    int processId;
    int handle;
};

void* reapOrphan(void* raw) {
    Orphan orphan = *static_cast<Orphan*>(raw);
    delete static_cast<Orphan*>(raw);
    reapNow(orphan.processId);
    if (orphan.handle >= 0) close(orphan.handle);
    return nullptr;
}

// A child the table could not take is reaped by a thread of its own, so that
// it never stays a zombie and no caller waits for it forever.
void reapInBackground(const qrtProcess& record) {
    logMessage_(LOG_ERR, "procStart_: cannot register process %d; it is reaped unregistered", record.processId);
    auto* orphan = new Orphan{record.processId, record.processHandle};
    intptr_t thread = startThread_(reapOrphan, 0, orphan);
    if (thread == -1) {
        delete orphan;
        return;
    }
    pthread_detach(static_cast<pthread_t>(thread));
}

int startJob(char* const* argv, char* const* env, int flags, const qrtStartOptions* options, qrtProcess* result) {
    auto* record = static_cast<jobStartRecord*>(std::calloc(1, sizeof(jobStartRecord)));
    if (!record) return 23;
    record->jobId = static_cast<int>(getpid());
    if (options && options->jobUserA) std::snprintf(record->jobUserA, sizeof record->jobUserA, "%s", options->jobUserA);
    if (options && options->jobUserB) std::snprintf(record->jobUserB, sizeof record->jobUserB, "%s", options->jobUserB);
    record->argv = argv;
    record->env = env;
    record->inherit = !(flags & PROC_NO_INHERIT);
    record->flags = flags;
    if (options && options->workingDirectory) record->workingDirectory = strdup(options->workingDirectory);
    result->jobId = record->jobId;
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG3, "procStart_: Create a job : idUpg = %d", record->jobId);
    char id[16];
    std::snprintf(id, sizeof id, "%d", record->jobId);
    putEnvKeep_("QRT_ID_UPG", id);
    const int started = procJobStartedEvent_();
    // The job-control thread formats log lines and usage records: a few
    // pages of stack are not enough on Linux.
    intptr_t thread = startThread_(jobCntlThrd, 256 * 1024, record);
    if (thread == -1) {
        std::free(record->workingDirectory);
        std::free(record);
        return 86;
    }
    pthread_detach(static_cast<pthread_t>(thread));
    pollfd p{started, POLLIN, 0};
    int rc;
    do {
        rc = poll(&p, 1, 150000);
    } while (rc < 0 && errno == EINTR);
    procResetEvent_(started);
    if (rc <= 0) {
        // The thread may still use the record: it is left to it.
        logMessage_(LOG_ERR, "procStart_: Timeout of creating a job");
        return 48;
    }
    int error = record->error;
    if (error == 0) {
        result->threadId = record->child.threadId;
        result->threadHandle = record->child.threadHandle;
        result->processId = record->child.processId;
        result->processHandle = record->child.processHandle;
        result->jobThread = record->child.jobThread;
    } else {
        logMessage_(LOG_ERR, "procStart_: Error of creating a job: %d", error);
    }
    std::free(record->workingDirectory);
    std::free(record);
    return error;
}

int startProcess(char* const* argv, char* const* env, int flags, const qrtStartOptions* options, qrtProcess* result) {
    ChildPlan plan;
    plan.program = findProgram(argv[0]);
    plan.argv = argv;
    plan.envp = env && env[0] ? env : environ;
    plan.flags = flags;
    if (options) {
        if (!(flags & PROC_CALLER_PRIORITY)) {
            plan.setNice = true;
            plan.nice = options->priorityHint < 0 ? 0 : 19;
        }
        if (!(flags & PROC_NO_INHERIT) && options->roleBits && options->handles) {
            for (int i = 0; i < options->handleCount; ++i)
                for (int target = 0; target < 3; ++target)
                    if ((options->roleBits[i] & (1 << target)) && plan.standard[target] < 0)
                        plan.standard[target] = options->handles[i];
        }
        plan.directory = options->workingDirectory;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return 86;
    plan.reportPipe = report[1];
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG2, "procStart_: simple case: before creating process cmd=%s", argv[0]);
    pid_t child = fork();
    if (child == 0) runChild(plan);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return 75;
    }
    int error = 0;
    bool failed;
    if (flags & PROC_SUSPENDED) {
        // The child stops itself before exec: wait for the stop, not the exec.
        siginfo_t info{};
        while (waitid(P_PID, child, &info, WSTOPPED | WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        failed = info.si_code != CLD_STOPPED && childReportedFailure(report[0], &error);
    } else {
        failed = childReportedFailure(report[0], &error);
    }
    close(report[0]);
    if (failed) {
        reapNow(child);
        errno = error;
        logMessage_(LOG_ERR, "procStart_: cannot start %s: %m", argv[0]);
        return 75;
    }
    int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (handle < 0) {
        kill(child, SIGKILL);
        reapNow(child);
        return 86;
    }
    result->threadId = child;
    result->threadHandle = -1;
    result->processId = child;
    result->processHandle = handle;
    result->jobId = 0;
    result->jobThread = 0;
    return 0;
}

}  // namespace

extern "C" int procStart_(char* const* argv, char* const* env, int flags, const qrtStartOptions* options,
                          qrtProcess* result) {
    if (!argv || !argv[0] || !result) return 83;
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG2, "%s: setting up cmd buffers", "procStart_");
    const int tableReady = procTableInit_(nullptr);
    if (tableReady != 0) return tableReady;
    std::memset(result, 0, sizeof *result);
    int rc = (flags & PROC_JOB) ? startJob(argv, env, flags, options, result)
                                : startProcess(argv, env, flags, options, result);
    if (rc != 0) return rc;
    result->reserved1 = result->reserved2 = 0;
    result->state = PROC_STATE_RUNNING | ((flags & PROC_JOB) ? PROC_STATE_JOB : 0);
    if (flags & PROC_UNMANAGED) {
        if (logclass & LC_TRACE) logMessage_(LOG_DEBUG, "procStart_: started unmanaged process %d..", result->processId);
        return 0;
    }
    if (procRegister_(result, flags) != 0) {
        reapInBackground(*result);
        return 0;
    }
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG2, "procStart_: finished registering %d..", result->processId);
    return 0;
}
