#include "servers/repositoryService/keloDeployLib/RunTask.h"

#include "common/text/CommandWords.h"
#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"
#include "base/VorLogger.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace deployment {

namespace {

const char* const NULL_DEVICE = "/dev/null";
const char* const OUTPUT_FILE = "install.log";
const int MAX_LINE = 3999;

VOR_LOGGER(runTaskLogger, "CLI.dpl.download.RunTask")

// The calling user's own folder under the temporary folder: a fixed name
// there could be a link planted by another user, so the folder must be a
// real directory of this user that nobody else may write. Empty when it
// cannot be had.
ACE_CString privateFolder() {
    const ACE_CString temp = deployutils::getTempDir();
    if (temp.length() == 0) return ACE_CString();
    const ACE_CString folder = temp + "kelodeploy." + decimal(static_cast<long>(::geteuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat info;
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        LOG4CXX_DEBUG(runTaskLogger(), "RunTask::RunTask(): " << folder.c_str() << " is not a private folder of this user");
        return ACE_CString();
    }
    return folder;
}

int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return status;
}

bool readWholly(int fd, void* data, size_t size) {
    ssize_t got;
    do {
        got = ::read(fd, data, size);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(size);
}

}  // namespace

RunTask::RunTask(bool quiet) : quiet_(quiet) {
    VorTraceDebugger trace(runTaskLogger(), "RunTask::RunTask()");
    inputFd_ = ::open(NULL_DEVICE, O_RDONLY | O_CLOEXEC);
    if (quiet_) {
        outputFd_ = ::open(NULL_DEVICE, O_WRONLY | O_CLOEXEC);
        return;
    }
    const ACE_CString folder = privateFolder();
    if (folder.length() == 0) return;
    outputPath_ = folder + "/" + OUTPUT_FILE;
    outputFd_ = ::open(outputPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a file this runner opened is copied into the log and deleted.
    if (outputFd_ < 0) outputPath_ = "";
}

RunTask::~RunTask() {
    VorTraceDebugger trace(runTaskLogger(), "RunTask::~RunTask()");
    if (inputFd_ >= 0) ::close(inputFd_);
    if (outputFd_ >= 0) ::close(outputFd_);
    if (!quiet_ && outputPath_.length() > 0) deployutils::appendAppLog(outputPath_);
}

void RunTask::setWorkingDirectory(ACE_CString directory) { workingDirectory_ = directory; }

pid_t RunTask::start(const ACE_CString& commandLine, const char* scope) {
    processId_ = -1;
    exitCode_ = 0;
    // A longer line would not fit the process options' buffer: not started.
    if (commandLine.length() > MAX_COMMAND_LINE) {
        logCatalogue(runTaskLogger(), 87023, {commandLine, "the command line is longer than 1023 characters"});
        return -1;
    }
    std::vector<std::string> words = vor::splitCommandWords(std::string(commandLine.c_str(), commandLine.length()));
    if (words.empty()) {
        logCatalogue(runTaskLogger(), 87023, {commandLine, "the command line names no program"});
        return -1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const std::string directory(workingDirectory_.c_str(), workingDirectory_.length());

    // The child reports a failed chdir or exec through this pipe; a clean
    // exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        logCatalogue(runTaskLogger(), 87023, {commandLine, lastSystemError()});
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (inputFd_ >= 0) ::dup2(inputFd_, 0);
        if (outputFd_ >= 0) {
            ::dup2(outputFd_, 1);
            ::dup2(outputFd_, 2);
        }
        if (directory.empty() || ::chdir(directory.c_str()) == 0) ::execvp(argv[0], argv.data());
        const int error = errno;
        if (::write(report[1], &error, sizeof error) < 0) {
        }
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        logCatalogue(runTaskLogger(), 87023, {commandLine, deployutils::systemError(forkError)});
        return -1;
    }
    int childError = 0;
    const bool failed = readWholly(report[0], &childError, sizeof childError);
    ::close(report[0]);
    if (failed) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        LOG4CXX_DEBUG(runTaskLogger(), scope << ": Started: " << commandLine.c_str() << " with tid -1");
        logCatalogue(runTaskLogger(), 87023, {commandLine, deployutils::systemError(childError)});
        return -1;
    }
    processId_ = pid;
    LOG4CXX_DEBUG(runTaskLogger(), scope << ": Started: " << commandLine.c_str() << " with tid " << pid);
    return pid;
}

bool RunTask::waitFor(int timeoutSeconds, bool& timedOut) {
    timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 0));
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(processId_, &status, timeoutSeconds >= 1 ? WNOHANG : 0);
        if (ended == processId_) {
            exitCode_ = exitCodeOf(status);
            return true;
        }
        if (ended < 0 && errno != EINTR) return false;
        if (ended == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                timedOut = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

int RunTask::execBlock(ACE_CString commandLine, int timeoutSeconds, bool killChildren) {
    static const char* const scope = "RunTask::execBlock()";
    VorTraceDebugger trace(runTaskLogger(), scope);
    if (start(commandLine, scope) < 0) return 2;
    displayMessage("Command started: " + commandLine);
    bool timedOut = false;
    if (!waitFor(timeoutSeconds, timedOut)) return 2;
    if (!timedOut) return 0;
    displayMessage("Timed out");
    // The forced end: the descendants first, so none is left to a new parent.
    // Those that the list missed, started while it was read, are still in the
    // child's process group (the child leads its own): the group goes with it.
    if (killChildren) deployutils::killChildProcesses(processId_);
    ::kill(killChildren ? -processId_ : processId_, SIGKILL);
    int status;
    while (::waitpid(processId_, &status, 0) < 0 && errno == EINTR) {
    }
    exitCode_ = 0;
    return 1;
}

int RunTask::execNonBlock(ACE_CString commandLine) {
    static const char* const scope = "RunTask::execNonBlock()";
    VorTraceDebugger trace(runTaskLogger(), scope);
    return start(commandLine, scope) < 0 ? 2 : 0;
}

void RunTask::displayMessage(ACE_CString text) {
    VorTraceDebugger trace(runTaskLogger(), "RunTask::displayMessage()");
    const time_t now = std::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    char line[MAX_LINE + 1];
    const int length = std::snprintf(line, sizeof line, "%02d/%02d/%02d %02d:%02d:%02d: %s", local.tm_mday,
                                     local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                                     local.tm_sec, text.c_str());
    if (length <= 0 || outputFd_ < 0) return;
    const size_t size = std::min(static_cast<size_t>(length), static_cast<size_t>(MAX_LINE));
    if (::write(outputFd_, line, size) < 0) LOG4CXX_DEBUG(runTaskLogger(), "RunTask::displayMessage(): write failed");
}

}  // namespace deployment
