// The child table, its manager thread, reaping and the library's signals.
// Linux adaptation: each child is watched through its pidfd, the events are
// eventfds, and the manager's wait is one poll over all of them.
#include "ank/base/proc/proctable_internal.h"
#include "ank/base/proc/jobcntl_internal.h"

#include "ank/base/proc/jobcntl.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"
#include "ank/base/proc/waitmany.h"

#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

void* (*procTableRealloc_)(void* block, size_t size) = std::realloc;

namespace {

constexpr int kGrowBy = 32;
constexpr int kPendingSlots = 32;
constexpr int kSignals = 32;
constexpr int kSigChld = QRT_SIGCHLD;

struct Pending {
    int index;
    int kind;  // 1 process, 2 job
};

struct ProcTable {
    pthread_mutex_t lock;
    qrtProcess* records = nullptr;
    int capacity = 0;
    int used = 0;
    Pending pending[kPendingSlots];
    int pendingCount = 0;
    int registrationEvent = -1;
    int childStateEvent = -1;
    int jobStartedEvent = -1;
    procSigHandler_t handlers[kSignals];
    bool signalPipe = false;
    std::atomic<uint32_t> managerTimeout{WAIT_INFINITE};
    std::set<int> killed;  // children the library ended
};

ProcTable table;
std::once_flag tableOnce;
int tableInitResult = 0;

struct Lock {
    Lock() { pthread_mutex_lock(&table.lock); }
    ~Lock() { pthread_mutex_unlock(&table.lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

bool slotFree(const qrtProcess& r) { return (r.state & (PROC_STATE_RUNNING | PROC_STATE_EXITED)) == 0; }
bool slotExited(const qrtProcess& r) { return (r.state & 0x3) == PROC_STATE_EXITED; }

int waitHandleOf(const qrtProcess& r) { return (r.state & PROC_STATE_JOB) ? r.jobThread : r.processHandle; }

// Frees a reaped slot (under the lock).
void freeSlot(qrtProcess& r) {
    if (r.processHandle > 0) close(r.processHandle);
    if ((r.state & PROC_STATE_JOB) && r.jobThread > 0) close(r.jobThread);
    std::memset(&r, 0, sizeof r);
    --table.used;
    if (table.used == 0) procSetEvent_(table.childStateEvent);
}

// Reaps an exited child that no one will ask about (ignore mark for 14).
void discardSlot(qrtProcess& r) {
    if (!(r.state & PROC_STATE_JOB)) {
        int status;
        while (waitpid(r.processId, &status, 0) < 0 && errno == EINTR) {
        }
        table.killed.erase(r.processId);
    }
    freeSlot(r);
}

void* runChildHandler(void* handler) {
    reinterpret_cast<procSigHandler_t>(handler)(kSigChld);
    return nullptr;
}

void startChildHandler(procSigHandler_t handler) {
    intptr_t thread = startThread_(runChildHandler, 0, reinterpret_cast<void*>(handler));
    if (thread == -1) _exit(86);
    pthread_detach(static_cast<pthread_t>(thread));
}

bool growable(std::vector<int>& list) {
    try {
        if (list.size() == list.capacity()) list.reserve(list.size() + kGrowBy);
        return true;
    } catch (...) {
        return false;
    }
}

// Moves every pending registration into the wait list.
void takePending(std::vector<int>& waitList) {
    Lock guard;
    for (int i = 0; i < table.pendingCount; ++i) {
        if (!growable(waitList)) _exit(4097);
        waitList.push_back(waitHandleOf(table.records[table.pending[i].index]));
    }
    table.pendingCount = 0;
    procResetEvent_(table.registrationEvent);
}

void childEnded(int handle, size_t index, size_t count) {
    if (logclass & LC_TRACE)
        logMessage_(LOG_DEBUG, "manProcThrd: A process terminated nIndex=%d numEvent=%d", static_cast<int>(index),
                    static_cast<int>(count));
    Lock guard;
    qrtProcess* found = nullptr;
    for (int i = 0; i < table.capacity && !found; ++i)
        if (!slotFree(table.records[i]) && waitHandleOf(table.records[i]) == handle) found = &table.records[i];
    if (!found) {
        if (logclass & LC_TRACE)
            logMessage_(LOG_ERR, "manProcThrd: handle %d not found in proc array, numProc=%d maxProc=%d, numEvnt=%d maxEvnt=%d",
                        handle, table.used, table.capacity, static_cast<int>(count), static_cast<int>(count));
        return;
    }
    procSigHandler_t onChild = table.handlers[kSigChld];
    if (onChild == PROC_SIG_IGN) {
        discardSlot(*found);
        return;
    }
    if (logclass & LC_TRACE) logMessage_(LOG_DEBUG, "manProcThrd: invoking handler");
    found->state = (found->state & ~0x3) | PROC_STATE_EXITED;
    procSetEvent_(table.childStateEvent);
    if (onChild != PROC_SIG_DFL && onChild != nullptr) startChildHandler(onChild);
}

void* manProcThrd(void*) {
    std::vector<int> waitList;
    if (!growable(waitList)) _exit(4097);
    waitList.push_back(table.registrationEvent);
    procSetEvent_(table.childStateEvent);
    for (;;) {
        int index = WaitForMultipleObjects_(static_cast<uint32_t>(waitList.size()), waitList.data(),
                                            table.managerTimeout.load());
        if (index == 0) {
            takePending(waitList);
        } else if (index == WAIT_FAILED) {
            logMessage_(LOG_ERR, "%s: WaitForMultipleObjects failed: %N", "manProcThrd");
            _exit(4098);
        } else if (index != WAIT_TIMEOUT) {
            int handle = waitList[index];
            childEnded(handle, static_cast<size_t>(index), waitList.size());
            waitList.erase(waitList.begin() + index);
        }
        bool pipe;
        {
            Lock guard;
            pipe = table.signalPipe;
        }
        if (pipe) sigCntlPipeChk(1);
    }
    return nullptr;
}

int makeEvent() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

// The process whose manager thread runs: a child forked later has none
// until it registers a child of its own.
std::atomic<pid_t> managerProcess{0};

void initLock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&table.lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// Starts the manager thread and waits for it to run: 0, or 48 when it did
// not start within 15 s; a thread that cannot be made ends the process (86).
int startManager() {
    // The manager also serves the process pipe, whose requests format log
    // lines: a few pages of stack are not enough on Linux.
    intptr_t thread = startThread_(manProcThrd, 256 * 1024, nullptr);
    if (thread == -1) _exit(86);
    pthread_detach(static_cast<pthread_t>(thread));
    pollfd ready{table.childStateEvent, POLLIN, 0};
    int rc;
    do {
        rc = poll(&ready, 1, 15000);
    } while (rc < 0 && errno == EINTR);
    if (rc <= 0) return 48;
    procResetEvent_(table.childStateEvent);
    managerProcess = getpid();
    return 0;
}

// In a forked child only the forking thread goes on: the table's lock may
// be held by a thread that is gone, the records are the parent's children
// and the events are shared with the parent. The child starts afresh.
void afterForkInChild() {
    initLock();
    for (int i = 0; i < table.capacity; ++i) {
        qrtProcess& r = table.records[i];
        if (r.processHandle > 0) close(r.processHandle);
        if ((r.state & PROC_STATE_JOB) && r.jobThread > 0) close(r.jobThread);
        std::memset(&r, 0, sizeof r);
    }
    table.used = 0;
    table.pendingCount = 0;
    table.killed.clear();
    for (int* event : {&table.registrationEvent, &table.childStateEvent, &table.jobStartedEvent}) {
        if (*event >= 0) close(*event);
        *event = makeEvent();
    }
    table.signalPipe = false;
    table.managerTimeout = WAIT_INFINITE;
}

// A process forked after the table was made gets its manager with its
// first child.
void ensureManager() {
    if (!table.records || managerProcess.load() == getpid()) return;
    Lock guard;
    if (managerProcess.load() == getpid()) return;
    if (startManager() != 0) logMessage_(LOG_ERR, "%s: the child manager did not start.", "procRegister_");
}

void initTable() {
    initLock();
    table.records = static_cast<qrtProcess*>(std::calloc(kGrowBy, sizeof(qrtProcess)));
    if (!table.records) {
        tableInitResult = 23;
        return;
    }
    table.capacity = kGrowBy;
    table.registrationEvent = makeEvent();
    table.childStateEvent = makeEvent();
    table.jobStartedEvent = makeEvent();
    if (table.registrationEvent < 0 || table.childStateEvent < 0 || table.jobStartedEvent < 0) {
        tableInitResult = 86;
        return;
    }
    for (auto& handler : table.handlers) handler = PROC_SIG_DFL;
    pthread_atfork(nullptr, nullptr, afterForkInChild);
    tableInitResult = startManager();
}

// Waits until event is set; false when the wait failed.
bool waitEvent(int event, int timeoutMs) {
    pollfd p{event, POLLIN, 0};
    int rc;
    do {
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc >= 0;
}

// Status and usage of an exited record, then its slot is freed (under the
// lock). The process id, 0 for a job, or -1 with *status.
int reap(qrtProcess& r, int* status, qrtRusage* usage) {
    int id = r.processId;
    int code = 0;
    if (r.state & PROC_STATE_JOB) {
        code = jobExitStatus_();
        id = 0;
    } else if (getExitProcInfo(r.processId, &code, usage) != 0) {
        if (status) *status = 86;
        return -1;
    }
    if (status) *status = code;
    freeSlot(r);
    return id;
}

}  // namespace

extern "C" void procSetEvent_(int event) {
    uint64_t one = 1;
    ssize_t n = write(event, &one, sizeof one);
    (void)n;
}

extern "C" void procResetEvent_(int event) {
    uint64_t value;
    while (read(event, &value, sizeof value) > 0) {
    }
}

extern "C" int procJobStartedEvent_(void) { return table.jobStartedEvent; }

extern "C" void procSignalJobEnd_(int event) {
    Lock guard;
    procSetEvent_(event);
}

extern "C" procSigHandler_t procSigHandlerOf_(int signal) {
    if (signal < 0 || signal >= kSignals) return PROC_SIG_DFL;
    Lock guard;
    return table.handlers[signal];
}

extern "C" int procTableInit_(void* argument) {
    (void)argument;
    std::call_once(tableOnce, initTable);
    return tableInitResult;
}

extern "C" int procRegister_(const qrtProcess* record, int flags) {
    const int kind = (flags & PROC_JOB) ? 2 : 1;
    ensureManager();
    for (;;) {
        pthread_mutex_lock(&table.lock);
        if (table.pendingCount < kPendingSlots) break;
        pthread_mutex_unlock(&table.lock);
        sched_yield();
    }
    int index = -1;
    for (int i = 0; i < table.capacity && index < 0; ++i)
        if (slotFree(table.records[i])) index = i;
    if (index < 0) {
        void* grown = procTableRealloc_(table.records, sizeof(qrtProcess) * (table.capacity + kGrowBy));
        if (!grown) {
            pthread_mutex_unlock(&table.lock);
            return -1;
        }
        table.records = static_cast<qrtProcess*>(grown);
        std::memset(table.records + table.capacity, 0, sizeof(qrtProcess) * kGrowBy);
        index = table.capacity;
        table.capacity += kGrowBy;
    }
    table.records[index] = *record;
    ++table.used;
    table.pending[table.pendingCount++] = Pending{index, kind};
    procSetEvent_(table.registrationEvent);
    pthread_mutex_unlock(&table.lock);
    return 0;
}

extern "C" int procAttachHandle_(int processId, int processHandle) {
    qrtProcess record{};
    record.threadId = processId;
    record.threadHandle = -1;
    record.processId = processId;
    record.processHandle = processHandle;
    record.state = PROC_STATE_RUNNING;
    procRegister_(&record, 0);
    return 0;
}

extern "C" int procAttach_(int processId) {
    int handle = static_cast<int>(syscall(SYS_pidfd_open, processId, 0));
    if (handle < 0) return 86;
    return procAttachHandle_(processId, handle);
}

extern "C" int procTerminate_(int processId) {
    Lock guard;
    if (kill(processId, SIGKILL) != 0) {
        qserrno = 86;
        return 86;
    }
    table.killed.insert(processId);
    return 0;
}

// The wait status of a killed child of ours: the kill marker when the
// library ended it.
extern "C" int procKilledByLibrary_(int processId) {
    Lock guard;
    return table.killed.erase(processId) ? 1 : 0;
}

extern "C" int procInTable_(int processId) {
    if (!table.records) return 0;
    Lock guard;
    for (int i = 0; i < table.capacity; ++i)
        if (!slotFree(table.records[i]) && table.records[i].processId == processId) return 1;
    return 0;
}

extern "C" int procStateOf_(int processId) {
    if (!table.records) return -1;
    Lock guard;
    for (int i = 0; i < table.capacity; ++i)
        if (!slotFree(table.records[i]) && table.records[i].processId == processId) return table.records[i].state;
    return -1;
}

extern "C" int procWaitChld_(int id, int* status, qrtRusage* usage, int options) {
    if (usage) initRusage_(usage);
    if (id == 0) {
        for (;;) {
            {
                Lock guard;
                procResetEvent_(table.childStateEvent);
                if (table.used == 0) {
                    if (status) *status = 1;
                    return -1;
                }
                if (table.handlers[kSigChld] != PROC_SIG_IGN) {
                    for (int i = 0; i < table.capacity; ++i)
                        if (slotExited(table.records[i])) return reap(table.records[i], status, usage);
                }
                if (options & PROC_WAIT_NOHANG) {
                    if (status) *status = 2;
                    return -1;
                }
            }
            if (!waitEvent(table.childStateEvent, -1)) {
                if (status) *status = 86;
                return -1;
            }
        }
    }
    const bool byJob = (options & PROC_WAIT_JOB_ID) != 0;
    auto matches = [&](const qrtProcess& r) {
        if (slotFree(r)) return false;
        return byJob ? ((r.state & PROC_STATE_JOB) && r.jobId == id) : r.processId == id;
    };
    int handle = -1;
    {
        Lock guard;
        for (int i = 0; i < table.capacity && handle < 0; ++i)
            if (matches(table.records[i])) {
                if (slotExited(table.records[i])) return reap(table.records[i], status, usage);
                handle = waitHandleOf(table.records[i]);
            }
    }
    if (handle < 0) {
        if (status) *status = 1;
        return -1;
    }
    pollfd p{handle, POLLIN, 0};
    int rc;
    do {
        rc = poll(&p, 1, (options & PROC_WAIT_NOHANG) ? 1 : -1);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        if (status) *status = 86;
        return -1;
    }
    if (rc == 0) {
        if (status) *status = 2;
        return -1;
    }
    // The manager marks it next; a short poll instead of a busy yield.
    for (;;) {
        {
            Lock guard;
            qrtProcess* found = nullptr;
            for (int i = 0; i < table.capacity && !found; ++i)
                if (matches(table.records[i])) found = &table.records[i];
            if (!found) {  // reaped meanwhile (ignore mark)
                if (status) *status = 1;
                return -1;
            }
            if (slotExited(*found)) {
                procResetEvent_(table.childStateEvent);
                return reap(*found, status, usage);
            }
        }
        waitEvent(table.childStateEvent, 10);
    }
}

extern "C" procSigHandler_t procSignal_(int signal, procSigHandler_t handler) {
    if (signal < 0 || signal >= kSignals) return nullptr;
    Lock guard;
    procSigHandler_t old = table.handlers[signal];
    if (signal == kSigChld) {
        if (handler == PROC_SIG_IGN) {
            for (int i = 0; i < table.capacity; ++i)
                if (slotExited(table.records[i])) discardSlot(table.records[i]);
        } else if (handler != PROC_SIG_DFL && handler && table.used > 0) {
            table.handlers[signal] = handler;
            for (int i = 0; i < table.capacity; ++i)
                if (slotExited(table.records[i])) {
                    handler(kSigChld);
                    break;
                }
            return old;
        }
        table.handlers[signal] = handler;
        return old;
    }
    if (!table.signalPipe) {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return PROC_SIG_ERR;
        if (createCntlPipe_("QrtPTCntl", static_cast<int>(getpid()), found->pw_name) != 0) return PROC_SIG_ERR;
        table.signalPipe = true;
        table.managerTimeout = 1000;
        procSetEvent_(table.registrationEvent);
    }
    table.handlers[signal] = handler;
    return old;
}
