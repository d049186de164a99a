#include "SDK/tools/vorping/vorpingHostStatus.h"

#include "SDK/tools/vorping/ArgParser.h"

#include <cstdio>
#include <cstring>
#include <iomanip>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string trimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The local host name when it has at most 30 characters, else "".
std::string localHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || std::strlen(name) > 30) {
        return "";
    }
    return name;
}

void readAgentLine(const std::string& rest, HostTable& table) {
    std::vector<std::string> fields;
    size_t from = 0;
    while (fields.size() < 5) {
        const size_t colon = rest.find(':', from);
        if (colon == std::string::npos) {
            return;  // fewer than six fields
        }
        fields.push_back(trimBlanks(rest.substr(from, colon - from)));
        from = colon + 1;
    }
    fields.push_back(rest.substr(from));

    const int32_t slots = ArgParser::parseNumber(fields[3]);
    if (slots == 0) {
        return;
    }
    std::string hostName = fields[1];
    if (hostName == "localhost") {
        const std::string local = localHostName();
        if (!local.empty()) {
            hostName = local;
        }
    }
    HostStatusRecord record;
    record.name = hostName;
    record.osType = fields[4];
    record.cpuFactor = ArgParser::parseNumber(fields[5]);
    record.maximumManagers = ArgParser::parseNumber(fields[2]);
    record.port = ArgParser::parseNumber(fields[0]);
    record.slots = slots;
    table[canonicalHostName(hostName)] = record;
}

}  // namespace

std::string agentFilePath(const std::string& installRoot) {
    if (installRoot.empty()) {
        return "rud_resource.conf";
    }
    const char last = installRoot.back();
    return installRoot + (last == '\\' || last == '/' ? "conf/rud_resource.conf" : "/conf/rud_resource.conf");
}

std::string canonicalHostName(const std::string& name) {
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return name;
    }
    const std::string canonical = found->ai_canonname != nullptr ? found->ai_canonname : name;
    ::freeaddrinfo(found);
    return canonical;
}

bool readAgentHosts(const std::string& path, HostTable& table) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return false;
    }
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        } else {
            // Longer than a line may be: its rest is not read as a line of its own.
            int next = 0;
            while ((next = std::fgetc(file)) != EOF && next != '\n') {
            }
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.back() == '\r') {
            line.pop_back();
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || trimBlanks(line.substr(0, colon)) != "AGENT") {
            continue;
        }
        readAgentLine(line.substr(colon + 1), table);
    }
    std::fclose(file);
    return true;
}

int32_t hostStatusTaskCount(const HostTable& table, bool fileRead) {
    if (!fileRead) {
        return 50;
    }
    int64_t total = 0;
    for (const auto& host : table) {
        total += host.second.slots;
    }
    // The factors are single-precision: 250 slots at 1.2f give 300 tasks.
    const float factor = total < 100 ? 2.0f : total < 200 ? 1.5f : 1.2f;
    return static_cast<int32_t>(static_cast<float>(total) * factor);
}

void markHosts(HostTable& table, const std::vector<vorping::TaskResultRecord>& records) {
    for (const vorping::TaskResultRecord& record : records) {
        const std::string key = canonicalHostName(record.computeHost);
        const auto found = table.find(key);
        if (found != table.end()) {
            if (found->second.discovered) {
                ++found->second.slots;
            }
            found->second.status = "OK";
            continue;
        }
        HostStatusRecord discovered;
        discovered.name = record.computeHost;
        discovered.osType = "-";
        discovered.status = "OK";
        discovered.slots = 1;
        discovered.discovered = true;
        table[key] = discovered;
    }
}

void printHostTable(std::ostream& out, const HostTable& table) {
    out << std::left << std::fixed;
    out << std::setw(20) << "HOSTNAME" << std::setw(15) << "TYPE" << std::setw(20) << "STATUS" << std::setw(10)
        << "SLOTS" << std::endl;
    for (const auto& host : table) {
        const HostStatusRecord& record = host.second;
        if (record.slots <= 0) {
            continue;
        }
        const std::string name = record.name.size() <= 19 ? record.name : record.name.substr(0, 16) + "...";
        out << std::setw(20) << name << std::setw(15) << record.osType << std::setw(20)
            << (record.status == "OK" ? "OK" : "Unavailable") << std::setw(10) << record.slots << std::endl;
    }
}
