#ifndef CLI_R_COMMON_TESTS_TOOLRUN_H
#define CLI_R_COMMON_TESTS_TOOLRUN_H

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

}  // namespace cli_test

#endif
