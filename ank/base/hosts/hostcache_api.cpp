// The public lookups over the host-entry cache, the filtered resolver
// lookup and the process's own host name.
#include "ank/base/hosts/hostcache.h"

#include "ank/base/hosts/addrfilter.h"
#include "common/net/crv_net.h"
#include "ank/base/hosts/hostcache_internal.h"
#include "ank/base/hosts/hostent_util.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const size_t kNameLimit = 128;
const size_t kResolverText = 127;
const size_t kResolverAliases = 35;

bool hostcacheApiTraceOn() { return (logclass & LC_TRACE) != 0; }

bool hasAddress(const hostNSCacheEnt* slot) {
    return slot->hostEnt.h_addr_list && slot->hostEnt.h_addr_list[0];
}

void logNameFailure(const char* me, const char* name) {
    if (hostcacheApiTraceOn()) logMessage_(LOG_DEBUG, "%s: getHostNSEntByName() failed for host <%s>: %M", me, name ? name : "NULL");
}

void logAddrFailure(const char* me, const void* address) {
    if (hostcacheApiTraceOn())
        logMessage_(LOG_DEBUG, "%s: getHostNSEntByAddr() failed for host <%s>: %M", me,
                    address ? dottedAddress_(address).c_str() : "NULL");
}

void logDhcpClient(const char* me, const char* name) {
    if (hostcacheApiTraceOn()) logMessage_(LOG_DEBUG, "%s: host <%s> is a DHCP client without addr", me, name);
}

// The first address's pointer of a name's entry (none for a DHCP client
// without address).
char* firstAddress(const char* me, const char* name, int options) {
    hostNSCacheEnt* slot = getHostNSEntByName(name, options);
    if (!slot) {
        logNameFailure(me, name);
        return nullptr;
    }
    if (!hasAddress(slot)) logDhcpClient(me, name);
    return slot->hostEnt.h_addr_list ? slot->hostEnt.h_addr_list[0] : nullptr;
}

char* officialByAddr(const char* me, const void* address, int options) {
    hostNSCacheEnt* slot = getHostNSEntByAddr(address, options);
    if (!slot) {
        logAddrFailure(me, address);
        return nullptr;
    }
    return slot->hostEnt.h_name;
}

std::string cut(const char* text, size_t limit) {
    return text ? std::string(text, strnlen(text, limit)) : std::string();
}

}  // namespace

OwnHostState& ownHostState() {
    static OwnHostState state;
    return state;
}

extern "C" struct hostent* Gethostbyname_ex_(const char* name, int options) {
    const char* me = "Gethostbyname_ex_";
    if (hostcacheApiTraceOn()) logMessage_(LOG_DEBUG, "%s: Entering, for host :<%s>", me, name ? name : "NULL");
    if (!name) {
        qserrno = 3;
        return nullptr;
    }
    if (std::strlen(name) >= kNameLimit) {
        qserrno = 46;
        return nullptr;
    }
    char lower[kNameLimit];
    size_t i = 0;
    for (; name[i]; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    lower[i] = '\0';
    hostNSCacheEnt* slot = getHostNSEntByName(lower, options | HOST_DHCP_REFRESH);
    if (!slot) {
        if (qserrno == 23)
            logMessage_(LOG_ERR, "%s: getHostNSEntByName() failed for host: <%s>, %M", me, lower);
        else if (hostcacheApiTraceOn())
            logMessage_(LOG_DEBUG, "%s: getHostNSEntByName() failed for host: <%s>, %M", me, lower);
        return nullptr;
    }
    if (!hasAddress(slot)) {
        logDhcpClient(me, lower);
        return nullptr;
    }
    if (hostcacheApiTraceOn()) logMessage_(LOG_DEBUG, "%s: Exiting this routine, find a cached entry for host: <%s>", me, lower);
    return &slot->hostEnt;
}

extern "C" struct hostent* Gethostbyname_(const char* name) { return Gethostbyname_ex_(name, 0); }

extern "C" struct hostent* Gethostbyaddr_(const void* address, int length, int type) {
    const char* me = "Gethostbyaddr_";
    (void)type;  // IPv4 only
    if (hostcacheApiTraceOn() && address) {
        const unsigned char* b = static_cast<const unsigned char*>(address);
        logMessage_(LOG_DEBUG, "%s: %x %x %x %x len %d", me, b[0], b[1], b[2], b[3], length);
    }
    hostNSCacheEnt* slot = getHostNSEntByAddr(address, HOST_DHCP_REFRESH);
    if (!slot) {
        if (hostcacheApiTraceOn())
            logMessage_(LOG_DEBUG, "%s: getHostNSEntByAddr() failed for host: <%s>, %M", me,
                        address ? dottedAddress_(address).c_str() : "NULL");
        return nullptr;
    }
    if (hostcacheApiTraceOn()) logMessage_(LOG_DEBUG, "%s: Exiting this routine, cache for host: <%s>", me, slot->hostEnt.h_name);
    return &slot->hostEnt;
}

extern "C" int isValidHost_(const char* name) {
    if (getHostNSEntByName(name, 0)) return 1;
    if (hostcacheApiTraceOn()) logMessage_(LOG_DEBUG, "%s failed for host <%s>: %M", "isValidHost_", name ? name : "NULL");
    return 0;
}

extern "C" char* getHostOfficialByName_(const char* name) {
    hostNSCacheEnt* slot = getHostNSEntByName(name, 0);
    if (slot) return slot->hostEnt.h_name;
    if (hostcacheApiTraceOn())
        logMessage_(LOG_DEBUG,
                    "%s:getHostNSEntByName() : Couldn't get the official name for <%s>. Maybe <%s> is not a host: %M",
                    "getHostOfficialByName_", name ? name : "NULL", name ? name : "NULL");
    return nullptr;
}

extern "C" char* getHostOfficialByAddr_(const void* address) {
    return officialByAddr("getHostOfficialByAddr_", address, HOST_DHCP_REFRESH);
}

extern "C" char* getHostFirstAddr_(const char* name) {
    return firstAddress("getHostFirstAddr_", name, HOST_DHCP_REFRESH);
}

extern "C" struct hostent* getHostEntryByName_(const char* name) {
    const char* me = "getHostEntryByName_";
    hostNSCacheEnt* slot = getHostNSEntByName(name, HOST_DHCP_REFRESH);
    if (!slot) {
        logNameFailure(me, name);
        return nullptr;
    }
    if (!hasAddress(slot)) {
        logDhcpClient(me, name);
        return nullptr;
    }
    return &slot->hostEnt;
}

extern "C" struct hostent* getHostEntryByAddr_(const void* address) {
    hostNSCacheEnt* slot = getHostNSEntByAddr(address, HOST_DHCP_REFRESH);
    if (!slot) logAddrFailure("getHostEntryByAddr_", address);
    return slot ? &slot->hostEnt : nullptr;
}

extern "C" char* refreshHostAddr_(const char* name) { return firstAddress("refreshHostAddr_", name, HOST_RELOAD); }

extern "C" char* refreshHostName_(const void* address) {
    return officialByAddr("refreshHostName_", address, HOST_RELOAD);
}

extern "C" struct hostent* filteredGetHostByName(const char* name) {
    const char* me = "filteredGetHostByName()";
    static struct hostent resolved;
    static char buffer[16384];
    static struct hostent chosen;
    if (logclass & (LC_TRACE | LC_EXEC)) logMessage_(LOG_DEBUG, "%s: Entering ... ", me);
    struct hostent* answer = nullptr;
    int error = 0;
    if (!name || gethostbyname_r(name, &resolved, buffer, sizeof(buffer), &answer, &error) != 0 || !answer ||
        answer->h_addrtype != AF_INET || answer->h_length != 4)
        return nullptr;
    if (hostNetFilterCount_() == 0) {
        const char* masks = qrtParams[ANK_PREFERRED_IP_MASK_].paramValue;
        if (masks) crv_preferNetwork(answer, masks);
        return answer;
    }
    int bestOrder = -1;
    const char* best = nullptr;
    for (char** p = answer->h_addr_list; p && *p && bestOrder != 0; ++p) {
        const std::string text = dottedAddress_(*p);
        if (text.empty()) {
            logMessage_(LOG_ERR, "%s: %s() failed.", me, "inet_ntoa");
            return nullptr;
        }
        int order = matchAddrWithQrtHostNetFilter(text.c_str());
        if (order < 0 || (bestOrder >= 0 && order >= bestOrder)) continue;
        bestOrder = order;
        best = *p;
    }
    if (!best) {
        if (logclass & LC_COMM)
            logMessage_(LOG_DEBUG, "%s: host %s does not contain an IP to match QRT_HOST_NET_FILTER", me, name);
        return nullptr;
    }
    HostParts parts;
    parts.name = cut(answer->h_name, kResolverText);
    for (char** a = answer->h_aliases; a && *a && parts.aliases.size() < kResolverAliases; ++a)
        parts.aliases.push_back(cut(*a, kResolverText));
    in_addr address;
    std::memcpy(&address, best, 4);
    parts.addresses.push_back(address);
    hostentFree_(&chosen);
    if (hostentFill_(&chosen, parts) < 0) {
        qserrno = 23;
        return nullptr;
    }
    if (logclass & LC_COMM)
        logMessage_(LOG_DEBUG, "%s: set IP address %s for host %s to match QRT_HOST_NET_FILTER", me,
                    dottedAddress_(best).c_str(), name);
    return &chosen;
}

extern "C" char* getMyOfficialHostName_(void) {
    static char answer[kNameLimit + 1];
    OwnHostState& own = ownHostState();
    if (own.virtualCluster && !own.virtualName.empty()) {
        std::snprintf(answer, sizeof(answer), "%s", own.virtualName.c_str());
        return answer;
    }
    if (const char* virtualName = std::getenv("VIRTUAL_HOSTNAME")) {
        own.virtualName = virtualName;
        std::snprintf(answer, sizeof(answer), "%s", virtualName);
        return answer;
    }
    if (own.officialName.empty()) {
        char local[kNameLimit + 1] = "";
        if (gethostname(local, kNameLimit) < 0) return nullptr;
        local[kNameLimit] = '\0';
        const char* official = getHostOfficialByName_(local);
        if (!official) {
            own.officialName.clear();
            return nullptr;
        }
        own.officialName = official;
    }
    std::snprintf(answer, sizeof(answer), "%s", own.officialName.c_str());
    return answer;
}

extern "C" char* sockAddrToString_(const struct sockaddr_in* address) {
    static char text[INET_ADDRSTRLEN + 8];
    text[0] = '\0';
    if (!address) return text;
    std::snprintf(text, sizeof(text), "%s:%d", dottedAddress_(&address->sin_addr).c_str(), ntohs(address->sin_port));
    return text;
}

extern "C" char* cutAtFirstDot_(char* name) {
    char* dot = name ? std::strchr(name, '.') : nullptr;
    if (dot) *dot = '\0';
    return dot;
}
