// The name service's options, caches and shared helpers.
#include "common/net/crv_net.h"
#include "ank/base/ns/hostfile.h"
#include "ank/base/ns/ns_internal.h"
#include "ank/base/conf/qrt_env.h"
#include "ank/base/log/qrt_log.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool startsWithY(const char* text) { return text && (text[0] == 'y' || text[0] == 'Y'); }

// A value is taken when it begins with a non-negative decimal number; an
// absent one gives the default; anything else keeps the current value.
void readTtl(const char* text, int defaultValue, int& ttl) {
    if (!text) {
        ttl = defaultValue;
        return;
    }
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) return;
    long value = std::strtol(text, nullptr, 10);
    ttl = value > 0x7fffffff ? 0x7fffffff : static_cast<int>(value);
}

// Length-limited entries of the ":"-separated list, empty items skipped.
std::vector<std::string> stripList(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::string list(text);
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        std::string item = list.substr(start, colon - start);
        if (!item.empty()) out.push_back(item.substr(0, 127));
        start = colon + 1;
    }
    return out;
}

}  // namespace

NsState& nsState() {
    static NsState state;
    return state;
}

void nsLog_(int level, const char* format, ...) {
    NsState& ns = nsState();
    if (!ns.logFunc) return;
    int saved = errno;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ns.logFunc(level, text);
    errno = saved;
}

bool nsTrace_() { return (nsState().debugMask & LC_TRACE) != 0; }

int nsDhcpCheck_(const char* name, int ttl) {
    NsState& ns = nsState();
    return ns.dhcpCheck ? ns.dhcpCheck(name, ttl) : -1;
}

std::string nsNameKey_(const char* name) {
    std::string key(name ? name : "");
    key = key.substr(0, key.find('.'));
    return key.substr(0, NS_NAME_MAX);
}

void nsSortList_(struct addrinfo** list) {
    NsState& ns = nsState();
    crv_sortAddrByMask(list, ns.preferredMask.empty() ? nullptr : ns.preferredMask.c_str());
    crv_sortAddrByFamily(list, ns.preferIPv6);
}

std::string nsHostsPath_() {
    const std::string& dir = nsState().hostsDir;
    if (dir.empty()) return std::string();
    // The path joins with "/" on this platform.
    std::string path = dir + "/hosts";
    return path.size() > 1023 ? std::string() : path;
}

nameRecord* nsAppendRecord_(nameRecordArray* records, const char* name) {
    nameRecord* record = static_cast<nameRecord*>(std::calloc(1, sizeof(nameRecord)));
    if (!record) return nullptr;
    nameRecord** grown = static_cast<nameRecord**>(
        std::realloc(records->array, sizeof(nameRecord*) * static_cast<size_t>(records->count + 1)));
    if (!grown) {
        std::free(record);
        return nullptr;
    }
    records->array = grown;
    std::strncpy(record->name, name, NS_NAME_MAX);
    records->array[records->count++] = record;
    return record;
}

extern "C" void ns_setOptions_(const struct nsOptions* options) {
    if (!options) return;
    NsState& ns = nsState();
    ns.hostsDir = options->hostsDir ? options->hostsDir : "";
    readTtl(options->positiveTtl, 86400, ns.positiveTtl);
    readTtl(options->negativeTtl, 20, ns.negativeTtl);
    ns.cacheDisable = startsWithY(options->cacheDisable);
    ns.dhcpEnv = startsWithY(options->dhcpEnv);
    ns.stripDomains = stripList(options->stripDomain);
    ns.preferIPv6 = startsWithY(options->preferIPv6);
    ns.preferredMask = options->preferredMask ? options->preferredMask : "";
    ns.logFunc = options->logFunc;
    ns.debugMask = options->debugMask;
    makeNameCacheFromQrtHostFile();
}

extern "C" void ns_setDebugMask_(uint32_t mask) { nsState().debugMask = mask; }

extern "C" void ns_setLogFunc_(void (*logFunc)(int, const char*)) { nsState().logFunc = logFunc; }

extern "C" void ns_setVirtualHostName_(int enable, const char* name) {
    NsState& ns = nsState();
    ns.virtualEnabled = enable && name;
    ns.virtualName = name ? name : "";
}

extern "C" void ns_setDhcpCheck_(int (*check)(const char*, int)) { nsState().dhcpCheck = check; }

extern "C" void ns_logIPv6Options(void) {
    NsState& ns = nsState();
    if (nsTrace_())
        nsLog_(LOG_DEBUG,
               "%s: preferDualStack = <%d> hostCacheDisable = <%d> dhcpEnv =<%d> hostCachePttl = <%d> "
               "hostCacheNttl = <%d>",
               "ns_logIPv6Options", ns.preferIPv6, ns.cacheDisable, ns.dhcpEnv, ns.positiveTtl, ns.negativeTtl);
}

extern "C" int initializeHostCache(void) {
    NsState& ns = nsState();
    if (ns.cachesMade) return 0;
    h_createTab_(&ns.nameCache, 5120);
    h_createTab_(&ns.addrCache, 5120);
    ns.cachesMade = ns.nameCache.slotPtr && ns.addrCache.slotPtr;
    if (nsTrace_())
        nsLog_(LOG_DEBUG,
               "%s: hostCacheDisable = <%d> dhcpEnv =<%d> hostCachePttl = <%d> hostCacheNttl = <%d>",
               "initializeHostCache", ns.cacheDisable, ns.dhcpEnv, ns.positiveTtl, ns.negativeTtl);
    return 0;
}

extern "C" int ns_isDhcpEnv_(void) {
    if (!nsState().cachesMade) initializeHostCache();
    return nsState().dhcpEnv;
}

extern "C" int ns_getLastError_(void) { return nsState().lastError; }

extern "C" char* unifyOfficialName(const char* name) {
    if (!name) return nullptr;
    std::string text(name);
    for (const std::string& suffix : nsState().stripDomains) {
        if (suffix.size() >= text.size()) continue;
        size_t at = text.size() - suffix.size();
        if (strcasecmp(text.c_str() + at, suffix.c_str()) != 0) continue;
        text.erase(at > 0 && text[at - 1] == '.' ? at - 1 : at);
        break;
    }
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char* copy = strdup(text.c_str());
    if (!copy) nsLog_(LOG_ERR, "%s: strdup(%s) failed, %s", "unifyOfficialName", name, std::strerror(errno));
    return copy;
}
