// Host entries from the cluster's hosts file and the file's hash cache.
#include "ank/base/hosts/hostent_file.h"

#include "ank/base/hosts/addrfilter.h"
#include "ank/base/conf/confscan.h"
#include "ank/base/containers/hashtab.h"
#include "ank/base/hosts/hostent_util.h"
#include "ank/base/ns/hostfile.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const size_t kMaxNames = 512;

// One host of the hash cache; its entry is made once the file is read.
struct CachedHost {
    HostParts parts;
    struct hostent entry {};
};

struct HashCache {
    bool built = false;
    hTab table{};
    std::vector<std::unique_ptr<CachedHost>> hosts;
};

// Host names compare without regard to case, so the cache is keyed in lower case.
std::string cacheKey(const char* name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

HashCache& hashCache() {
    static HashCache cache;
    return cache;
}

struct hostent g_byName;  // my_gethostbyname's answer from a file line
struct hostent g_byAddr;  // my_gethostbyaddr's answer

bool hostentFileTraceOn() { return (logclass & LC_TRACE) != 0; }

std::string hostsPath() {
    std::string dir = hostConfDir_();
    return dir.empty() ? std::string() : dir + "/hosts";
}

std::vector<std::string> words(const char* line) {
    std::vector<std::string> result;
    std::string text = line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// A file line cut at its first newline or "#", split into words.
std::vector<std::string> lineWords(char* line) {
    line[std::strcspn(line, "\n#")] = '\0';
    return words(line);
}

bool parseAddress(const std::string& text, in_addr* address) { return inet_pton(AF_INET, text.c_str(), address) == 1; }

bool lineNamesHost(const std::vector<std::string>& line, const char* name) {
    for (size_t i = 1; i < line.size(); ++i)
        if (hostNamesMatch_(line[i].c_str(), name) || isInAlphaNumericRange(name, line[i].c_str())) return true;
    return false;
}

int setProcessEntry(struct hostent* entry, const std::vector<std::string>& line, const in_addr& address) {
    HostParts parts;
    parts.name = line[1];
    parts.aliases.assign(line.begin() + 2, line.end());
    parts.addresses.push_back(address);
    hostentFree_(entry);
    return hostentFill_(entry, parts);
}

void discardCache(HashCache& cache) {
    h_clearTab_(&cache.table);
    for (auto& host : cache.hosts) hostentFree_(&host->entry);
    cache.hosts.clear();
}

// The address joins the host's list: in file order, or in ascending filter
// order when a filter is configured (after addresses of equal order); an
// address the filter rejects is left out.
void addAddress(CachedHost& host, const in_addr& address, const std::string& text) {
    for (const in_addr& known : host.parts.addresses)
        if (known.s_addr == address.s_addr) return;
    std::vector<in_addr>& list = host.parts.addresses;
    if (hostNetFilterCount_() == 0) {
        list.push_back(address);
        return;
    }
    int order = matchAddrWithQrtHostNetFilter(text.c_str());
    if (order < 0) return;
    size_t at = 0;
    while (at < list.size() && matchAddrWithQrtHostNetFilter(dottedAddress_(&list[at]).c_str()) <= order) ++at;
    list.insert(list.begin() + static_cast<long>(at), address);
}

// One line of the file into the cache; false when memory ran out.
bool addLine(HashCache& cache, const std::vector<std::string>& line, const char* dirName) {
    const char* me = "mkHashCache()";
    in_addr address;
    if (line.size() < 2 || !parseAddress(line[0], &address)) return true;
    size_t nameCount = line.size() - 1;
    if (nameCount > kMaxNames) {
        nameCount = kMaxNames;
        if (hostentFileTraceOn()) logMessage_(LOG_DEBUG, "%s: some aliases have been ignore from reading $%s/hosts", me, dirName);
    }
    const std::string& official = line[1];
    CachedHost* host = nullptr;
    bool isNew = false;
    if (hEnt* known = h_findEnt_(&cache.table, cacheKey(official.c_str()).c_str())) {
        host = static_cast<CachedHost*>(known->hData);
        addAddress(*host, address, line[0]);
    } else {
        cache.hosts.push_back(std::make_unique<CachedHost>());
        host = cache.hosts.back().get();
        host->parts.name = official;
        host->parts.addresses.push_back(address);
        int fresh = 0;
        hEnt* added = h_addEnt_(&cache.table, cacheKey(official.c_str()).c_str(), &fresh);
        if (!added) return false;
        added->hData = host;
        isNew = true;
    }
    for (size_t i = 2; i <= nameCount; ++i) {
        const std::string& pattern = line[i];
        std::vector<char> buffer(pattern.size() + 16, '\0');
        while (nextAlphaNumericRange(buffer.data(), pattern.c_str())) {
            const char* alias = buffer.data();
            if (h_findEnt_(&cache.table, cacheKey(alias).c_str())) {
                if (hostentFileTraceOn()) logMessage_(LOG_DEBUG, "%s: Host alias %s has duplicate definition", me, alias);
                continue;
            }
            host->parts.aliases.emplace_back(alias);
            int fresh = 0;
            hEnt* added = h_addEnt_(&cache.table, cacheKey(alias).c_str(), &fresh);
            if (!added) return false;
            added->hData = host;
        }
    }
    if (isNew && hostentFileTraceOn())
        logMessage_(LOG_DEBUG, "%s: host %s addr %s added to hashCache", me, official.c_str(), line[0].c_str());
    return true;
}

}  // namespace

std::string hostConfDir_() {
    initenv_(nullptr, nullptr);
    const char* dir = hostsConfDir_();
    return dir ? dir : "";
}

extern "C" void mkHashCache(void) {
    const char* me = "mkHashCache()";
    HashCache& cache = hashCache();
    if (cache.built) return;
    cache.built = true;
    if (initenv_(nullptr, nullptr) < 0) return;
    // The active family's setting wins when it has a value.
    const bool ank = isAnkMode_() != 0;
    char** qrt = &qrtParams[QRT_HOST_CACHE_DISABLE_].paramValue;
    char** ankValue = &qrtParams[ANK_HOST_CACHE_DISABLE_].paramValue;
    if (ank)
        syncParamPair_(qrt, ankValue);
    else
        syncParamPair_(ankValue, qrt);
    if (ank ? *ankValue : *qrt) return;
    std::string path = hostsPath();
    if (path.empty()) return;
    struct stat status;
    if (stat(path.c_str(), &status) < 0) {
        if (errno != ENOENT) logMessage_(LOG_ERR, "%s: %s() failed, %m.", me, "stat");
        return;
    }
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file) return;
    h_createTab_(&cache.table, static_cast<int>(status.st_size / 40));
    bool ok = true;
    try {
        for (char* line = readConfLine_(file, 1); line && ok; line = readConfLine_(file, 1))
            ok = addLine(cache, words(line), ank ? "ANK_CONFDIR" : "QRT_CONFDIR");
        for (auto& host : cache.hosts)
            if (ok && hostentFill_(&host->entry, host->parts) < 0) ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(file);
    if (!ok) {
        qserrno = 23;
        discardCache(cache);
    }
}

extern "C" struct hostent* gethashCacheEnt(const char* name) {
    HashCache& cache = hashCache();
    if (!name || cache.hosts.empty()) return nullptr;
    hEnt* found = h_findEnt_(&cache.table, cacheKey(name).c_str());
    if (!found) return nullptr;
    if (hostentFileTraceOn()) logMessage_(LOG_DEBUG, "%s: host %s is in hashCache", "gethashCacheEnt()", name);
    return &static_cast<CachedHost*>(found->hData)->entry;
}

extern "C" struct hostent* my_gethostbyname(const char* name) {
    const char* me = "my_gethostbyname()";
    if (hostentFileTraceOn()) logMessage_(LOG_DEBUG, "%s: Entering...for %s", me, name ? name : "NULL");
    if (!name || initenv_(nullptr, nullptr) < 0) return nullptr;
    mkHashCache();
    if (struct hostent* cached = gethashCacheEnt(name)) return cached;
    std::string path = hostsPath();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "re");
    if (!file) {
        if (hostentFileTraceOn()) logMessage_(LOG_DEBUG, "%s: failed to open %s", me, path.c_str());
        return nullptr;
    }
    std::vector<std::string> best;
    in_addr bestAddress{};
    int bestOrder = -1;
    char line[1024];
    while (bestOrder != 0 && std::fgets(line, sizeof(line), file)) {
        std::vector<std::string> tokens = lineWords(line);
        in_addr address;
        if (tokens.size() < 2 || !lineNamesHost(tokens, name) || !parseAddress(tokens[0], &address)) continue;
        int order = matchAddrWithQrtHostNetFilter(tokens[0].c_str());
        if (order < 0 || (bestOrder >= 0 && order >= bestOrder)) continue;
        best = tokens;
        bestAddress = address;
        bestOrder = order;
    }
    std::fclose(file);
    if (bestOrder < 0) {
        if (hostentFileTraceOn()) logMessage_(LOG_DEBUG, "%s: host <%s> not in hostfile", me, name);
        return nullptr;
    }
    if (setProcessEntry(&g_byName, best, bestAddress) < 0) {
        qserrno = 23;
        return nullptr;
    }
    if (bestOrder > 0 && (logclass & (LC_TRACE | LC_COMM)))
        logMessage_(LOG_DEBUG, "%s: set IP address %s for host %s to match QRT_HOST_NET_FILTER", me, best[0].c_str(),
                    name);
    return &g_byName;
}

extern "C" struct hostent* my_gethostbyaddr(const void* address) {
    if (!address || initenv_(nullptr, nullptr) < 0) return nullptr;
    std::string path = hostsPath();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "re");
    if (!file) return nullptr;
    struct hostent* answer = nullptr;
    char line[1024];
    while (!answer && std::fgets(line, sizeof(line), file)) {
        std::vector<std::string> tokens = lineWords(line);
        in_addr lineAddress;
        if (tokens.size() < 2 || !parseAddress(tokens[0], &lineAddress)) continue;
        if (std::memcmp(&lineAddress, address, 4) != 0) continue;
        if (setProcessEntry(&g_byAddr, tokens, lineAddress) < 0) {
            qserrno = 23;
            break;
        }
        answer = &g_byAddr;
    }
    std::fclose(file);
    return answer;
}
