#ifndef SDK_TOOLS_VOREXEC_SERVICE_COMMANDPROCESS_H
#define SDK_TOOLS_VOREXEC_SERVICE_COMMANDPROCESS_H

#include <sys/types.h>

#include <map>
#include <string>

namespace vorexec {

// A command's environment additions: variable name (the text before the
// first "=", case-sensitive) to its whole "NAME=value" entry; a later entry
// of the same name replaces the earlier one.
typedef std::map<std::string, std::string> EnvironmentTable;

// Adds an entry; false (and nothing added) for a text without "=".
bool addToTable(EnvironmentTable& table, const std::string& entry);

// Starts a command line without a shell: its words split as the instance
// manager splits start commands, the program looked up along the merged
// environment's PATH, the child given exactly this process's environment
// with the table's entries merged in, no descriptor above 2, and a process
// group of its own. The pid, or -1 with errno's reason in error.
pid_t startCommand(const std::string& commandLine, const EnvironmentTable& table, int& error);

// Ends the command with every descendant (through its group and /proc) and
// reaps it.
void killProcessTree(pid_t pid);

// Ends one process at once (SIGKILL), without its descendants and without
// reaping it: 0, or -1 when there is no such process or it may not be ended
// (errno says why).
int terminateProcess(pid_t pid);

// The 8-bit exit status of a finished child: its exit code, or 128 plus
// the ending signal.
int exitCodeOf(int waitStatus);

}  // namespace vorexec

#endif
