// The orchestration client's per-thread error number and its texts.
#include "ank/base/support/rud_log.h"

#include <cstdio>

extern "C" {
__thread int32_t rud_errno = 0;
}

namespace {

const char* const kTexts[] = {
    "",  // 0
    "Bad arguments for APIs",  // 1
    "Cannot allocate memory",  // 2
    "XDR encode/decode error",  // 3
    "Allocation does not exist or cannot be used by client",  // 4
    "API or service is not implemented",  // 5
    "Activity does not exist",  // 6
    "WEX host is not container execution host",  // 7
    "Obsolete status update",  // 8
    "Unexpected status update",  // 9
    "Wex is unreachable",  // 10
    "Failed to create a new process",  // 11
    "Unrecognized user",  // 12
    "Bad protocol message",  // 13
    "Failed to deliver signal to container, please retry",  // 14
    "No container id can be used now",  // 15
    "Container has already finished",  // 16
    "Container is being signalled",  // 17
    "Host is unknown or unresolved",  // 18
    "Unregistered client",  // 19
    "Execution resource does not belong to the allocation",  // 20
    "Host is unavailable",  // 21
    "Container id already in use",  // 22
    "No allocation id can be used now",  // 23
    "Recoverable client name in use",  // 24
    "The cluster is not responding",  // 25
    "A socket operation has failed",  // 26
    "Operation timed out",  // 27
    "A thread operation has failed",  // 28
    "No such resource group",  // 29
    "No such consumer",  // 30
    "System error",  // 31
    "Unknown event",  // 32
    "Incorrect file format",  // 33
    "The end of rud status or event file",  // 34
    "Specified path exists, but is not a directory",  // 35
    "Host is closed",  // 36
    "Wex fails to start container",  // 37
    "You have specified a resource requirement using a dynamic host attribute. Use static host attributes only in the select string when specifying resource group membership",  // 38
    "Bad numeric range specified",  // 39
    "No such client",  // 40
    "Bad syntax in ank.conf",  // 41
    "Bad configuration environment",  // 42
    "Authentication failed",  // 43
    "You do not have the user privileges to perform this action",  // 44
    "Not logged on",  // 45
    "Not well-formed XML",  // 46
    "Invalid XML document",  // 47
    "No such parameter",  // 48
    "Security library initialization failed",  // 49
    "Already authenticated",  // 50
    "No such user name in ANK database",  // 51
    "User name is in use",  // 52
    "User is not granted the role",  // 53
    "Consumer has allocation request",  // 54
    "Consumer already exists",  // 55
    "Consumer belongs to wrong resource group",  // 56
    "Invalid policy configuration",  // 57
    "No execution user defined ",  // 58
    "Consumer hierarchy is not consistent with server-side configuration",  // 59
    "Bad time window configuration",  // 60
    "Bad ownership configuration",  // 61
    "Parent of target consumer does not exist",  // 62
    "Bad resource distribution request",  // 63
    "Recover in processing",  // 64
    "Not a leaf node",  // 65
    "Authentication failed, credential expired",  // 66
    "Authentication failed, because the clock settings of the client host and management host differ",  // 67
    "Authentication failed, unknown user",  // 68
    "Default cluster administrator cannot be deleted",  // 69
    "MOX operation failed, please refer to daemon log files for details",  // 70
    "Cluster administrator role cannot be removed from default cluster administrator",  // 71
    "User name length exceeded limit",  // 72
    "Password length exceeded limit",  // 73
    "Must log on as cluster administrator",  // 74
    "File operation failed",  // 75
    "Consumer not found in resource group",  // 76
    "Policy tree does not exist",  // 77
    "Resource group does not exist",  // 78
    "Resource group already exists",  // 79
    "A current or pending allocation uses this resource group",  // 80
    "Consumer name already exists",  // 81
    "Host(s) not in the blocked list of the allocation",  // 82
    "LOST_AND_FOUND is reserved for system use, no operation is allowed on this resource group",  // 83
    "SSL server certificate authentication fail",  // 84
    "SSL configuration error",  // 85
    "SSL API failed",  // 86
    "The request is refused because rudkd only allow SSL connection",  // 87
    "The consumer is not a leaf consumer in the resource distribution tree associated with the specified resource group",  // 88
    "SSL is not implemented",  // 89
    "Cannot create a consumer named LOST_AND_FOUND. This name is a keyword reserved for internal system use. Create a consumer with a different name.",  // 90
    "The host has an invalid host priority. You can only activate a host with a priority within the established range",  // 91
    "Switching from anonymous session to logged on session is not permitted. Unregister the client and logon again",  // 92
    "While in simplified workload execution mode, the execution user should be null or the cluster administrator OS account.",  // 93
    "The resource requirement contains invalid (dynamic resource) requirements for resource group.",  // 94
};
const int kTextCount = static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]));

}  // namespace

extern "C" const char* rud_strerror(int32_t error) {
    return error >= 0 && error < kTextCount ? kTexts[error] : "Unknown ANK error";
}

extern "C" void rud_perror(const char* prefix) {
    if (prefix && *prefix) std::fprintf(stderr, "%s: ", prefix);
    const int32_t error = rud_errno;
    if (error >= 0 && error < kTextCount)
        std::fprintf(stderr, "%s\n", kTexts[error]);
    else
        std::fprintf(stderr, "Unknown RUD error %d\n", error);
}
