#ifndef CLI_R_COMMON_TESTS_TOOLRUN_H
#define CLI_R_COMMON_TESTS_TOOLRUN_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// Runs a command-line tool as a real process: standard input from a text
// (closed after it), standard output and standard error kept apart.
namespace cli_test {

struct ToolResult {
    int status = -1;  // exit status (0-255), 128+signal, -1 when it did not end in time
    std::string out;
    std::string err;
};

// env: added to this process's environment; a value of "\x01" unsets it.
ToolResult runTool(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const std::string& input = "",
                   const std::string& workDir = "", int timeoutMs = 60000);

const char UNSET[] = "\x01";

// The sub-command names a usage text lists below its "where 'command' is:"
// line, in order: the first word of each indented line.
std::vector<std::string> listedSubCommands(const std::string& usage);

// For a tool run on a pseudo-terminal: true once the process waits in a read
// of its standard input (a prompt's read starts by discarding pending input,
// so typing must wait for it).
bool readsStandardInput(pid_t pid);
// Reads the terminal's output into seen until it holds the text; false when
// it did not within the time.
bool waitForTerminalText(int master, std::string& seen, const std::string& text, int timeoutMs);

}  // namespace cli_test

#endif
