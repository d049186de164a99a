// The readers of the cluster's hosts file.
#include "ank/base/ns/hostfile.h"

#include "common/net/crv_net.h"
#include "ank/base/ns/ns_internal.h"
#include "ank/base/log/qrt_log.h"

#include <netinet/in.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kLineSize = 1024;

// The tokens of one line (comment and newline removed).
std::vector<std::string> lineTokens(char* line) {
    line[std::strcspn(line, "#\n")] = '\0';
    std::vector<std::string> tokens;
    char* save = nullptr;
    for (char* t = strtok_r(line, " \t", &save); t; t = strtok_r(nullptr, " \t", &save)) tokens.emplace_back(t);
    return tokens;
}

// The first name of a name token (a plain name is itself), or empty.
std::string firstName(const std::string& token) {
    std::vector<char> buffer(token.size() + 2, '\0');
    if (!nextAlphaNumericRange(buffer.data(), token.c_str())) return std::string();
    return buffer.data();
}

// A one-entry list holding the address; null when it does not parse.
addrinfo* addressEntry(const char* text) {
    sockaddr_in6 storage{};
    sockaddr* address = reinterpret_cast<sockaddr*>(&storage);
    if (crv_stringToSockaddr(address, text) < 0) return nullptr;
    addrinfo* entry = static_cast<addrinfo*>(std::calloc(1, sizeof(addrinfo)));
    int length = crv_sockaddrLength(address);
    void* copy = entry ? std::calloc(1, static_cast<size_t>(length)) : nullptr;
    if (!copy) {
        std::free(entry);
        errno = ENOMEM;
        return nullptr;
    }
    std::memcpy(copy, address, static_cast<size_t>(length));
    entry->ai_family = address->sa_family;
    entry->ai_addrlen = static_cast<socklen_t>(length);
    entry->ai_addr = static_cast<sockaddr*>(copy);
    return entry;
}

bool lineNames(const std::vector<std::string>& tokens, const char* name) {
    for (size_t i = 1; i < tokens.size(); ++i)
        if (hostNamesMatch_(tokens[i].c_str(), name) || isInAlphaNumericRange(name, tokens[i].c_str())) return true;
    return false;
}

bool holdsAddress(const nameRecord* record, const sockaddr* address) {
    for (const addrinfo* a = record->addresses; a; a = a->ai_next)
        if (a->ai_addr && crv_sockaddrCompare(a->ai_addr, address) == 0) return true;
    return false;
}

}  // namespace

extern "C" struct addrinfo* getAiFromQrtHostFileByName(const char* name) {
    const char* me = "getAiFromQrtHostFileByName";
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: entering... for <%s>", me, name ? name : "NULL");
    std::string path = nsHostsPath_();
    if (!name || !*name || path.empty()) return nullptr;
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) {
        if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return nullptr;
    }
    addrinfo* head = nullptr;
    addrinfo** tail = &head;
    char line[kLineSize];
    while (std::fgets(line, sizeof(line), file)) {
        std::vector<std::string> tokens = lineTokens(line);
        if (tokens.size() < 2 || !lineNames(tokens, name)) continue;
        addrinfo* entry = addressEntry(tokens[0].c_str());
        if (!entry) {
            if (errno == ENOMEM)
                nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "calloc", std::strerror(errno));
            else if (nsTrace_())
                nsLog_(LOG_ERR, "%s: sockaddr_pton() failed for <%s>", me, tokens[0].c_str());
            continue;
        }
        std::string official = firstName(tokens[1]);
        if (official.empty()) {
            nsLog_(LOG_ERR, "%s: nextAlphaNumericRange() failed", me);
            ns_freeAddrList_(entry);
            continue;
        }
        entry->ai_canonname = strdup(official.c_str());
        if (!entry->ai_canonname) {
            nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "strdup", std::strerror(errno));
            ns_freeAddrList_(entry);
            continue;
        }
        *tail = entry;
        tail = &entry->ai_next;
    }
    std::fclose(file);
    // The first entry whose canonical name is the asked name goes first.
    for (addrinfo** p = &head; *p; p = &(*p)->ai_next) {
        if (!hostNamesMatch_((*p)->ai_canonname, name)) continue;
        if (p != &head) {
            addrinfo* match = *p;
            *p = match->ai_next;
            match->ai_next = head;
            head = match;
        }
        break;
    }
    return head;
}

extern "C" int getNiFromQrtHostFileBySockaddr(const struct sockaddr* address, char* buffer, int size) {
    const char* me = "getNiFromQrtHostFileBySockaddr";
    if (nsTrace_()) {
        char text[INET6_ADDRSTRLEN];
        const char* shown = address ? crv_sockaddrToString(address, text, sizeof(text)) : nullptr;
        nsLog_(LOG_DEBUG, "%s: entering... for <%s>", me, shown ? shown : "unknown");
    }
    std::string path = nsHostsPath_();
    if (!address || !buffer || size < 1 || (address->sa_family != AF_INET && address->sa_family != AF_INET6) ||
        path.empty())
        return -1;
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) {
        if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return -1;
    }
    char line[kLineSize];
    int result = -1;
    while (result != 0 && std::fgets(line, sizeof(line), file)) {
        std::vector<std::string> tokens = lineTokens(line);
        if (tokens.empty()) continue;
        sockaddr_in6 storage{};
        sockaddr* lineAddress = reinterpret_cast<sockaddr*>(&storage);
        if (crv_stringToSockaddr(lineAddress, tokens[0].c_str()) < 0) {
            nsLog_(LOG_INFO, "%s: sockaddr_pton() failed", me);
            continue;
        }
        if (crv_sockaddrCompare(lineAddress, address) != 0) continue;
        if (tokens.size() < 2) {
            nsLog_(LOG_ERR, "%s: %s() failed, %s", me, "strtok", "no official name");
            continue;
        }
        std::string official = firstName(tokens[1]);
        if (official.empty()) {
            nsLog_(LOG_ERR, "%s: nextAlphaNumericRange() failed", me);
            continue;
        }
        std::strncpy(buffer, official.c_str(), static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
        result = 0;
    }
    std::fclose(file);
    return result;
}

extern "C" void insertCacheEntry(struct nameRecord* record, struct addrinfo* list, const char* officialName) {
    if (!record || !list) return;
    if (!record->addresses) {
        record->addresses = list;
        char* canonical = unifyOfficialName(officialName);
        std::free(list->ai_canonname);
        list->ai_canonname = canonical;
    } else {
        addrinfo* last = record->addresses;
        while (last->ai_next) last = last->ai_next;
        last->ai_next = list;
    }
    record->error = 0;
    record->fromHostFile = 1;
    int flags = nsDhcpCheck_(record->addresses->ai_canonname, nsState().positiveTtl);
    record->dhcpFlags = flags == -1 ? 0 : flags;
    record->lastCheck = flags == -1 ? 0 : std::time(nullptr);
    if (nsTrace_()) {
        char text[INET6_ADDRSTRLEN];
        const char* shown = list->ai_addr ? crv_sockaddrToString(list->ai_addr, text, sizeof(text)) : nullptr;
        nsLog_(LOG_DEBUG, "%s: addrss %s is inserted into namecache  for host %s", "insertCacheEntry",
               shown ? shown : "<unknown>", record->name);
    }
}

extern "C" void makeNameCacheFromQrtHostFile(void) {
    const char* me = "makeNameCacheFromQrtHostFile";
    NsState& ns = nsState();
    if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: Entering...", me);
    std::string path = nsHostsPath_();
    if (ns.cacheDisable || path.empty() || ns.hostFileLoaded) return;
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) {
        if (nsTrace_()) nsLog_(LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return;
    }
    if (!ns.cachesMade) initializeHostCache();
    char line[kLineSize];
    while (std::fgets(line, sizeof(line), file)) {
        std::vector<std::string> tokens = lineTokens(line);
        if (tokens.empty()) continue;
        addrinfo* lineAddress = addressEntry(tokens[0].c_str());
        if (!lineAddress) {
            if (nsTrace_()) nsLog_(LOG_INFO, "%s: %s() failed.", me, "sockaddr_pton");
            continue;
        }
        std::string official;
        bool stop = false;
        for (size_t t = 1; t < tokens.size() && !stop; ++t) {
            std::vector<char> current(tokens[t].size() + 2, '\0');
            while (nextAlphaNumericRange(current.data(), tokens[t].c_str())) {
                const char* name = current.data();
                if (t == 1) official = name;
                if (official.empty()) {
                    stop = true;
                    break;
                }
                int isNew = 0;
                hEnt* entry = h_addEnt_(&ns.nameCache, nsNameKey_(name).c_str(), &isNew);
                if (!entry) {
                    nsLog_(LOG_ERR, "%s: %s() failed.", me, "h_addEnt_");
                    break;
                }
                if (isNew || !entry->hData) {
                    entry->hData = std::calloc(1, sizeof(nameRecordArray));
                    if (!entry->hData) {
                        h_removeEnt_(&ns.nameCache, entry);
                        nsLog_(LOG_ERR, "%s: %s() failed, %s.", me, "calloc", std::strerror(errno));
                        continue;
                    }
                }
                nameRecordArray* records = static_cast<nameRecordArray*>(entry->hData);
                bool exact = false;
                for (int i = 0; i < records->count; ++i) {
                    nameRecord* record = records->array[i];
                    if (!record) continue;
                    if (std::strcmp(record->name, name) == 0) exact = true;
                    if (!hostNamesMatch_(record->name, name) || holdsAddress(record, lineAddress->ai_addr)) continue;
                    int error = 0;
                    addrinfo* copy = dupAddrinfo(lineAddress, &error);
                    if (copy) insertCacheEntry(record, copy, official.c_str());
                }
                if (exact) continue;
                nameRecord* record = nsAppendRecord_(records, name);
                int error = 0;
                addrinfo* copy = record ? dupAddrinfo(lineAddress, &error) : nullptr;
                if (!copy) {
                    nsLog_(LOG_ERR, "%s: %s() failed, %s.", me, "calloc", std::strerror(ENOMEM));
                    continue;
                }
                insertCacheEntry(record, copy, official.c_str());
            }
        }
        ns_freeAddrList_(lineAddress);
    }
    std::fclose(file);
    sTab cursor;
    for (hEnt* e = h_iterFirst_(&ns.nameCache, &cursor); e; e = h_iterNext_(&cursor)) {
        nameRecordArray* records = static_cast<nameRecordArray*>(e->hData);
        for (int i = 0; records && i < records->count; ++i)
            if (records->array[i]) nsSortList_(&records->array[i]->addresses);
    }
    ns.hostFileLoaded = true;
}
