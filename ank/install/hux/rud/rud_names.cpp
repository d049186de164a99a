// The client's name tables and host-name helpers.
#include "ank/install/hux/rud/rud_xdr.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

const char* const kLimits[] = {"RUD_RLIMIT_CPU",  "RUD_RLIMIT_FSIZE", "RUD_RLIMIT_DATA",   "RUD_RLIMIT_STACK",
                               "RUD_RLIMIT_CORE", "RUD_RLIMIT_RSS",   "RUD_RLIMIT_NOFILE", "RUD_RLIMIT_AS"};

const char* const kContainerStates[] = {"NULL", "START", "RUN", "SUSPEND", "FINISH", "UNKNOWN", "ZOMBIE"};
const char* const kHostStatus[] = {"OK", "UNAVAIL", "CLOSED", "REMOVED"};

const struct {
    int bit;
    const char* text;
} kHostReasons[] = {
    {0x0001, "Mox is unavailable"},
    {0x0002, "Wex is unavailable"},
    {0x0004, "Wex hangs or cannot start"},
    {0x0010, "Host is locked by cluster administrator"},
    {0x0020, "Host is locked by time window"},
    {0x0040, "Host is locked by master"},
    {0x0080, "Host is locked due to no cpu"},
    {0x0100, "Host is busy due to load and workload was not reclaimed "},
    {0x0200, "Cluster administrator closed the host but workload was not reclaimed"},
    {0x0400, "Host removed from cluster"},
    {0x0800, "Cluster administrator closed the host and the workload was reclaimed"},
    {0x1000, "Scavenging agent closed the host and the workload was reclaimed"},
};

const char* const kExitReasons[] = {
    "None",
    "No memory on wex",
    "Failed to create container process on the execution host. Resource is unavailable or privilege is not granted",
    "Failed to change container process group id",
    "Failed to set up container environment variables",
    "Failed to set container resource limits",
    "Execution username or password is incorrect. Either wrong information is provided or the execution host is not "
    "set up properly",
    "Failed to change activity execution directory",
    "Terminated by SIGKILL",
    "Unknown",
    "Failed to reach wex",
    "Wex doesn't synchronize with rudkd",
    "Execution host is not a rud host",
    "Allocation doesn't exist",
    "Execution host is not allocated",
    "Client doesn't exist",
    "Wex failed to start container",
    "Execution command does not exist",
    "Command cannot be executed",
    "Terminated by job controller",
    "Terminated by SIGKILL, job controller does not exist or failed",
    "Failed to set container priority",
};

template <size_t N>
const char* pick(const char* const (&table)[N], int index, const char* other) {
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : other;
}

}  // namespace

extern "C" const char* rud_strrlimit(int index) { return pick(kLimits, index, "unknown limit"); }

extern "C" int rud_rlimitbyname(const char* name) {
    for (int i = 0; name && i < RUD_RLIMIT_COUNT; ++i)
        if (std::strcmp(name, kLimits[i]) == 0) return i;
    return -1;
}

extern "C" const char* rud_strcontainerstate(int state) { return pick(kContainerStates, state, "unknown state"); }

extern "C" const char* rud_strhoststatus(int status) { return pick(kHostStatus, status, "UNKNOWN"); }

extern "C" const char* rud_strexitreason(int reason) { return pick(kExitReasons, reason, "UNKNOWN REASON"); }

extern "C" const char* hostsbit2str(int bits) {
    static char text[1024];
    std::string joined;
    for (const auto& row : kHostReasons) {
        if (!(bits & row.bit)) continue;
        if (!joined.empty()) joined += "; ";
        joined += row.text;
    }
    std::snprintf(text, sizeof(text), "%s", joined.empty() ? "None" : joined.c_str());
    return text;
}

extern "C" int rud_samehost(const char* name, const char* other) {
    if (!name || !other || !*name || !*other) return 0;
    const size_t a = std::strlen(name), b = std::strlen(other);
    const size_t shorter = a < b ? a : b;
    if (strncasecmp(name, other, shorter) != 0) return 0;
    const char afterName = name[shorter], afterOther = other[shorter];
    return (afterName == '\0' || afterName == '.') && (afterOther == '\0' || afterOther == '.') ? 1 : 0;
}

extern "C" int rud_portfromaddr(const char* address, int kind, int defaultPort) {
    int port = defaultPort;
    if (address)
        if (const char* colon = std::strchr(address, ':')) port = std::atoi(colon + 1);
    switch (kind) {
        case 0: return port;
        case 1: return port + 3;
        default: return -1;
    }
}
