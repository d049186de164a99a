#ifndef COMMON_PROCESSLAUNCHER_H
#define COMMON_PROCESSLAUNCHER_H

#include <sys/types.h>

#include <string>
#include <vector>

// Starting, watching and ending the processes the instance manager runs
// (service processes and pre-execution commands) and the execution
// service's commands: fork and exec, never a shell. The parent looks the program up along the child's own PATH, so the
// manager never changes its own environment (setenv is unsafe with threads).
namespace tep {

struct LaunchRequest {
    // argv[0] is the program as named: a name without "/" is looked up along searchPath.
    std::vector<std::string> arguments;
    // The child's whole environment, "NAME=value" entries.
    std::vector<std::string> environment;
    std::string searchPath;
    // Empty: the manager's own.
    std::string workDir;
    // A session (and process group) of its own, led by the child.
    bool detached = true;
    // A descriptor the child's standard input comes from; -1: the manager's own.
    int standardInput = -1;
    // A descriptor the child's standard output goes to; -1: the manager's own.
    int standardOutput = -1;
    // A descriptor the child's standard error goes to; -1: the manager's own.
    int errorOutput = -1;
    // The child is killed when the thread that started it ends (so only a
    // caller whose starting thread lives as long as the process asks for it),
    // and a child whose starter has already ended does not run at all: no
    // child outlives a starter that was killed.
    bool endsWithStarter = false;
};

// The started process's id, or -1 with the reason's errno in error: a
// program that cannot be found or executed, or a work folder that cannot be
// entered, is reported here (through a close-on-exec pipe), not as an exit.
// The child gets only descriptors 0 to 2 of the manager (replaced by
// standardInput, standardOutput and errorOutput when given), default
// signal handling and an empty signal mask.
pid_t launchProcess(const LaunchRequest& request, int& error);

// The program file found along a ":" separated search path, or "" when none
// there is an executable file of that name.
std::string findProgram(const std::string& name, const std::string& searchPath);

// An exit status as 8 bits: the exit's code, or 128 plus the signal.
int exitStatusOf(int waitStatus);

// Ends pid with every descendant: the descendants through the process
// table, then the process group that pid leads (it takes along descendants
// whose parent has gone), then pid itself. Each gets SIGTERM, and SIGKILL
// when still running after a short grace. The process is not reaped.
void terminateProcessTree(pid_t pid);

}  // namespace tep

#endif
