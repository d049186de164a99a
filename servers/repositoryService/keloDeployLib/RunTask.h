#ifndef KELODEPLOY_RUNTASK_H
#define KELODEPLOY_RUNTASK_H

#include <ace/SString.h>

#include <cstdint>
#include <sys/types.h>

namespace deployment {

// Runs one command line as a child process: its words split at blanks
// outside double quotes, started with fork/exec (never through a shell) in
// a session of its own, standard input from the null device, output and
// errors appended to "install.log" (or the null device when quiet). The log
// file lies in a folder of the calling user under the temporary folder; the
// destructor copies it into the log and deletes it.
class RunTask {
public:
    // The longest command line that is started.
    static const size_t MAX_COMMAND_LINE = 1023;

    explicit RunTask(bool quiet = false);
    virtual ~RunTask();
    RunTask(const RunTask&) = delete;
    RunTask& operator=(const RunTask&) = delete;

    void setWorkingDirectory(ACE_CString directory);
    // 0 the child ended, 1 it timed out (ended forcibly, with its
    // descendants when killChildren), 2 it was not started or the wait
    // failed. A time-out below 1 waits without limit.
    int execBlock(ACE_CString commandLine, int timeoutSeconds, bool killChildren);
    // 0 started, 2 not; the child is not waited for.
    int execNonBlock(ACE_CString commandLine);
    // The last child's exit status; 128 plus the signal for one ended by a signal.
    int32_t getExitCode() const { return exitCode_; }
    // "DD/MM/YYYY hh:mm:ss: <text>" into the output, without a line end.
    void displayMessage(ACE_CString text);

    const ACE_CString& getOutputFilePath() const { return outputPath_; }
    pid_t getProcessId() const { return processId_; }

private:
    // The child's id, or -1 with message 87023 logged.
    pid_t start(const ACE_CString& commandLine, const char* scope);
    bool waitFor(int timeoutSeconds, bool& timedOut);

    pid_t processId_ = -1;
    int32_t exitCode_ = 0;
    int inputFd_ = -1;
    int outputFd_ = -1;
    ACE_CString outputPath_;
    ACE_CString workingDirectory_;
    bool quiet_;
};

}  // namespace deployment

#endif
