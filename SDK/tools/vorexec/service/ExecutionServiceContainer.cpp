#include "SDK/tools/vorexec/service/ExecutionServiceContainer.h"

#include "messaging/core/FullHostName.h"
#include "base/KeloI18n.h"
#include "SDK/tools/vorexec/service/PathList.h"
#include "SDK/cpp/TimeHelpers.h"
#include "base/VorLogger.h"

#include <ace/Date_Time.h>
#include <fcntl.h>
#include <log4cxx/logger.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vorexec {

namespace {

const int32_t SYSTEM_ERROR = 97251;
const int32_t REQUEST_ABORTED = 97252;
const int32_t LOG_OPEN_FAILED = 97255;
const int32_t LOG_WRITE_FAILED = 97256;
// How often a running command's wait looks at the interrupt event.
const auto POLL_STEP = std::chrono::milliseconds(100);

VOR_LOGGER(logger, "VOREXEC.ExecutionServiceContainer")

// The "Enter." and "Exit." debug lines of one operation.
class Trace {
public:
    explicit Trace(const char* operation) : operation_(operation) {
        LOG4CXX_DEBUG(logger(), operation_ << " Enter.");
    }
    ~Trace() { LOG4CXX_DEBUG(logger(), operation_ << " Exit."); }

private:
    const char* operation_;
};

std::string systemText(int errorNumber) {
    char buffer[1024] = {};
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    if (!text || !*text) return "Can not get an error message for this system error";
    return text;
}

std::string format(const char* pattern, const std::string& first, const std::string& second = std::string()) {
    char text[1001];
    std::snprintf(text, sizeof text, pattern, first.c_str(), second.c_str());
    return text;
}

// Creates each missing folder of the path with mode 0755; failures are
// left to the log's own open to report.
void makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

// The full name when the name service gives one, else the plain name.
std::string fullHostName() {
    if (const char* full = tranzo::getFullHostName()) return full;
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// A PRE or POST command to run: vorexec sends an empty text for one it was
// not given, and an empty command line has nothing to start.
const std::string* given(const std::string* command) { return command && !command->empty() ? command : nullptr; }

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string catalogueText(int32_t id, const std::string& a, const std::string& b, const std::string& c = "") {
    return vor::formatMessage(id, a.c_str(), b.c_str(), c.c_str()).c_str();
}

}  // namespace

ExecutionServiceContainer::ExecutionServiceContainer()
    : serviceNameVar("VOR_SERVICE_NAME="), servicePidVar("VOR_SERVICE_PID="), hostName(lowered(fullHostName())) {}

void ExecutionServiceContainer::setControlCode(int code) {
    if (serviceContext) serviceContext->setControlCode(code);
}

void ExecutionServiceContainer::addEntry(EnvironmentTable& table, const std::string& entry) const {
    if (!addToTable(table, entry))
        LOG4CXX_DEBUG(logger(), "The environment entry '" << entry << "' has no '=' and is not passed on.");
}

EnvironmentTable ExecutionServiceContainer::sessionTable() const {
    EnvironmentTable table;
    for (const std::string& entry : sessionContext.getEnvironment()) addEntry(table, entry);
    addEntry(table, serviceNameVar);
    addEntry(table, servicePidVar);
    addEntry(table, "VOR_SESSION_ID=" + sessionId);
    return table;
}

void ExecutionServiceContainer::onCreateService(kelo::KeloSmartPtr<kelo::ServiceContext>& context) {
    Trace trace("ExecutionServiceContainer::onCreateService()");
    try {
        std::string resolved = expandPathList(context->getLogDirectory(), "/");
        if (resolved.empty()) {
            LOG4CXX_DEBUG(logger(), "logDirectory format is incorrect.");
            const char* home = std::getenv("KELO_HOME");
            if (home && *home) {
                logDirectory = home;
            } else {
                char cwd[4096] = {};
                logDirectory = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
            }
            makeFolders(logDirectory);
            logDirectory += "/work/";
            makeFolders(logDirectory);
        } else {
            LOG4CXX_DEBUG(logger(), "Resolved Path: " << resolved);
            logDirectory = resolved;
        }
        if (logDirectory.back() != '/') logDirectory += "/";
        const std::string serviceName = context->getServiceName();
        serviceNameVar += serviceName;
        logDirectory += serviceName;
        makeFolders(logDirectory);
        logDirectory += "/" + hostName;
        makeFolders(logDirectory);
        const std::string pid = std::to_string(::getpid());
        servicePidVar += pid;
        logDirectory += "/" + pid + "/";
        makeFolders(logDirectory);
    } catch (const kelo::KeloException& e) {
        setControlCode(0);
        throw kelo::KeloException(e);
    } catch (...) {
        setControlCode(0);
        throw makeSystemError(errno, "ExecutionServiceContainer::onCreateService()");
    }
}

void ExecutionServiceContainer::onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& context) {
    Trace trace("ExecutionServiceContainer::onSessionEnter()");
    sessionLeftByInterrupt = false;
    interruptHandled = false;
    try {
        sessionId = context->getSessionId();
        sessionEnvironment.reset();
        context->populateCommonData(sessionContext);
        context->discardCommonData();
        inSession = true;
        setControlCode(1);
        const std::string* pre = given(sessionContext.getPreCommand());
        const std::string* post = given(sessionContext.getPostCommand());
        if (!pre && !post) return;
        EnvironmentTable table = sessionTable();
        if (pre) {
            const std::string label = format("Session #%s PRE-execution command", sessionId);
            LOG4CXX_DEBUG(logger(), label << ": " << *pre);
            setControlCode(executeCmd(*pre, table, sessionId, label, false) + 1);
        }
        if (post) sessionEnvironment.reset(new EnvironmentTable(table));
    } catch (const kelo::FatalExceptionPtr& e) {
        logException(sessionId, *e);
        throw;
    } catch (const kelo::FailureExceptionPtr& e) {
        logException(sessionId, *e);
        throw;
    } catch (const kelo::KeloException& e) {
        logException(sessionId, e);
        setControlCode(0);
        throw;
    } catch (...) {
        kelo::FatalExceptionPtr error = makeSystemError(errno, "ExecutionServiceContainer::onSessionEnter()");
        logException(sessionId, *error);
        setControlCode(0);
        throw error;
    }
}

void ExecutionServiceContainer::onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& context) {
    Trace trace("ExecutionServiceContainer::onInvoke()");
    interruptHandled = false;
    try {
        sessionId = context->getSessionId();
        taskId = context->getTaskId();
        ExecutionInput input;
        context->populateTaskInput(input);
        context->discardTaskInput();

        EnvironmentTable table;
        if (inSession)
            for (const std::string& entry : sessionContext.getEnvironment()) addEntry(table, entry);
        for (const std::string& entry : input.getEnvironment()) addEntry(table, entry);
        addEntry(table, serviceNameVar);
        addEntry(table, servicePidVar);
        addEntry(table, "VOR_SESSION_ID=" + sessionId);
        addEntry(table, "VOR_TASK_ID=" + taskId);

        if (const std::string* pre = given(input.getPreCommand()))
            executeCmd(*pre, table, sessionId,
                       format("Session #%s, Task #%s PRE-execution command", sessionId, taskId), false);

        int code = 0;
        kelo::KeloExceptionPtr saved;
        // The execution command's own output goes back with its exit code.
        OutputCapture capture;
        try {
            const std::string label = format("Session #%s, Task #%s execution command", sessionId, taskId);
            LOG4CXX_DEBUG(logger(), label << ": " << (input.getCommand() ? *input.getCommand() : std::string()));
            code = executeCmd(input.getCommand() ? *input.getCommand() : std::string(), table, sessionId, label, false,
                              &capture);
        } catch (const kelo::KeloExceptionPtr& e) {
            saved = e;
        } catch (const kelo::KeloException& e) {
            setControlCode(0);
            saved = kelo::KeloExceptionPtr(new kelo::KeloException(e));
        } catch (...) {
            setControlCode(0);
            saved = makeSystemError(errno, "ExecutionServiceContainer::onInvoke()");
        }

        // The task's POST command runs even when the command failed.
        if (const std::string* post = given(input.getPostCommand())) {
            const std::string label = format("Session #%s, Task #%s POST-execution command", sessionId, taskId);
            if (saved) {
                try {
                    executeCmd(*post, table, sessionId, label, false);
                } catch (const kelo::KeloExceptionPtr& e) {
                    logException(sessionId, *e);
                } catch (const kelo::KeloException& e) {
                    logException(sessionId, e);
                } catch (...) {
                    logException(sessionId, *makeSystemError(errno, label));
                }
            } else {
                executeCmd(*post, table, sessionId, label, false);
            }
        }
        if (saved) throw saved;

        setControlCode(code + 1);
        ExecutionOutput output(code, capture.output(), capture.error());
        context->setTaskOutput(output);
    } catch (const kelo::FatalExceptionPtr& e) {
        logException(sessionId, *e);
        throw;
    } catch (const kelo::FailureExceptionPtr& e) {
        logException(sessionId, *e);
        throw;
    } catch (const kelo::KeloExceptionPtr& e) {
        logException(sessionId, *e);
        const char* type = e->getErrorType();
        if (type && std::strcmp(type, "FatalException") == 0) throw kelo::FatalExceptionPtr(e.get());
        throw kelo::FailureExceptionPtr(e.get());
    } catch (const kelo::KeloException& e) {
        logException(sessionId, e);
        setControlCode(0);
        throw;
    } catch (...) {
        kelo::FatalExceptionPtr error = makeSystemError(errno, "ExecutionServiceContainer::onInvoke()");
        logException(sessionId, *error);
        setControlCode(0);
        throw error;
    }
}

void ExecutionServiceContainer::onSessionLeave() {
    Trace trace("ExecutionServiceContainer::onSessionLeave()");
    if (sessionLeftByInterrupt) {
        sessionLeftByInterrupt = false;
        return;
    }
    inSession = false;
    try {
        const std::string* post = given(sessionContext.getPostCommand());
        if (!post) return;
        // An entry that failed before keeping the table gets the one it would have kept.
        std::unique_ptr<EnvironmentTable> table(sessionEnvironment ? sessionEnvironment.release()
                                                                   : new EnvironmentTable(sessionTable()));
        const std::string label = format("Session #%s POST-execution command", sessionId);
        LOG4CXX_DEBUG(logger(), label << ": " << *post);
        setControlCode(executeCmd(*post, *table, sessionId, label, true) + 1);
    } catch (const kelo::FatalExceptionPtr& e) {
        logException(sessionId, *e);
        throw kelo::FatalExceptionPtr(new kelo::FatalException(e->what(), e->getErrorCode()));
    } catch (const kelo::FailureExceptionPtr& e) {
        logException(sessionId, *e);
        throw kelo::FailureExceptionPtr(new kelo::FailureException(e->what(), e->getErrorCode()));
    } catch (const kelo::KeloException& e) {
        logException(sessionId, e);
        setControlCode(0);
        throw;
    } catch (...) {
        kelo::FatalExceptionPtr error = makeSystemError(errno, "ExecutionServiceContainer::onSessionLeave()");
        logException(sessionId, *error);
        setControlCode(0);
        throw error;
    }
}

int ExecutionServiceContainer::executeCmd(const std::string& commandLine, const EnvironmentTable& environment,
                                          const std::string& logName, const std::string& label,
                                          bool waitWithoutPolling, const OutputCapture* capture) {
    Trace trace("ExecutionServiceContainer::executeCmd()");
    LOG4CXX_DEBUG(logger(), label << ": " << commandLine);
    logMsg(logName, label + ": starting '" + commandLine + "'");
    int error = 0;
    const pid_t pid = startCommand(commandLine, environment, error, capture);
    if (pid < 0) {
        setControlCode(error);
        throw makeSystemError(error, label);
    }
    int status = 0;
    if (waitWithoutPolling) {
        pid_t ended;
        while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended < 0) {
            const int waitError = errno;
            setControlCode(0);
            throw makeSystemError(waitError, label);
        }
    } else {
        auto lastLook = std::chrono::steady_clock::time_point();
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastLook >= POLL_STEP && serviceContext && !interruptHandled) {
                lastLook = now;
                int data = 0;
                const int kind = serviceContext->getLastInterruptEvent(data);
                if (kind == 1 || kind == 2) {
                    interruptHandled = true;
                    killProcessTree(pid);
                    if (kind == 2) {
                        try {
                            onSessionLeave();
                        } catch (...) {
                        }
                        sessionLeftByInterrupt = true;
                    }
                    throw kelo::FailureExceptionPtr(
                        new kelo::FailureException((label + ": The request was aborted.").c_str(), REQUEST_ABORTED));
                }
            }
            const pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid) break;
            if (ended < 0 && errno != EINTR) {
                const int waitError = errno;
                setControlCode(0);
                throw makeSystemError(waitError, label);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    const int code = exitCodeOf(status);
    logMsg(logName, label + ": execution finished with exit code <" + std::to_string(code) + ">.");
    return code;
}

void ExecutionServiceContainer::logMsg(const std::string& logName, const std::string& text) {
    const std::string path = logDirectory + logName + ".log";
    // The lines hold whole command lines: readable by the service's user only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        LOG4CXX_ERROR(logger(), "ExecutionServiceContainer::logMsg() "
                                    << catalogueText(LOG_OPEN_FAILED, path, systemText(errno)));
        return;
    }
    kelo::TimeMark now = kelo::getCurrentTime(true);
    const std::string line =
        kelo::formatDateTime(now.date) + " " + hostName + " " + std::to_string(::getpid()) + " " + text + "\n";
    delete now.date;
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(fd, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            LOG4CXX_ERROR(logger(), "ExecutionServiceContainer::logMsg() "
                                        << catalogueText(LOG_WRITE_FAILED, text, path, systemText(errno)));
            break;
        }
        written += static_cast<size_t>(count);
    }
    ::close(fd);
}

void ExecutionServiceContainer::logException(const std::string& logName, const kelo::KeloException& exception) {
    const char* type = exception.getErrorType();
    logMsg(logName, std::string(type ? type : "KeloException") + " : error=" + std::to_string(exception.getErrorCode()) +
                        " message='" + exception.what() + "'");
}

kelo::FatalExceptionPtr ExecutionServiceContainer::makeSystemError(int errorNumber, const std::string& label) {
    char text[1025];
    std::snprintf(text, sizeof text, "%s: Service System error (%d): %s", label.c_str(), errorNumber,
                  systemText(errorNumber).c_str());
    return kelo::FatalExceptionPtr(new kelo::FatalException(text, SYSTEM_ERROR));
}

}  // namespace vorexec
