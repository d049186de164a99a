// Forward and reverse lookups through the name and address caches.
#include "common/net/crv_net.h"
#include "ank/base/ns/hostfile.h"
#include "ank/base/ns/ns_internal.h"
#include "ank/base/log/qrt_log.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies at most size - 1 characters and terminates.
void copyName(char* buffer, const char* name, int size) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
}

// In seconds. A placeholder's added of 0 gives the whole time since 1970, far above the default
// lifetime of 86400, so it counts as expired.
int ageOf(time_t added) { return static_cast<int>(std::time(nullptr) - added); }

// In a DHCP environment a record without flag bit 0 or 3 is trusted for 0 s.
bool trusted(int dhcpFlags) { return !nsState().dhcpEnv || (dhcpFlags & 0x1) || (dhcpFlags & 0x8); }

}  // namespace

std::string nsAddressKey_(const sockaddr* address) {
    if (!address) return std::string();
    // The longest key has 7 + 4 * 10 + 3 = 50 characters: the label, four numbers of up to ten
    // digits and three spaces.
    char key[96];
    uint32_t w[4];
    if (address->sa_family == AF_INET) {
        std::memcpy(&w[0], &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
        std::snprintf(key, sizeof(key), "_ADDR_=%u", w[0]);
        return key;
    }
    if (address->sa_family != AF_INET6) return std::string();
    const unsigned char* bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
    // Only the last four bytes count for a mapped address, so it shares its cache entry with the
    // plain IPv4 address. The bytes 1, 2, 3, 4 give 67305985 in both forms on a little-endian
    // machine.
    if (crv_isV4Mapped(address)) {
        std::memcpy(&w[0], bytes + 12, 4);
        std::snprintf(key, sizeof(key), "_ADDR_=%u", w[0]);
        return key;
    }
    std::memcpy(w, bytes, 16);
    std::snprintf(key, sizeof(key), "_ADDR_=%u %u %u %u", w[0], w[1], w[2], w[3]);
    return key;
}

namespace {

// An answer as callers get it: addresses in the preferred order, the
// official name in its unified form.
void sortAndUnifyName(addrinfo** list) {
    // Sorting may put another node at the head, so the name is read through *list only afterwards.
    nsSortList_(list);
    if (!*list || !(*list)->ai_canonname) return;
    char* unified = unifyOfficialName((*list)->ai_canonname);
    if (unified) {
        std::free((*list)->ai_canonname);
        (*list)->ai_canonname = unified;
    }
}

// An answer of -1 is stored as flags 0 and lastCheck 0. In a DHCP environment such a record is not
// trusted, and ns_updateCache sees it as never checked.
void setFlagsFromCheck(const char* name, int& flags, time_t& lastCheck, time_t now) {
    int answer = nsDhcpCheck_(name, nsState().positiveTtl);
    flags = answer == -1 ? 0 : answer;
    lastCheck = answer == -1 ? 0 : now;
}

// Stores a copy of the list, so the caller keeps its own; a null list is stored as a negative
// answer. With a null entry the function finds or creates the entry itself, otherwise entryIsNew
// must tell whether the caller has just created it. An answer whose lifetime is below one second
// is not stored.
void putAiInNameCache(const char* name, const addrinfo* list, hEnt* entry, int entryIsNew) {
    const char* me = "putAiInNameCache";
    NsState& ns = nsState();
    if (!name || (list && ns.positiveTtl < 1) || (!list && ns.negativeTtl < 1) || !ns.cachesMade) return;
    if (!entry) {
        entry = h_addEnt_(&ns.nameCache, nsNameKey_(name).c_str(), &entryIsNew);
        if (!entry) {
            nsLog_(LOG_ERR, "%s: h_addEnt_() failed", me);
            return;
        }
    }
    int error = 0;
    addrinfo* copy = dupAddrinfo(list, &error);
    if (error) {
        // Removes an entry made for this answer, so that a failed copy leaves no empty entry in
        // the table.
        if (entryIsNew && !entry->hData) h_removeEnt_(&ns.nameCache, entry);
        nsLog_(LOG_ERR, "%s: dupAddrinfo() failed", me);
        return;
    }
    if (!entry->hData) {
        entry->hData = std::calloc(1, sizeof(nameRecordArray));
        if (!entry->hData) {
            ns_freeAddrList_(copy);
            h_removeEnt_(&ns.nameCache, entry);
            nsLog_(LOG_ERR, "%s: %s() failed, %s.", me, "calloc", std::strerror(errno));
            return;
        }
    }
    nameRecordArray* records = static_cast<nameRecordArray*>(entry->hData);
    nameRecord* record = nullptr;
    // The key ends at the first dot, so web.a and web.b share an entry and are told apart only by
    // comparing full names. The short name web takes the first record that matches, whichever
    // domain it has.
    for (int i = 0; i < records->count && !record; ++i) {
        if (!records->array[i]) {
            if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: hname = <%s>, data->array[%d] is NULL", me, name, i);
            continue;
        }
        if (hostNamesMatch_(records->array[i]->name, name)) record = records->array[i];
    }
    if (!record) {
        record = nsAppendRecord_(records, name);
        if (!record) {
            ns_freeAddrList_(copy);
            nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "calloc", std::strerror(ENOMEM));
            return;
        }
        if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: host %s is added to namecache", me, name);
    }
    // The old answer is freed only now that the copy exists, so a failure above leaves the record
    // as it was.
    ns_freeAddrList_(record->addresses);
    record->addresses = copy;
    // Kept with the answer so that a later cache hit reports the same code as the query did.
    record->error = ns.lastError;
    record->added = std::time(nullptr);
    record->fromHostFile = 0;
    setFlagsFromCheck(name, record->dhcpFlags, record->lastCheck, record->added);
    // For a failed lookup with flag 0x2 set and 0x8 clear, the record holds a node with only a
    // name. Its added of 0 keeps getAi from serving it, while ns_updateCache still visits it
    // because a canonical name is present.
    if (!record->addresses && (record->dhcpFlags & 0x2) && !(record->dhcpFlags & 0x8)) {
        record->addresses = makeAiStructWithoutAddr(name);
        record->added = 0;
    }
    if (nsTrace_()) {
        char title[NS_NAME_MAX + 64];
        std::snprintf(title, sizeof(title), "Address added to namecache for host %s:", name);
        dumpAddrinfo(record->addresses, me, LOG_DEBUG, title);
    }
}

// Records the reverse of a forward lookup; a null or empty name is stored as a negative answer.
// The DHCP flags are not touched, so they are 0 in a new record, and in a DHCP environment getNi
// uses such a name only as a fallback.
void putNameInAddrCache(const sockaddr* address, const char* name) {
    const char* me = "putNameInAddrCache";
    NsState& ns = nsState();
    std::string key = nsAddressKey_(address);
    if (key.empty() || !ns.cachesMade) return;
    bool named = name && *name;
    if ((named && ns.positiveTtl < 1) || (!named && ns.negativeTtl < 1)) return;
    int isNew = 0;
    hEnt* entry = h_addEnt_(&ns.addrCache, key.c_str(), &isNew);
    if (!entry) {
        nsLog_(LOG_ERR, "%s: h_addEnt_() failed", me);
        return;
    }
    if (!entry->hData) {
        entry->hData = std::calloc(1, sizeof(addrRecord));
        if (!entry->hData) {
            h_removeEnt_(&ns.addrCache, entry);
            nsLog_(LOG_ERR, "%s: calloc failed", me);
            return;
        }
    }
    addrRecord* record = static_cast<addrRecord*>(entry->hData);
    record->name[0] = '\0';
    if (named) {
        std::strncpy(record->name, name, NS_ADDR_NAME_MAX);
        record->name[NS_ADDR_NAME_MAX] = '\0';
    }
    record->error = ns.lastError;
    record->added = std::time(nullptr);
}

// Takes a name already in unified form and returns a list the caller owns. Cached records come
// first, then the hosts file if cacheDisable is set, then the system resolver. The entry is
// created before the search so that the answer can be stored in it directly, which means that each
// path storing nothing has to remove an entry that is new and still empty.
addrinfo* getAi(const char* name, int options) {
    const char* me = "getAi";
    NsState& ns = nsState();
    bool refresh = (options & NS_REFRESH) != 0;
    hEnt* entry = nullptr;
    int isNew = 0;
    if (ns.cachesMade) {
        entry = h_addEnt_(&ns.nameCache, nsNameKey_(name).c_str(), &isNew);
        if (!entry) nsLog_(LOG_ERR, "%s: h_addEnt_() failed", me);
    }
    nameRecordArray* records = entry && !isNew ? static_cast<nameRecordArray*>(entry->hData) : nullptr;
    for (int i = 0; records && i < records->count; ++i) {
        nameRecord* record = records->array[i];
        if (!record || !hostNamesMatch_(record->name, name)) continue;
        bool trust = trusted(record->dhcpFlags);
        int positive = trust ? ns.positiveTtl : 0;
        int negative = trust ? ns.negativeTtl : 0;
        if (record->addresses) {
            // Hosts-file records are served whatever their age and even on a refresh. Others need
            // an age below the lifetime: with 86400, an answer is served at 86399 seconds and
            // queried again at 86400. Without trust the lifetime is 0, which no age from 0 up is
            // below.
            if (record->fromHostFile || (ageOf(record->added) < positive && !refresh)) {
                ns.lastError = record->error;
                int error = 0;
                addrinfo* copy = dupAddrinfo(record->addresses, &error);
                if (copy) return copy;
                // A failed copy is not final: the search goes on and may end at the resolver.
                nsLog_(LOG_ERR, "%s: dupAddrinfo() failed", me);
            }
        } else if (ageOf(record->added) < negative && !refresh) {
            ns.lastError = record->error;
            return nullptr;
        }
    }
    if (ns.cacheDisable) {
        addrinfo* fromFile = getAiFromQrtHostFileByName(name);
        if (fromFile) {
            // The file's answer is not cached here, so the next lookup reads the file again.
            if (entry && isNew && !entry->hData) h_removeEnt_(&ns.nameCache, entry);
            sortAndUnifyName(&fromFile);
            return fromFile;
        }
    }
    addrinfo* result = _getAddrinfoByName_(name);
    if (!result && (ns.debugMask & LC_COMM))
        nsLog_(LOG_DEBUG, "%s: failed to get address for host %s, %s", me, name, gai_strerror(ns.lastError));
    // With a lifetime of 0 or no entry the answer goes to the caller without being stored.
    if ((result && ns.positiveTtl <= 0) || (!result && ns.negativeTtl <= 0) || !entry) {
        if (entry && isNew && !entry->hData) h_removeEnt_(&ns.nameCache, entry);
        return result;
    }
    putAiInNameCache(name, result, entry, isNew);
    // Only the first address gets a reverse record, and it holds the name that was asked for, not
    // the canonical one. ns_getHostNameBySockaddrEx_ makes up for this by looking the name up
    // again.
    if (result && result->ai_addr) putNameInAddrCache(result->ai_addr, name);
    return result;
}

// The host's name for the address, into buffer (at least 1026 bytes): 0,
// or -1 with an empty name.
int getNi(const sockaddr* address, char* buffer, int size, int options) {
    const char* me = "getNi";
    NsState& ns = nsState();
    bool refresh = (options & NS_REFRESH) != 0;
    std::string key = nsAddressKey_(address);
    if (key.empty()) return -1;
    hEnt* entry = nullptr;
    if (ns.cachesMade) {
        int isNew = 0;
        entry = h_addEnt_(&ns.addrCache, key.c_str(), &isNew);
        if (!entry) nsLog_(LOG_ERR, "%s: h_addEnt_() failed", me);
    }
    bool fallback = false;
    // Stays null for a new entry, whose record is created near the end once there is an answer to
    // store.
    addrRecord* record = entry ? static_cast<addrRecord*>(entry->hData) : nullptr;
    if (record && !refresh) {
        bool trust = trusted(record->dhcpFlags);
        // An untrusted name is not returned yet, but it is remembered as a fallback in case the
        // hosts file and the resolver both fail.
        if (!trust && record->name[0]) {
            copyName(buffer, record->name, size);
            fallback = true;
        }
        int positive = trust ? ns.positiveTtl : 0;
        int negative = trust ? ns.negativeTtl : 0;
        if (record->name[0] && ageOf(record->added) < positive) {
            ns.lastError = record->error;
            copyName(buffer, record->name, size);
            return 0;
        }
        if (!record->name[0] && ageOf(record->added) < negative) {
            ns.lastError = record->error;
            return -1;
        }
    }
    int result = -1;
    bool fromFile = getNiFromQrtHostFileBySockaddr(address, buffer, size) == 0;
    if (fromFile) {
        result = 0;
    } else {
        socklen_t length = static_cast<socklen_t>(crv_sockaddrLength(address));
        // NI_NAMEREQD turns a missing name into an error; without it getnameinfo would return the
        // numeric address as text, and that would be cached as a host name.
        int rc = nb_getnameinfo(address, length, buffer, static_cast<size_t>(size), nullptr, 0, NI_NAMEREQD);
        if (rc != 0 && crv_isV4Mapped(address)) {
            const sockaddr* v4 = crv_mappedToV4(address);
            rc = nb_getnameinfo(v4, sizeof(sockaddr_in), buffer, static_cast<size_t>(size), nullptr, 0, NI_NAMEREQD);
        }
        if (rc == 0) {
            result = 0;
        } else {
            ns.lastError = rc;
            if (fallback) {
                if (ns.debugMask & LC_COMM) {
                    char text[INET6_ADDRSTRLEN];
                    const char* shown = crv_sockaddrToString(address, text, sizeof(text));
                    nsLog_(LOG_DEBUG,
                           "%s: getnameinfo() failed for address <%s>, using cached entry for DHCP enviroment", me,
                           shown ? shown : "unknown");
                }
                // Copied again because the lookups in between were given the same buffer. The
                // record itself is left unchanged.
                copyName(buffer, record->name, size);
                return 0;
            }
        }
    }
    if (result == 0) {
        char* unified = unifyOfficialName(buffer);
        if (unified) {
            copyName(buffer, unified, size);
            std::free(unified);
        }
        // With cacheDisable set, a name from the hosts file is not stored, whereas one from the
        // resolver still is.
        if (fromFile && ns.cacheDisable) return 0;
    } else {
        // The empty name is what marks the record stored below as a negative answer.
        buffer[0] = '\0';
    }
    if ((result == 0 && ns.positiveTtl < 1) || (result != 0 && ns.negativeTtl < 1) || !entry) return result;
    if (!record) {
        record = static_cast<addrRecord*>(std::calloc(1, sizeof(addrRecord)));
        if (!record) {
            h_removeEnt_(&ns.addrCache, entry);
            nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "calloc", std::strerror(errno));
            return result;
        }
        entry->hData = record;
    }
    std::strncpy(record->name, buffer, NS_ADDR_NAME_MAX);
    record->name[NS_ADDR_NAME_MAX] = '\0';
    record->error = ns.lastError;
    record->added = std::time(nullptr);
    setFlagsFromCheck(buffer, record->dhcpFlags, record->lastCheck, record->added);
    return result;
}

bool familyKnown(const sockaddr* address) {
    return address && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
}

}  // namespace

extern "C" struct addrinfo* _getAddrinfoByName_(const char* name) {
    NsState& ns = nsState();
    addrinfo* system = nullptr;
    // Port -1 asks for no service. AI_CANONNAME supplies the official name on the first node, and
    // SOCK_STREAM keeps getaddrinfo from listing an address once per socket type.
    int rc = ns_getaddrinfo_(name, -1, AI_CANONNAME, AF_UNSPEC, SOCK_STREAM, &system);
    if (rc != 0) {
        ns.lastError = rc;
        return nullptr;
    }
    int error = 0;
    // The system's list must go back through freeaddrinfo, while callers release theirs with
    // ns_freeAddrList_, hence the copy.
    addrinfo* list = dupAddrinfo(system, &error);
    freeaddrinfo(system);
    if (!list) return nullptr;
    sortAndUnifyName(&list);
    return list;
}

extern "C" struct addrinfo* ns_getAddrinfoByNameEx_(const char* name, int options) {
    NsState& ns = nsState();
    ns.lastError = 0;
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: entering...for %s", "ns_getAddrinfoByNameEx_", name ? name : "NULL");
    if (!name || !*name) return nullptr;
    if (!ns.cachesMade) initializeHostCache();
    // Unifying before the cache is consulted lets spellings that differ in case or in a stripped
    // domain suffix share one record.
    char* unified = unifyOfficialName(name);
    if (!unified) return nullptr;
    addrinfo* result = getAi(unified, options);
    std::free(unified);
    if (nsTrace_()) {
        char title[NS_NAME_MAX + 64];
        std::snprintf(title, sizeof(title), "Address returned for host %s", name);
        dumpAddrinfo(result, "ns_getAddrinfoByNameEx_", LOG_DEBUG2, title);
    }
    return result;
}

extern "C" struct addrinfo* ns_getAddrinfoByName_(const char* name) { return ns_getAddrinfoByNameEx_(name, 0); }

extern "C" struct addrinfo* ns_refreshEntryByName_(const char* name) {
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: entering...for host %s", "ns_refreshEntryByName_", name ? name : "NULL");
    return ns_getAddrinfoByNameEx_(name, NS_REFRESH);
}

extern "C" struct addrinfo* ns_setHostEntry_(const struct addrinfo* list) {
    NsState& ns = nsState();
    ns.lastError = 0;
    if (!list || !list->ai_canonname) return nullptr;
    if (!ns.cachesMade) initializeHostCache();
    char* unified = unifyOfficialName(list->ai_canonname);
    if (!unified) return nullptr;
    // Stored first and then read back through getAi, so the caller receives a separate copy. If
    // the positive lifetime is below one second nothing is stored, and getAi answers from its
    // other sources.
    putAiInNameCache(unified, list, nullptr, 0);
    addrinfo* result = getAi(unified, 0);
    std::free(unified);
    return result;
}

// Works in two steps: getNi turns the address into some name, and a forward lookup turns that into
// the canonical one, so a name that does not resolve forward gives null. Both steps receive the
// options, so a refresh applies to each. A loopback address skips them and gives the local host's
// name.
extern "C" char* ns_getHostNameBySockaddrEx_(const struct sockaddr* address, char* buffer, int size, int options) {
    NsState& ns = nsState();
    ns.lastError = 0;
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: entering...", "ns_getHostNameBySockaddrEx_");
    if (!familyKnown(address) || !buffer || size < 1) return nullptr;
    if (!ns.cachesMade) initializeHostCache();
    if (crv_sockaddrIsSpecial(address, CRV_SPECIAL_LOOPBACK) == 1) {
        const char* mine = qs_getmyhostname2();
        if (!mine) return nullptr;
        copyName(buffer, mine, size);
        return buffer;
    }
    // Has the full size getNi requires, so a small caller buffer shortens only the final result,
    // not the name being looked up.
    char name[NS_ADDR_NAME_MAX + 1];
    if (getNi(address, name, sizeof(name), options) != 0) return nullptr;
    addrinfo* list = ns_getAddrinfoByNameEx_(name, options);
    if (!list || !list->ai_canonname) {
        ns_freeAddrList_(list);
        return nullptr;
    }
    copyName(buffer, list->ai_canonname, size);
    ns_freeAddrList_(list);
    return buffer;
}

extern "C" char* ns_getHostNameBySockaddr_(const struct sockaddr* address, char* buffer, int size) {
    return ns_getHostNameBySockaddrEx_(address, buffer, size, 0);
}

// Looks the canonical name up once more to get the list, so a refresh queries again here as well.
// For a loopback address the result is the list of the local host's name.
extern "C" struct addrinfo* ns_getAddrinfoBySockaddrEx_(const struct sockaddr* address, int options) {
    if (!familyKnown(address)) return nullptr;
    char name[NS_ADDR_NAME_MAX + 1];
    if (!ns_getHostNameBySockaddrEx_(address, name, sizeof(name), options)) return nullptr;
    return ns_getAddrinfoByNameEx_(name, options);
}

extern "C" struct addrinfo* ns_getAddrinfoBySockaddr_(const struct sockaddr* address) {
    return ns_getAddrinfoBySockaddrEx_(address, 0);
}

extern "C" struct addrinfo* ns_refreshEntryBySockaddr_(const struct sockaddr* address) {
    return ns_getAddrinfoBySockaddrEx_(address, NS_REFRESH);
}

extern "C" char* ns_getHostNameByName_(const char* name, char* buffer, int size) {
    if (!name || !*name || !buffer || size < 1) return nullptr;
    addrinfo* list = ns_getAddrinfoByNameEx_(name, 0);
    if (!list || !list->ai_canonname) {
        ns_freeAddrList_(list);
        return nullptr;
    }
    copyName(buffer, list->ai_canonname, size);
    ns_freeAddrList_(list);
    return buffer;
}

// A cached negative answer counts as unknown, so a host that has just appeared may give 0 until
// the negative lifetime ends.
extern "C" int ns_isHostKnown_(const char* name) {
    addrinfo* list = ns_getAddrinfoByNameEx_(name, 0);
    ns_freeAddrList_(list);
    return list ? 1 : 0;
}

extern "C" char* qs_getmyhostname2(void) {
    // Two buffers keep a virtual name from overwriting the real one. The enabled setting wins over
    // VIRTUAL_HOSTNAME, and either wins over the remembered name, so switching them off brings the
    // real name back.
    static char remembered[NS_ADDR_NAME_MAX + 1];
    static char answer[NS_ADDR_NAME_MAX + 1];
    NsState& ns = nsState();
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: entering...", "qs_getmyhostname2");
    const char* chosen = nullptr;
    const char* virtualName = std::getenv("VIRTUAL_HOSTNAME");
    if (ns.virtualEnabled)
        chosen = ns.virtualName.c_str();
    else if (virtualName)
        chosen = virtualName;
    if (chosen) {
        // The last byte is never written and static storage starts as zeros, so the text stays
        // terminated.
        std::strncpy(answer, chosen, sizeof(answer) - 1);
        return answer;
    }
    if (remembered[0]) return remembered;
    char host[256] = "";
    // Only a success is remembered; after a failure the buffer is emptied and the next call tries
    // again.
    if (gethostname(host, sizeof(host) - 1) != 0 || !ns_getHostNameByName_(host, remembered, sizeof(remembered))) {
        remembered[0] = '\0';
        return nullptr;
    }
    return remembered;
}

extern "C" struct addrinfo* ns_gethostbyport_(const struct sockaddr* address, const struct servent* service,
                                              int defaultPort) {
    addrinfo* list = ns_getAddrinfoBySockaddr_(address);
    if (!list || !list->ai_canonname) return list;
    std::string host(list->ai_canonname);
    // Drops a port suffix the name may already have; without a colon find gives npos and the whole
    // name stays.
    host = host.substr(0, host.find(':'));
    // Ports are compared in network byte order and converted only for the text. On a little-endian
    // machine an s_port of 36895 is written as :8080.
    int port = service ? service->s_port : crv_sockaddrGetPort(address);
    if (port != defaultPort) host += ":" + std::to_string(ntohs(static_cast<uint16_t>(port)));
    char* renamed = strdup(host.c_str());
    if (!renamed) {
        ns_freeAddrList_(list);
        return nullptr;
    }
    std::free(list->ai_canonname);
    list->ai_canonname = renamed;
    return list;
}

// Renews the DHCP flags of name-cache records without resolving anything or touching the address
// cache.
extern "C" void ns_updateCache(void) {
    NsState& ns = nsState();
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: entering...", "ns_updateCache");
    // The call with a null name is a probe; -1, which is also the answer without a registered
    // check, ends the update before the walk.
    if (!ns.dhcpEnv || !ns.cachesMade || h_isEmpty_(&ns.nameCache) || nsDhcpCheck_(nullptr, 86400) == -1) return;
    time_t now = std::time(nullptr);
    sTab cursor;
    for (hEnt* e = h_iterFirst_(&ns.nameCache, &cursor); e; e = h_iterNext_(&cursor)) {
        nameRecordArray* records = static_cast<nameRecordArray*>(e->hData);
        for (int i = 0; records && i < records->count; ++i) {
            nameRecord* r = records->array[i];
            // Negative answers have no list and are skipped.
            if (!r || !r->addresses || !r->addresses->ai_canonname) continue;
            // Skips records checked within the positive lifetime. A lastCheck of 0 lies so far
            // back that the record is due at once under the default lifetime.
            if (now - r->lastCheck < ns.positiveTtl) continue;
            r->dhcpFlags = nsDhcpCheck_(r->addresses->ai_canonname, ns.positiveTtl);
            r->lastCheck = now;
        }
    }
}
