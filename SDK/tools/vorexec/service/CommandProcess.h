#ifndef SDK_TOOLS_VOREXEC_SERVICE_COMMANDPROCESS_H
#define SDK_TOOLS_VOREXEC_SERVICE_COMMANDPROCESS_H

#include "common/process/UnnamedOutputFile.h"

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

// What a command writes to its standard output and error, kept in two
// unnamed files (so a command that writes much blocks on
// nothing) and read back, up to a limit each, once it has ended.
class OutputCapture {
public:
    // Two files in TMPDIR (else /tmp); open() is false when they cannot be made.
    OutputCapture();

    bool open() const { return output_.fd() >= 0 && error_.fd() >= 0; }
    int outputFd() const { return output_.fd(); }
    int errorFd() const { return error_.fd(); }
    // At most LIMIT octets of each; a longer one ends with a line that says so.
    std::string output() const { return contentOf(output_); }
    std::string error() const { return contentOf(error_); }

    static const size_t LIMIT = 1024 * 1024;

private:
    static std::string contentOf(const UnnamedOutputFile& file);
    UnnamedOutputFile output_;
    UnnamedOutputFile error_;
};

// Starts a command line without a shell: its words split as the instance
// manager splits start commands, the program looked up along the merged
// environment's PATH, the child given exactly this process's environment
// with the table's entries merged in, no descriptor above 2, and a process
// group of its own. With a capture its standard output and error go to the
// capture's files. The pid, or -1 with errno's reason in error.
pid_t startCommand(const std::string& commandLine, const EnvironmentTable& table, int& error,
                   const OutputCapture* capture = nullptr);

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
