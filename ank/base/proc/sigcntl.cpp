// The signal-control pipes: serving one request, and the client side.
#include "ank/base/proc/jobcntl.h"

#include "ank/base/proc/jobcntl_internal.h"
#include "ank/base/proc/jobobject.h"
#include "ank/base/proc/proctable_internal.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/sys/sysprims.h"

#include "platform/npipe/npipe.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const int kMessage = 64;

std::atomic<int> g_processPipe{-1};
char g_processAccount[512] = "";
std::atomic<int> g_busyLimitMs{30000};

bool sigcntlTracing() { return (logclass & LC_TRACE) != 0; }

void setReceiveTimeout(int connection, int milliseconds) {
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

int sendText(int connection, const char* text) {
    const size_t length = std::strlen(text) + 1;
    return send(connection, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length) ? 0 : -1;
}

struct HandlerCall {
    procSigHandler_t handler;
    int signal;
};

void* runHandler(void* argument) {
    auto* call = static_cast<HandlerCall*>(argument);
    call->handler(call->signal);
    delete call;
    return nullptr;
}

// The process pipe's other signals run the installed handler on a thread
// of their own; the default and ignore marks do nothing.
int runInstalledHandler(int signal) {
    const procSigHandler_t handler = procSigHandlerOf_(signal);
    if (handler == PROC_SIG_DFL || handler == PROC_SIG_IGN || handler == nullptr) return 0;
    auto* call = new HandlerCall{handler, signal};
    const intptr_t thread = startThread_(runHandler, 4096 * 16, call);
    if (thread == -1) {
        delete call;
        return -1;
    }
    pthread_detach(static_cast<pthread_t>(thread));
    return 0;
}

// The granted request on the process pipe (mode 1).
int serveProcess(int connection, int code, int* status) {
    if (code == 7) {
        if (sigCntlCheckUser_(connection, g_processAccount, g_processAccount) != 0) return -2;
        if (sigcntlTracing()) logMessage_(LOG_DEBUG3, "sigCntlServe: This process is killed");
        char answer[kMessage];
        std::snprintf(answer, sizeof answer, "%d %d", SIGCNTL_ANSWER, 7);
        sendText(connection, answer);
        // Linux exit codes are 8 bits: the low byte of the kill code.
        _exit(PROC_KILLED_STATUS & 0xff);
    }
    if (code == 15 || code == 16) {
        if (sigcntlTracing()) logMessage_(LOG_DEBUG3, "sigCntlServe: Signal %d of a process is not supported now", code);
        *status = SIGCNTL_MALFORMED;
        return 0;
    }
    if (code < 0 || code > 31) {
        *status = SIGCNTL_MALFORMED;
        return 0;
    }
    const int check = sigCntlCheckUser_(connection, g_processAccount, g_processAccount);
    if (check != 0) return check < 0 ? -3 : -2;
    return runInstalledHandler(code);
}

}  // namespace

extern "C" const char* processPipeAccount_(void) { return g_processAccount; }
extern "C" void sigCntlSetBusyLimit_(int milliseconds) { g_busyLimitMs = milliseconds; }

extern "C" int createCntlPipe_(const char* prefix, int processId, const char* account) {
    char name[128];
    std::snprintf(name, sizeof name, "%s.%d", prefix, processId);
    const int pipe = npipeCreate_(name);
    if (pipe < 0) return -1;
    std::snprintf(g_processAccount, sizeof g_processAccount, "%s", account ? account : "");
    const int old = g_processPipe.exchange(pipe);
    if (old >= 0) close(old);
    return 0;
}

extern "C" int sigCntlCheckUser_(int connection, const char* accountA, const char* accountB) {
    char client[512];
    if (npipePeerAccount_(connection, client, sizeof client) != 0) return -1;
    return std::strcmp(client, accountA) == 0 || std::strcmp(client, accountB) == 0 ? 0 : 1;
}

extern "C" int sigCntlServe(int connection, int mode) {
    char text[kMessage + 1];
    const ssize_t got = recv(connection, text, kMessage, 0);
    int status = SIGCNTL_FAILED;
    int result = -1;
    bool answered = false;
    if (got > 0) {
        text[got] = '\0';
        int kind = 0, code = 0, argument = 0, spared = 0;
        const int four = std::sscanf(text, "%d %d %d %d", &kind, &code, &argument, &spared);
        bool parsed = false;
        if (four == 4 && kind == SIGCNTL_REQUEST_SPARE) {
            parsed = true;
        } else if (std::sscanf(text, "%d %d %d", &kind, &code, &argument) == 3 && kind == SIGCNTL_REQUEST) {
            parsed = true;
            spared = 0;
        }
        if (!parsed) {
            status = SIGCNTL_MALFORMED;
            result = 0;
        } else if (kind == SIGCNTL_REQUEST_SPARE && code != 7) {
            status = SIGCNTL_FAILED;
            result = 0;
        } else {
            if (sigcntlTracing()) logMessage_(LOG_DEBUG3, "sigCntlServe: Handle request %d", code);
            status = 0;
            int outcome = 0;
            if (mode == 1) {
                outcome = code == SIGCNTL_USAGE ? (status = SIGCNTL_MALFORMED, 0) : serveProcess(connection, code, &status);
            } else {
                const bool stateChange = code != SIGCNTL_USAGE && !(code == 15 && jobState_() == JOB_RUNNING) &&
                                         !(code == 16 && jobState_() == JOB_STOPPED);
                int check = 0;
                if (stateChange) {
                    check = sigCntlCheckUser_(connection, jobUserA_(), jobUserB_());
                    if (check != 0) outcome = check < 0 ? -3 : -2;
                }
                if (check == 0) {
                    if (code == 7)
                        outcome = spared ? jobCntlKillExcept(nullptr, spared) : jobCntlKill(argument);
                    else if (code == 15)
                        outcome = jobState_() == JOB_RUNNING ? (status = SIGCNTL_NOTHING_TO_DO, 0) : jobCntlCont();
                    else if (code == 16)
                        outcome = jobState_() == JOB_STOPPED ? (status = SIGCNTL_NOTHING_TO_DO, 0) : jobCntlStop();
                    else if (code == SIGCNTL_USAGE)
                        outcome = jobCntlUsage(connection);
                    else
                        outcome = jobCntlSig(code);
                }
            }
            if (outcome == -2) {
                logMessage_(mode == 0 && code == 7 ? LOG_DEBUG : LOG_DEBUG3, "sigCntlServe: Request denied");
                status = SIGCNTL_DENIED;
                result = 0;
            } else if (outcome == -3) {
                status = SIGCNTL_FAILED;
                result = -1;
            } else {
                result = outcome;
                if (status == 0) {
                    if (outcome == -1)
                        status = SIGCNTL_FAILED;
                    else if (outcome == 1)
                        status = SIGCNTL_ENDED;
                    else if (outcome == 4)
                        answered = true, result = 0;
                    else
                        status = code;
                }
            }
        }
    }
    if (!answered) {
        char answer[kMessage];
        std::snprintf(answer, sizeof answer, "%d %d", SIGCNTL_ANSWER, status);
        sendText(connection, answer);
    }
    return result;
}

extern "C" int sigCntlPipeChk(int mode) {
    const int pipe = mode == 1 ? g_processPipe.load() : jobPipe_();
    if (pipe < 0) return 0;
    const int connection = npipeAccept_(pipe);
    if (connection < 0) return 0;
    if (sigcntlTracing()) logMessage_(LOG_DEBUG3, "sigCntlPipeChk: Pipe connected");
    // A client that connects and says nothing is not waited for long.
    setReceiveTimeout(connection, 5000);
    const int served = sigCntlServe(connection, mode);
    close(connection);
    if (sigcntlTracing()) logMessage_(LOG_DEBUG3, "sigCntlPipeChk: Pipe disconnected");
    return served > 0 || served == -1 ? served : 0;
}

extern "C" int sigCntlRequest_(const char* host, int id, int sparedPid, int code, JobRusage* usage, int argument,
                               int flags) {
    static const char* const fn = "sigCntlRequest_";
    if (code == SIGCNTL_USAGE && !usage) return SIGCNTL_MALFORMED;
    const char* kind = (flags & SIGCNTL_JOB_PIPE) ? "QrtJobCntl" : "QrtPTCntl";
    char name[600];
    if (host && *host)
        std::snprintf(name, sizeof name, "\\\\%s\\pipe\\%s.%d", host, kind, id);
    else
        std::snprintf(name, sizeof name, "\\\\.\\pipe\\%s.%d", kind, id);
    // A busy pipe is waited for, in all at most the limit (30 s): raising a
    // per-try time-out by 1 ms up to 30 s would wait for days.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_busyLimitMs.load());
    int error = 0;
    int connection;
    while ((connection = npipeOpen_(name, &error)) < 0 && error == NPIPE_BUSY &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (connection < 0) {
        errno = error;
        logMessage_(LOG_DEBUG, "sigCntlRequest_: Can't open pipe <%s>: %N", name);
        return -1;
    }
    if (code == 0) {
        close(connection);
        return 0;
    }
    // A server that took the connection but never answers is not waited
    // for longer than a busy one.
    setReceiveTimeout(connection, g_busyLimitMs.load());
    char text[kMessage];
    if (code == 7 && sparedPid)
        std::snprintf(text, sizeof text, "%d %d %d %d", SIGCNTL_REQUEST_SPARE, code, argument, sparedPid);
    else
        std::snprintf(text, sizeof text, "%d %d %d", SIGCNTL_REQUEST, code, argument);
    int result = SIGCNTL_FAILED;
    char answer[kMessage + 1];
    ssize_t got;
    int first = 0, second = 0;
    if (sendText(connection, text) != 0) {
        logMessage_(LOG_DEBUG, "%s: WriteFile(%s, %s) failed: %N", fn, name, text);
    } else if ((got = recv(connection, answer, kMessage, 0)) <= 0) {
        logMessage_(LOG_DEBUG, "%s: ReadFile(%s) failed: %N", fn, name);
    } else if (answer[got] = '\0', std::sscanf(answer, "%d %d", &first, &second) != 2 || first != SIGCNTL_ANSWER) {
        result = SIGCNTL_FAILED;
    } else if (second != code) {
        result = second;
    } else if (code != SIGCNTL_USAGE) {
        result = 0;
    } else {
        char ack[kMessage];
        std::snprintf(ack, sizeof ack, "%d %d", SIGCNTL_ANSWER, SIGCNTL_USAGE_ACK);
        int32_t size = 0;
        if (sendText(connection, ack) != 0) {
            logMessage_(LOG_ERR, "%s: WriteFile ask JRusage failed: %d", fn, errno);
        } else if (recv(connection, &size, 4, MSG_PEEK) != 4 || size <= 0 || size > (1 << 24)) {
            // The size word and the record are one message: it is peeked at
            // first, then taken whole.
            logMessage_(LOG_ERR, "%s: ReadFile() reading msg size: %d, err=%d", fn, static_cast<int>(size), errno);
        } else {
            std::vector<char> message(static_cast<size_t>(size) + 4);
            const ssize_t whole = recv(connection, message.data(), message.size(), MSG_TRUNC);
            if (whole != static_cast<ssize_t>(message.size())) {
                logMessage_(LOG_ERR, "%s: ReadFile JRusage failed: %d", fn, errno);
            } else if (setBufToJRusage(usage, message.data() + 4, size) == 0) {
                result = 0;
            }
        }
    }
    close(connection);
    return result;
}

extern "C" int procSendSignal_(int id, int sparedPid, int signal, int argument, int flags) {
    if (signal < 0 || signal > 31) return 3;
    if (logclass & LC_SIGNAL) logMessage_(LOG_DEBUG, "procSendSignal_: Send %d to job %d", signal, id);
    const int result = sigCntlRequest_(nullptr, id, sparedPid, signal, nullptr, argument, flags);
    return result == 0 || result == SIGCNTL_NOTHING_TO_DO ? 0 : -1;
}

extern "C" int procSendSignalSimple_(int id, int signal, int argument, int flags) {
    return procSendSignal_(id, 0, signal, argument, flags);
}

extern "C" int procGetRusage_(int jobId, JobRusage* usage, int flags) {
    if (flags != SIGCNTL_JOB_PIPE) {
        logMessage_(LOG_ERR, "%s: Invalid option. options - 0x%x", "procGetRusage_", flags);
        return -1;
    }
    if (sigCntlRequest_(nullptr, jobId, 0, SIGCNTL_USAGE, usage, 0, flags) == 0) return 0;
    return getJRusageForPid_(jobId, usage) ? 0 : -1;
}
