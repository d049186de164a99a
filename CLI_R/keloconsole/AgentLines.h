#ifndef PLATFORM_CONSOLE_AGENTLINES_H
#define PLATFORM_CONSOLE_AGENTLINES_H

#include <map>
#include <string>

namespace console {

// What a host's AGENT line of the resource file gives: its agent's port
// and its session-manager and instance-manager slots.
struct AgentLine {
    int port = 0;
    int sessionManagerSlots = 0;
    int instanceSlots = 0;
};

// The AGENT lines of the resource file by host name, the name "localhost"
// read as this host's name; the first line of a host wins, a line without
// a port is left out.
std::map<std::string, AgentLine> agentLines(const std::string& resourceFile);

}  // namespace console

#endif
