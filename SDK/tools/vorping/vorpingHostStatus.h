#ifndef SDK_TOOLS_VORPING_VORPINGHOSTSTATUS_H
#define SDK_TOOLS_VORPING_VORPINGHOSTSTATUS_H

#include "SDK/tools/vorping/TaskResultRecord.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Host-status mode: the hosts of the single-host stack's agent file, marked
// by the results of a workload sized to keep every slot busy.

struct HostStatusRecord {
    std::string name;
    int32_t port = 0;
    int32_t maximumManagers = 0;
    int32_t slots = 0;  // a discovered host: its results
    std::string osType;
    int32_t cpuFactor = 0;
    std::string status;  // "OK" once a result came from the host
    bool discovered = false;
};

// Keyed by canonical host name, in byte order.
using HostTable = std::map<std::string, HostStatusRecord>;

// The agent file under the installation root; "rud_resource.conf" in the
// working folder when the root is empty, where the orchestration library
// looks too.
std::string agentFilePath(const std::string& installRoot);

// The official name a lookup gives for name, or name itself when it fails.
std::string canonicalHostName(const std::string& name);

// Fills table from the AGENT lines of the file; false when it cannot be
// opened. A number field that is not a number ends the process with status 1.
bool readAgentHosts(const std::string& path, HostTable& table);

// Enough tasks to keep every slot busy; 50 when the file was not read.
int32_t hostStatusTaskCount(const HostTable& table, bool fileRead);

// Marks the host of every result, adding the hosts the file did not list.
void markHosts(HostTable& table, const std::vector<vorping::TaskResultRecord>& records);

void printHostTable(std::ostream& out, const HostTable& table);

#endif
