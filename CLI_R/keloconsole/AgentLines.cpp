#include "CLI_R/keloconsole/AgentLines.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace console {

namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string localName() {
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
}

int slotCount(const std::vector<std::string>& fields, size_t index) {
    const int count = index < fields.size() ? std::atoi(fields[index].c_str()) : 0;
    return count > 0 ? count : 0;
}

}  // namespace

std::map<std::string, AgentLine> agentLines(const std::string& resourceFile) {
    std::map<std::string, AgentLine> lines;
    std::ifstream file(resourceFile);
    for (std::string line; std::getline(file, line);) {
        // The resource file's rules: a line with '#' anywhere is skipped.
        if (line.compare(0, 5, "AGENT") != 0 || line.find('#') != std::string::npos) continue;
        // AGENT:port:host:session-manager slots:instance-manager slots:type:version
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ':');)
            if (!trimmed(field).empty()) fields.push_back(trimmed(field));
        if (fields.size() < 3) continue;
        AgentLine agent;
        agent.port = std::atoi(fields[1].c_str());
        if (agent.port <= 0 || agent.port > 65535) continue;
        agent.sessionManagerSlots = slotCount(fields, 3);
        agent.instanceSlots = slotCount(fields, 4);
        lines.emplace(fields[2] == "localhost" ? localName() : fields[2], agent);
    }
    return lines;
}

}  // namespace console
