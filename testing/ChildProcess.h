#ifndef TESTING_CHILDPROCESS_H
#define TESTING_CHILDPROCESS_H

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_util {

// A program started by a test (fork/exec, no shell). Its standard input is a
// pipe the test can close; output goes to the given file or is inherited.
// The destructor stops a process that is still running (SIGTERM, then SIGKILL
// when it has not ended within ten seconds).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                 const std::string& workDir = "", const std::string& outputFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Writes to the child's standard input (false once it is closed or gone).
    bool writeInput(const std::string& text);
    void closeInput();
    // Exit status (0-255), 128+signal when killed, or -1 when it did not end in time.
    int wait(int timeoutMs = 30000);
    void stop();

private:
    pid_t pid_ = -1;
    int inputFd_ = -1;
    int status_ = -1;
};

// Running means present in /proc and not a zombie: an ended child that its
// parent has not reaped yet does not run.
bool processRuns(pid_t pid);

}  // namespace testing_util

#endif
