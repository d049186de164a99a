// Reconciliation of the twin ANK_/QRT_ settings of the main table: the
// setting of the process's mode wins.
#include "ank/base/support/qrt_env.h"

#include "ank/base/conf/conf_internal.h"
#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char** entry(const char* name) {
    for (struct config_param* p = qrtParams; p->paramName; ++p)
        if (std::strcmp(p->paramName, name) == 0) return &p->paramValue;
    return nullptr;
}

// syncParamPair_(loser, winner) over two names of the main table.
int sync(const char* loser, const char* winner) {
    char** a = entry(loser);
    char** b = entry(winner);
    return a && b ? syncParamPair_(a, b) : 0;
}

std::string prefixed(const char* prefix, const char* suffix) { return std::string(prefix) + suffix; }

int mergeStartupUsers() {
    char** ank = entry("ANK_STARTUP_USERS");
    char** qrt = entry("QRT_STARTUP_USERS");
    for (struct config_param* p = qrtSudoersParams; p->paramName; ++p) {
        if (std::strcmp(p->paramName, "ANK_STARTUP_USERS") == 0) ank = &p->paramValue;
        if (std::strcmp(p->paramName, "QRT_STARTUP_USERS") == 0) qrt = &p->paramValue;
    }
    if (!ank || !qrt || !*qrt) return 0;
    std::string merged = *ank ? std::string(*ank) + " " + *qrt : std::string(*qrt);
    char* copy = strdup(merged.c_str());
    if (!copy) return -1;
    std::free(*ank);
    *ank = copy;
    return 0;
}

}  // namespace

extern "C" int syncAnkParams_(void) {
    int result = mergeStartupUsers();
    static const char* const kSame[] = {"MOX_DEBUG", "STRIP_DOMAIN", "MOX_PORT", "MASTER_LIST"};
    for (const char* s : kSame) result |= sync(prefixed("QRT_", s).c_str(), prefixed("ANK_", s).c_str());
    result |= sync("QRT_API_CONNTIMEOUT", "ANK_MOX_CONNTIMEOUT");
    result |= sync("QRT_API_RECVTIMEOUT", "ANK_MOX_RECVTIMEOUT");
    static const char* const kMore[] = {"CLUSTER_ID",      "GET_CONF",          "GETCONF_MAX",
                                        "DEBUG_MOX",       "TIME_MOX",          "HOST_CACHE_DISABLE",
                                        "RSH",             "DUALSTACK_PREFER_IPV6", "HOST_CACHE_PTTL",
                                        "HOST_CACHE_NTTL", "DHCP_ENV"};
    for (const char* s : kMore) result |= sync(prefixed("QRT_", s).c_str(), prefixed("ANK_", s).c_str());
    result |= sync("QRT_HOST_NET_FILTER", "ANK_PREFERRED_IP_MASK");
    // An unset or empty ANK_ value takes the QRT_ one.
    static const char* const kFallback[] = {"LOGDIR", "LOG_MASK", "TMPDIR"};
    for (const char* s : kFallback) {
        char** ank = entry(prefixed("ANK_", s).c_str());
        if (!*ank || !**ank) result |= sync(prefixed("ANK_", s).c_str(), prefixed("QRT_", s).c_str());
    }
    return result ? -1 : 0;
}

extern "C" int syncQrtParams_(void) {
    static const char* const kPairs[][2] = {
        {"ANK_CLUSTER_ID", "QRT_CLUSTER_ID"},
        {"ANK_DEBUG_MOX", "QRT_DEBUG_MOX"},
        {"ANK_DHCP_ENV", "QRT_DHCP_ENV"},
        {"ANK_DUALSTACK_PREFER_IPV6", "QRT_DUALSTACK_PREFER_IPV6"},
        {"ANK_GETCONF_MAX", "QRT_GETCONF_MAX"},
        {"ANK_GET_CONF", "QRT_GET_CONF"},
        {"ANK_HOST_CACHE_DISABLE", "QRT_HOST_CACHE_DISABLE"},
        {"ANK_HOST_CACHE_NTTL", "QRT_HOST_CACHE_NTTL"},
        {"ANK_HOST_CACHE_PTTL", "QRT_HOST_CACHE_PTTL"},
        {"ANK_MOX_CONNTIMEOUT", "QRT_API_CONNTIMEOUT"},
        {"ANK_MOX_RECVTIMEOUT", "QRT_API_RECVTIMEOUT"},
        {"ANK_MASTER_LIST", "QRT_MASTER_LIST"},
        {"ANK_PREFERRED_IP_MASK", "QRT_HOST_NET_FILTER"},
        {"ANK_RSH", "QRT_RSH"},
        {"ANK_TIME_MOX", "QRT_TIME_MOX"},
        {"ANK_MOX_DEBUG", "QRT_MOX_DEBUG"},
        {"ANK_MOX_PORT", "QRT_MOX_PORT"},
        {"ANK_STRIP_DOMAIN", "QRT_STRIP_DOMAIN"},
        {"ANK_CONFDIR", "QRT_ANK_ENVDIR"},
        {"ANK_LOG_MASK", "QRT_LOG_MASK"},
        {"ANK_LOGDIR", "QRT_LOGDIR"},
        {"ANK_SERVERDIR", "QRT_SERVERDIR"},
        {"ANK_TMPDIR", "QRT_TMPDIR"},
        {"ANK_QRT_CONFDIR", "QRT_CONFDIR"},
        {"ANK_ENABLE_SUPPORT_IPV6", "QRT_ENABLE_SUPPORT_IPV6"},
        {"ANK_LOGDIR_USE_WIN_REG", "QRT_LOGDIR_USE_WIN_REG"},
    };
    int result = 0;
    for (const auto& pair : kPairs) result |= sync(pair[0], pair[1]);
    return result ? -1 : 0;
}
