// The host-entry cache: lookups by name and by address, their loaders, slot
// filling, installing entries and the DHCP refresh.
#include "ank/base/hosts/hostcache.h"

#include "common/net/crv_net.h"
#include "ank/base/hosts/hostent_file.h"
#include "ank/base/hosts/hostent_util.h"
#include "ank/base/ns/hostfile.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/ns/ns_internal.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const int kSlots = 6000;
const int kStaticTtl = 86400;
const int kDhcpRefreshPeriod = 86400;

struct HostCache {
    hostNSCacheEnt* slots = nullptr;
    int dynamicTtl = 86400;
    bool dhcp = false;
    time_t lastRefresh = 0;
};

HostCache g_cache;

bool hostcacheTraceOn() { return (logclass & LC_TRACE) != 0; }

bool resolverAllowed(int options) { return !(options & HOST_NO_RESOLVER) && !std::getenv("DISABLE_HNAME_SERVER"); }

// The dynamic-address check is the one the name service holds (none unless
// registered): flags, or -1 for no answer.
int dynamicFlags(const char* name, int ttl) { return nsDhcpCheck_(name, ttl); }

bool isFree(const hostNSCacheEnt& slot) { return slot.hostEnt.h_name == nullptr; }

bool slotNamesHost(const hostNSCacheEnt& slot, const char* name) {
    if (hostNamesMatch_(slot.hostEnt.h_name, name)) return true;
    for (char** alias = slot.hostEnt.h_aliases; alias && *alias; ++alias)
        if (hostNamesMatch_(*alias, name) || isInAlphaNumericRange(name, *alias)) return true;
    return false;
}

bool slotHoldsAddress(const hostNSCacheEnt& slot, const void* address) {
    return hostentHasAddress_(&slot.hostEnt, static_cast<const in_addr*>(address));
}

void emptySlot(hostNSCacheEnt* slot) {
    hostentFree_(&slot->hostEnt);
    slot->loadTime = slot->useTime = 0;
    slot->flags = 0;
}

// The slot takes a copy of the entry under its canonical name. The copy is
// made before the old contents go, so a failure leaves the slot as it was.
int fillSlot(hostNSCacheEnt* slot, const struct hostent* from) {
    char* canonical = unifyOfficialName(from->h_name);
    if (!canonical) {
        qserrno = 23;
        return -1;
    }
    uint32_t flags = slot->flags;
    if (isFree(*slot) || std::strcmp(slot->hostEnt.h_name, canonical) != 0) {
        int answer = dynamicFlags(canonical, -1);
        flags = answer == -1 ? 0 : static_cast<uint32_t>(answer);
    }
    struct hostent copy {};
    int rc = hostentCopy_(&copy, from, canonical, nullptr);
    std::free(canonical);
    if (rc < 0) {
        qserrno = 23;
        return -1;
    }
    hostentFree_(&slot->hostEnt);
    slot->hostEnt = copy;
    slot->loadTime = slot->useTime = std::time(nullptr);
    slot->flags = flags;
    return 0;
}

// An entry without addresses named name.
int fillEmpty(hostNSCacheEnt* slot, const char* name) {
    HostParts parts;
    parts.name = name;
    struct hostent empty {};
    if (hostentFill_(&empty, parts) < 0) {
        qserrno = 23;
        return -1;
    }
    int rc = fillSlot(slot, &empty);
    hostentFree_(&empty);
    return rc;
}

int loadHostEntByName(hostNSCacheEnt* slot, const char* name, int options) {
    const char* me = "loadHostEntByName";
    if (hostcacheTraceOn()) logMessage_(LOG_DEBUG3, "%s: Enter this routine, load hostent for host <%s>", me, name);
    struct hostent* found = my_gethostbyname(name);
    if (!found && resolverAllowed(options)) {
        if (hostcacheTraceOn()) logMessage_(LOG_DEBUG1, "%s: Calling getHostByNamer_(%s) ...", me, name);
        found = filteredGetHostByName(name);
    }
    if (!found) {
        qserrno = 46;
        return -1;
    }
    return fillSlot(slot, found);
}

// The system resolver's answer for an IPv4 address (preferred networks
// first), in process-wide storage.
struct hostent* resolveAddress(const void* address) {
    static struct hostent entry;
    static char buffer[16384];
    struct hostent* result = nullptr;
    int error = 0;
    if (gethostbyaddr_r(address, 4, AF_INET, &entry, buffer, sizeof(buffer), &result, &error) != 0 || !result)
        return nullptr;
    const char* masks = qrtParams[ANK_PREFERRED_IP_MASK_].paramValue;
    if (masks) crv_preferNetwork(result, masks);
    return result;
}

int loadHostEntByAddr(hostNSCacheEnt* slot, const void* address, int options) {
    const char* me = "loadHostEntByAddr";
    const std::string dotted = dottedAddress_(address);
    if (hostcacheTraceOn()) logMessage_(LOG_DEBUG, "%s: Enter this routine, load hostent for host <%s>", me, dotted.c_str());
    struct hostent* reverse = my_gethostbyaddr(address);
    if (!reverse && resolverAllowed(options)) {
        if (hostcacheTraceOn()) logMessage_(LOG_DEBUG1, "%s: Calling gethostbyaddr(%s) ...", me, dotted.c_str());
        reverse = resolveAddress(address);
    }
    char* canonical = reverse ? unifyOfficialName(reverse->h_name) : nullptr;
    if (!canonical) {
        qserrno = 46;
        return -1;
    }
    struct hostent* forward = my_gethostbyname(canonical);
    if (!forward && resolverAllowed(options)) {
        if (hostcacheTraceOn()) logMessage_(LOG_DEBUG1, "%s: Calling filteredGetHostbyname(%s) ...", me, canonical);
        forward = filteredGetHostByName(canonical);
    }
    std::free(canonical);
    if (!forward) {
        qserrno = 46;
        return -1;
    }
    const in_addr* queried = static_cast<const in_addr*>(address);
    if (hostentHasAddress_(forward, queried)) return fillSlot(slot, forward);
    // The address always belongs to the entry it maps to.
    struct hostent extended {};
    if (hostentCopy_(&extended, forward, nullptr, queried) < 0) {
        qserrno = 23;
        return -1;
    }
    int rc = fillSlot(slot, &extended);
    hostentFree_(&extended);
    return rc;
}

const char* firstAddressText(const hostNSCacheEnt* slot, std::string& keep) {
    if (!slot->hostEnt.h_addr_list || !slot->hostEnt.h_addr_list[0]) return nullptr;
    keep = dottedAddress_(slot->hostEnt.h_addr_list[0]);
    return keep.c_str();
}

void logExit(int level, const char* me, const hostNSCacheEnt* slot) {
    if (!hostcacheTraceOn()) return;
    if (!slot) {
        logMessage_(level, "%s: Exit this routine, hostNSCacheEntP = NULL", me);
        return;
    }
    std::string keep;
    const char* address = firstAddressText(slot, keep);
    if (address)
        logMessage_(level, "%s: Exit this routine, official = %s, addr = %s", me, slot->hostEnt.h_name, address);
    else
        logMessage_(level, "%s: Exit this routine, official = %s, addr = NULL", me, slot->hostEnt.h_name);
}

// One pass over the slots: the one that matches, else where a new entry
// may go (the first free slot, else the least recently used one).
struct SlotScan {
    int found = -1;
    int firstFree = -1;
    int leastRecent = -1;
};

template <class Matches>
SlotScan scanSlots(Matches matches) {
    SlotScan scan;
    for (int i = 0; i < kSlots && scan.found < 0; ++i) {
        const hostNSCacheEnt& slot = g_cache.slots[i];
        if (isFree(slot)) {
            if (scan.firstFree < 0) scan.firstFree = i;
            continue;
        }
        if (scan.leastRecent < 0 || slot.useTime < g_cache.slots[scan.leastRecent].useTime) scan.leastRecent = i;
        if (matches(slot)) scan.found = i;
    }
    return scan;
}

// The slot for a new entry: the first free one, else the one handed out
// longest ago (emptied), else slot 0.
hostNSCacheEnt* slotForNew(int firstFree, int leastRecent) {
    if (firstFree >= 0) return &g_cache.slots[firstFree];
    hostNSCacheEnt* slot = &g_cache.slots[leastRecent >= 0 ? leastRecent : 0];
    emptySlot(slot);
    return slot;
}

bool needsReload(const hostNSCacheEnt& slot, int options, time_t now) {
    if (options & HOST_RELOAD) return true;
    const int ttl = (slot.flags & 0x9) ? kStaticTtl : g_cache.dynamicTtl;
    return now - slot.loadTime > ttl && (!g_cache.dhcp || (options & HOST_DHCP_REFRESH));
}

}  // namespace

extern "C" int initHostNSCache(void) {
    if (g_cache.slots) return 0;
    if (initenv_(nullptr, nullptr) < 0) return -1;
    g_cache.slots = static_cast<hostNSCacheEnt*>(std::calloc(kSlots, sizeof(hostNSCacheEnt)));
    if (!g_cache.slots) {
        qserrno = 23;
        return -1;
    }
    g_cache.dhcp = qrtParams[QRT_DHCP_ENV_].paramValue != nullptr;
    g_cache.dynamicTtl = g_cache.dhcp ? 0 : 86400;
    return 0;
}

extern "C" int isDhcpEnv_(void) {
    initHostNSCache();
    return g_cache.dhcp ? 1 : 0;
}

extern "C" int getDhcpHookWord_(void) { return 0; }

extern "C" struct hostNSCacheEnt* getHostNSEntByName(const char* name, int options) {
    const char* me = "getHostNSEntByName";
    if (hostcacheTraceOn())
        logMessage_(LOG_DEBUG3, "%s: Enter this routine, hostName = %s, options = %d", me, name ? name : "NULL",
                    options);
    if (!name) {
        qserrno = 3;
        logMessage_(LOG_ERR, "%s Exiting: hostName == NULL, %M", me);
        return nullptr;
    }
    if (initHostNSCache() < 0) {
        logMessage_(LOG_ERR, "%s: %s() failed. %M.", me, "initHostNSCache");
        return nullptr;
    }
    const SlotScan scan = scanSlots([name](const hostNSCacheEnt& slot) { return slotNamesHost(slot, name); });
    const int found = scan.found, firstFree = scan.firstFree, leastRecent = scan.leastRecent;
    const time_t now = std::time(nullptr);
    hostNSCacheEnt* result = nullptr;
    if (found >= 0) {
        result = &g_cache.slots[found];
        // A failed reload keeps the old entry, which is still handed out.
        if ((options & HOST_CLAIM_ONLY) || !needsReload(*result, options, now) ||
            loadHostEntByName(result, name, options) == 0)
            result->useTime = now;
    } else {
        hostNSCacheEnt* slot = slotForNew(firstFree, leastRecent);
        int rc = (options & HOST_CLAIM_ONLY) ? fillEmpty(slot, name) : loadHostEntByName(slot, name, options);
        if (rc == 0) {
            result = slot;
        } else if (qserrno == 46 && g_cache.dhcp) {
            char* canonical = unifyOfficialName(name);
            int flags = canonical ? dynamicFlags(canonical, 86400) : -1;
            // A DHCP client known to the check but without an address yet.
            if (flags != -1 && (flags & 0x2) && !(flags & 0x8) && fillEmpty(slot, canonical) == 0) {
                slot->flags = static_cast<uint32_t>(flags);
                result = slot;
            }
            std::free(canonical);
        }
    }
    logExit(LOG_DEBUG3, me, result);
    return result;
}

extern "C" struct hostNSCacheEnt* getHostNSEntByAddr(const void* address, int options) {
    const char* me = "getHostNSEntByAddr";
    if (hostcacheTraceOn())
        logMessage_(LOG_DEBUG2, "%s: Enter this routine, hostAddr = %s, options = %d", me,
                    address ? dottedAddress_(address).c_str() : "NULL", options);
    if (!address) {
        qserrno = 3;
        logMessage_(LOG_ERR, "Exiting %s: hostAddr == NULL, %M", me);
        return nullptr;
    }
    if (initHostNSCache() < 0) {
        logMessage_(LOG_ERR, "%s: %s() failed. %M.", me, "initHostNSCache");
        return nullptr;
    }
    const SlotScan scan = scanSlots([address](const hostNSCacheEnt& slot) { return slotHoldsAddress(slot, address); });
    const int found = scan.found, firstFree = scan.firstFree, leastRecent = scan.leastRecent;
    const time_t now = std::time(nullptr);
    hostNSCacheEnt* result = nullptr;
    if (found >= 0) {
        result = &g_cache.slots[found];
        if ((options & HOST_CLAIM_ONLY) || !needsReload(*result, options, now)) {
            result->useTime = now;
        } else if (loadHostEntByAddr(result, address, options) == 0) {
            result->useTime = now;
        } else {
            logMessage_(LOG_WARNING, "%s: failed to update expired cache for host <%s>.  Keeping old cache entry.", me,
                        result->hostEnt.h_name);
        }
    } else {
        hostNSCacheEnt* slot = slotForNew(firstFree, leastRecent);
        int rc;
        if (options & HOST_CLAIM_ONLY) {
            // A claimed slot holds the address under its dotted text.
            HostParts parts;
            parts.name = dottedAddress_(address);
            parts.addresses.push_back(*static_cast<const in_addr*>(address));
            struct hostent bare {};
            rc = hostentFill_(&bare, parts) == 0 ? fillSlot(slot, &bare) : -1;
            hostentFree_(&bare);
        } else {
            rc = loadHostEntByAddr(slot, address, options);
        }
        if (rc == 0) result = slot;
    }
    logExit(LOG_DEBUG2, me, result);
    return result;
}

extern "C" struct hostNSCacheEnt* setHostEntry_(const struct hostent* entry) {
    const char* me = "setHostEntry_";
    if (!entry || !entry->h_name) {
        qserrno = 3;
        return nullptr;
    }
    hostNSCacheEnt* slot = getHostNSEntByName(entry->h_name, HOST_CLAIM_ONLY);
    if (!slot) {
        if (hostcacheTraceOn())
            logMessage_(LOG_DEBUG, "%s: getHostNSEntByName() failed for host: <%s>, %M", me, entry->h_name);
        return nullptr;
    }
    char* canonical = unifyOfficialName(entry->h_name);
    if (!canonical) {
        qserrno = 23;
        return nullptr;
    }
    const uint32_t flags = std::strcmp(slot->hostEnt.h_name, canonical) == 0 ? slot->flags : 0;
    struct hostent copy {};
    int rc;
    if (entry->h_addr_list && entry->h_addr_list[0]) {
        rc = hostentCopy_(&copy, entry, canonical, nullptr);
    } else {
        HostParts parts;
        parts.name = canonical;
        rc = hostentFill_(&copy, parts);
    }
    std::free(canonical);
    if (rc < 0) {
        qserrno = 23;
        return nullptr;
    }
    hostentFree_(&slot->hostEnt);
    slot->hostEnt = copy;
    slot->loadTime = slot->useTime = std::time(nullptr);
    slot->flags = flags;
    return slot;
}

extern "C" void dhcpRefresh_(void) {
    if (initHostNSCache() < 0 || !g_cache.dhcp) return;
    const time_t now = std::time(nullptr);
    if (g_cache.lastRefresh && now - g_cache.lastRefresh < kDhcpRefreshPeriod) return;
    if (dynamicFlags(nullptr, -1) == -1) return;
    for (int i = 0; i < kSlots; ++i) {
        hostNSCacheEnt& slot = g_cache.slots[i];
        if (isFree(slot)) continue;
        int answer = dynamicFlags(slot.hostEnt.h_name, -1);
        slot.flags = answer == -1 ? 0 : static_cast<uint32_t>(answer);
    }
    g_cache.lastRefresh = now;
}
