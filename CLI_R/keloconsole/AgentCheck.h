#ifndef PLATFORM_CONSOLE_AGENTCHECK_H
#define PLATFORM_CONSOLE_AGENTCHECK_H

#include <map>
#include <string>

namespace console {

// The agent ports of the resource file's AGENT lines by host name, the
// name "localhost" read as this host's name; the first line of a host wins.
std::map<std::string, int> agentPorts(const std::string& resourceFile);

// Why the agent at host:port does not take a "status" request within the
// limit, in the words of the orchestration library's log ("its agent at
// h3:17870 cannot be reached (connection timed out)"); "" when it does.
std::string agentProblem(const std::string& host, int port, int limitMs);

}  // namespace console

#endif
