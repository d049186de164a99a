// Process utilities on Linux facilities.
#include "ank/base/proc/procutil.h"

#include "ank/base/proc/proctable_internal.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int procEnablePriv_(void) { return 0; }
extern "C" int EnablePrivilege(const char* name) {
    (void)name;
    return 1;
}

// ---- Threads -------------------------------------------------------------------

namespace {

struct ThreadStart {
    procThreadFunc_t function;
    void* argument;
    bool setPriority;
    int priority;
    int threadId;
    sem_t started;
};

void* threadBody(void* raw) {
    auto* start = static_cast<ThreadStart*>(raw);
    procThreadFunc_t function = start->function;
    void* argument = start->argument;
    start->threadId = static_cast<int>(gettid());
    // Before the function runs, as a start held until the priority is set.
    if (start->setPriority) setpriority(PRIO_PROCESS, static_cast<id_t>(start->threadId), start->priority);
    sem_post(&start->started);  // the starter frees the block from here on
    try {
        return function(argument);
    } catch (...) {
        _exit(127);
    }
}

// The thread handle, or -1 with qserrno 85.
intptr_t startWithId(procThreadFunc_t function, void* argument, size_t stackSize, const int* priority, int* threadId) {
    ThreadStart start{function, argument, priority != nullptr, priority ? *priority : 0, 0, {}};
    sem_init(&start.started, 0, 0);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize > 0)
        pthread_attr_setstacksize(&attributes, stackSize < static_cast<size_t>(PTHREAD_STACK_MIN) ? static_cast<size_t>(PTHREAD_STACK_MIN) : stackSize);
    pthread_t thread;
    int rc = pthread_create(&thread, &attributes, threadBody, &start);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        sem_destroy(&start.started);
        qserrno = 85;
        return -1;
    }
    while (sem_wait(&start.started) != 0 && errno == EINTR) {
    }
    sem_destroy(&start.started);
    if (threadId) *threadId = start.threadId;
    return static_cast<intptr_t>(thread);
}

}  // namespace

extern "C" int thrdStart_(procThreadFunc_t function, void* argument, void* unused, const thrdPair* pair, thrdIds* out) {
    (void)unused;
    if (!function || !out) {
        qserrno = 3;
        return -1;
    }
    intptr_t handle = startWithId(function, argument, pair ? pair->stackSize : 0, pair ? &pair->priority : nullptr,
                                  &out->id);
    if (handle == -1) return -1;
    out->handle = handle;
    return 0;
}

extern "C" intptr_t threadStartEx_(void* security, size_t stackSize, procThreadFunc_t function, void* argument,
                                   int flags, int* threadId) {
    (void)security;
    (void)flags;
    if (!function) return 0;
    intptr_t handle = startWithId(function, argument, stackSize, nullptr, threadId);
    return handle == -1 ? 0 : handle;
}

extern "C" intptr_t threadWait_(intptr_t handle, int* exitCode) {
    if (!handle) {
        if (exitCode) *exitCode = 3;
        return 0;
    }
    void* result = nullptr;
    if (pthread_join(static_cast<pthread_t>(handle), &result) != 0) {
        if (exitCode) *exitCode = 86;
        return 0;
    }
    if (exitCode) *exitCode = static_cast<int>(reinterpret_cast<intptr_t>(result));
    return handle;
}

// ---- Priorities ----------------------------------------------------------------

namespace {

int getNice(int which, id_t who, int* priority) {
    errno = 0;
    int value = getpriority(which, who);
    if (value == -1 && errno != 0) return 86;
    *priority = value;
    return 0;
}

int setNice(int which, id_t who, const int* priority) {
    return setpriority(which, who, *priority) == 0 ? 0 : 86;
}

// The process id behind a pidfd (its "Pid:" line), -1 when unknown.
int pidOfHandle(int handle) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", handle);
    FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    char line[128];
    int pid = -1;
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "Pid: %d", &pid) == 1) break;
    std::fclose(file);
    return pid;
}

}  // namespace

extern "C" int procGetPriority_(int processId, int* priority) {
    return priority ? getNice(PRIO_PROCESS, static_cast<id_t>(processId), priority) : 86;
}
extern "C" int procSetPriority_(int processId, int* priority) {
    return priority ? setNice(PRIO_PROCESS, static_cast<id_t>(processId), priority) : 86;
}
extern "C" int procGetPriorityH_(int processHandle, int* priority) {
    int pid = pidOfHandle(processHandle);
    return pid > 0 ? procGetPriority_(pid, priority) : 86;
}
extern "C" int procSetPriorityH_(int processHandle, int* priority) {
    int pid = pidOfHandle(processHandle);
    return pid > 0 ? procSetPriority_(pid, priority) : 86;
}
// A thread's nice value is set by its thread id.
extern "C" int threadGetPriority_(int threadId, int* priority) { return procGetPriority_(threadId, priority); }
extern "C" int threadSetPriority_(int threadId, int* priority) { return procSetPriority_(threadId, priority); }

// ---- Inheritance ---------------------------------------------------------------

extern "C" int makeInheritable_(int* handle) {
    int flags = handle ? fcntl(*handle, F_GETFD) : -1;
    if (flags < 0 || fcntl(*handle, F_SETFD, flags & ~FD_CLOEXEC) < 0) {
        qserrno = 86;
        return -1;
    }
    return 0;
}
extern "C" int sockToInheritable_(int* handle) { return makeInheritable_(handle); }
extern "C" int makeNonInheritable_(int* handle) { return setNoInherit_(handle); }

// ---- Command output --------------------------------------------------------------

extern "C" char** splitCommandLine_(const char* line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* p = line ? line : ""; *p;) {
        if (!quoted && (*p == ' ' || *p == '\t')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            ++p;
            continue;
        }
        inWord = true;
        if (*p == '\\') {
            size_t slashes = 0;
            while (p[slashes] == '\\') ++slashes;
            if (p[slashes] == '"') {
                word.append(slashes / 2, '\\');
                if (slashes % 2) word += '"';  // an escaped quote
                else quoted = !quoted;
                p += slashes + 1;
            } else {
                word.append(slashes, '\\');
                p += slashes;
            }
        } else if (*p == '"') {
            quoted = !quoted;
            ++p;
        } else {
            word += *p++;
        }
    }
    if (inWord) words.push_back(word);
    char** out = static_cast<char**>(std::calloc(words.size() + 1, sizeof(char*)));
    if (!out) return nullptr;
    for (size_t i = 0; i < words.size(); ++i) {
        out[i] = strdup(words[i].c_str());
        if (!out[i]) {
            freeCommandLine_(out);
            return nullptr;
        }
    }
    return out;
}

extern "C" void freeCommandLine_(char** words) {
    if (!words) return;
    for (char** w = words; *w; ++w) std::free(*w);
    std::free(words);
}

namespace {

// The running command of procPopen_ (one at a time).
struct CommandSlot {
    FILE* stream = nullptr;
    int processId = 0;
    int handle = -1;
} command;

}  // namespace

extern "C" FILE* procPopen_(const char* commandLine) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        qserrno = 86;
        return nullptr;
    }
    char** argv = splitCommandLine_(commandLine);
    const int roles[1] = {2 | 4};  // standard output and error
    const int handles[1] = {pipeEnds[1]};
    qrtStartOptions options{};
    options.handleCount = 1;
    options.roleBits = roles;
    options.handles = handles;
    options.priorityHint = -1;
    qrtProcess child{};
    int rc = argv && argv[0] ? procStart_(argv, nullptr, PROC_UNMANAGED | PROC_CALLER_PRIORITY, &options, &child) : 75;
    freeCommandLine_(argv);
    close(pipeEnds[1]);
    FILE* stream = rc == 0 ? fdopen(pipeEnds[0], "r") : nullptr;
    if (!stream) {
        close(pipeEnds[0]);
        if (rc == 0) {  // started, but its output cannot be read
            kill(child.processId, SIGKILL);
            waitpid(child.processId, nullptr, 0);
            close(child.processHandle);
        }
        qserrno = 75;
        return nullptr;
    }
    command.stream = stream;
    command.processId = child.processId;
    command.handle = child.processHandle;
    return stream;
}

extern "C" int procPclose_(FILE* stream) {
    if (!stream) return -1;
    std::fclose(stream);
    if (stream != command.stream) return -1;
    int status = 0, code = -1;
    pid_t got;
    do {
        got = waitpid(command.processId, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == command.processId && WIFEXITED(status)) code = WEXITSTATUS(status);
    if (command.handle >= 0) close(command.handle);
    command = CommandSlot{};
    return code;
}

// ---- Kill and liveness -----------------------------------------------------------

extern "C" void killSimpleProcess_(int processId) {
    if (kill(processId, SIGKILL) != 0) {
        logMessage_(LOG_ERR, errno == ESRCH ? "killSimpleProcess_: OpenProcess() fail!"
                                            : "killSimpleProcess_: TerminateProcess() fail!");
        return;
    }
    if (logclass & (LC_EXEC | LC_TRACE)) logMessage_(LOG_DEBUG, "Process <%d> is killed!", processId);
}

extern "C" int procCheckAlive_(int processId) {
    if (processId <= 0) return -1;
    if (!procInTable_(processId)) {
        int status;
        pid_t got = waitpid(processId, &status, WNOHANG);
        if (got == processId) return -1;  // an exited child, now reaped
        if (got == 0) return 0;
    }
    // Not a child of ours, or one the table reaps: ask the system, a zombie
    // being no longer running.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", processId);
    FILE* file = std::fopen(path, "r");
    if (!file) return -1;
    char line[512] = {};
    char* got = std::fgets(line, sizeof line, file);
    std::fclose(file);
    const char* close = got ? std::strrchr(line, ')') : nullptr;
    if (!close || close[1] != ' ') return -1;
    const char state = close[2];
    return state == 'Z' || state == 'X' ? -1 : 0;
}

// ---- Desktop, shared section, job objects ---------------------------------------

extern "C" void setJobObjChildBreak(const char* prefix) { (void)prefix; }

extern "C" const char* getZebDesktop(void) {
    logMessage_(LOG_ERR, "getZebDesktop: CreateDesktop() fail. error: %ld", static_cast<long>(ENOSYS));
    return nullptr;
}

extern "C" int setObjAllAccess(void* object, const char* account) {
    (void)object;
    (void)account;
    logMessage_(LOG_ERR, "setObjAllAccess: SetUserObjectSecurity failed");
    return 0;
}

extern "C" int grantStationDesktopAccess_(const char* account) { return setObjAllAccess(nullptr, account); }

extern "C" int readSharedSection_(const char** first, const char** second) {
    static const char* view = nullptr;
    if (!view) {
        // The section's fixed name, shared with its writer.
        int fd = shm_open("/QrtSharedSect01", O_RDONLY, 0);
        if (fd < 0) return -1;
        void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (mapped == MAP_FAILED) return -1;
        view = static_cast<const char*>(mapped);
    }
    if (first) *first = view;
    if (second) *second = view + strnlen(view, 4095) + 1;
    return 0;
}

// ---- Text, home folder, locks ------------------------------------------------------

extern "C" char* toBackslashPath_(const char* path) {
    static char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "%s", path ? path : "");
    for (char* p = buffer; *p; ++p)
        if (*p == '/') *p = '\\';
    return buffer;
}

extern "C" void slashToBackslash_(char* path) {
    for (size_t i = 0; path && i < 4096 && path[i]; ++i)
        if (path[i] == '/') path[i] = '\\';
}

extern "C" const char* getHomeDir_(void) {
    const char* home = std::getenv("HOME");
    return home && *home ? home : nullptr;
}

extern "C" void csInit_(pthread_mutex_t* lock) { mutexInit_(lock); }
extern "C" void csEnter_(pthread_mutex_t* lock) { pthread_mutex_lock(lock); }
extern "C" void csLeave_(pthread_mutex_t* lock) { pthread_mutex_unlock(lock); }
