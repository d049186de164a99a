#ifndef PLATFORM_CONSOLE_AGENTCHECK_H
#define PLATFORM_CONSOLE_AGENTCHECK_H

#include <string>

namespace console {

// Why the agent at host:port does not take a "status" request within the
// limit, in the words of the orchestration library's log ("its agent at
// h3:17870 cannot be reached (connection timed out)"); "" when it does.
std::string agentProblem(const std::string& host, int port, int limitMs);

}  // namespace console

#endif
