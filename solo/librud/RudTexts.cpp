#include "solo/librud/rud.h"

#include <cstring>

namespace {

const char* const errorTexts[] = {
    "",
    "Bad arguments for APIs",
    "Cannot allocate memory",
    "XDR encode/decode error",
    "Allocation does not exist or cannot be used by client",
    "API or service is not implemented",
    "Container does not exist",
    "JEX host is not container execution host",
    "Obsolete status update",
    "Unexpected status update",
    "Jex is unreachable",
    "Failed to create a new process",
    "Unrecognized user",
    "Bad protocol message for RUD service",
    "Failed to deliver signal to container, please retry",
    "No container id can be used now",
    "Container has already finished",
    "Container is being signalled",
    "Unknown or unresolved rud host",
    "Unregistered client",
    "Execution host does not belong to the allocation",
    "Unavailable rud host",
    "Container id already in use",
    "No allocation id can be used now",
    "Recoverable client name in use",
    "RUDKD does not respond",
    "A socket operation has failed",
    "Operation timed out",
    "Check the agent.HOSTNAME.log log file on target host for root cause of the problem",
    "No such host group",
    "No such consumer",
    "System error",
    "Unknown rud event",
    "Incorrect file format",
    "The end of rud status or event file",
    "Specified path exists, but not a directory",
    "Closed rud host",
    "Jex fails to start container",
    "Bad resource requirement specification",
    "Bad numeric range specified",
    "No such client",
    "Bad syntax in ank.conf",
    "Bad configuration environment",
    "Authentication failed",
    "Operation not permitted",
    "Not authenticated",
    "Not well-formed XML",
    "Invalid XML document",
    "No such parameter",
    "Security library initialization failed",
    "Already authenticated",
    "No such rud user name",
    "rud user name is in use",
    " rud user is not granted the role",
    " consumer has non-zero workload ",
    " consumer already exists ",
    " consumer belongs to wrong host group ",
    " invalid policy configuration ",
    " No execution user defined ",
};
constexpr int32_t errorTextCount = sizeof errorTexts / sizeof errorTexts[0];
static_assert(errorTextCount == 59, "the error table has 59 entries");

struct HostStateBit {
    int32_t bit;
    const char* text;
};

const HostStateBit hostStateBits[] = {
    {1, "mox is unavailable"},
    {2, "Jex is unavailable"},
    {4, "Jex hangs or cannot start"},
    {8, "Host state is unknown"},
    {16, "Host is locked by cluster administrator"},
    {32, "Host is locked by time window"},
    {64, "Host is locked by master"},
    {128, "Host is locked due to no cpu"},
    {256, "Host is busy due to load"},
    {512, "Cluster administrator closes host"},
    {1024, "Host removed from cluster"},
    {2048, "Cluster administrator closes and reclaims host"},
    {4096, "Scavenging agent closes and reclaims host"},
};

// Room for all 13 texts and their separators.
constexpr size_t hostStateTextSize = 1024;

}  // namespace

extern "C" {

const char* rud_strerror(int32_t error) {
    if (error < 0 || error >= errorTextCount) return "Unknown RUD error";
    return errorTexts[error];
}

const char* hostsbit2str(int32_t bits) {
    // One buffer per thread: a buffer shared by every thread could be
    // appended to by two callers at once and run past its end.
    static thread_local char text[hostStateTextSize];
    text[0] = '\0';
    for (const HostStateBit& entry : hostStateBits) {
        if (!(bits & entry.bit)) continue;
        if (text[0] != '\0') std::strcat(text, "; ");
        std::strcat(text, entry.text);
    }
    return text[0] != '\0' ? text : "None";
}

const char* rud_strexitreason(int32_t) { return "none"; }

}  // extern "C"
