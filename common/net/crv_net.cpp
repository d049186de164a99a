/*
 * Looks up hosts and moves an address from a preferred network to the front, parses option strings
 * and per-host lists, and converts, compares and reorders IPv4 and IPv6 addresses. The look-ups
 * without caller storage and the mapped-address conversions return pointers into per-thread
 * storage, which a later call of the same kind on that thread overwrites. The IPv6 switch starts
 * off and is shared by the process: it limits address resolution, text conversion and the IPv6
 * probe, so it belongs before those calls. Ports inside socket addresses are kept in network byte
 * order.
 */
#include "common/net/crv_net.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

const int ERR_HOST_NOT_FOUND = 11003;
const int ERR_TRY_AGAIN = 11002;
// Longest word taken from a networks text; the word buffers are one byte larger for the
// terminator.
const int MAX_NETWORK_WORD = 46;

std::atomic<int> g_ipv6Enabled{0};
// In both caches -1 means not probed yet, while 0 and 1 are kept for the life of the process.
// Threads that race here at worst repeat the probe.
std::atomic<int> g_ipv4Available{-1};
std::atomic<int> g_ipv6Usable{-1};

// Gate for the casts below: past it, the address is non-null and one of the two families the code
// can read.
bool validFamily(const sockaddr* a) { return a && (a->sa_family == AF_INET || a->sa_family == AF_INET6); }

// Does not check the family; the caller must already know that this is an IPv6 address.
const unsigned char* v6Bytes(const sockaddr* a) {
    return reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr.s6_addr;
}

// A look-up result held per thread, grown as the resolver asks.
struct ThreadHostEntry {
    hostent entry;
    // The pointers inside entry lead into this buffer, so growing it or making another look-up on
    // the thread invalidates a hostent handed out earlier.
    std::vector<char> buffer = std::vector<char>(8192);
};
thread_local ThreadHostEntry t_host;
// Hold the results of crv_v4ToMapped and crv_mappedToV4, each valid until the next such conversion
// on the same thread. Callers must not free them.
thread_local sockaddr_in6 t_mapped;
thread_local sockaddr_in t_unmapped;

// Just the temporary failure is told apart; other resolver errors read as host not found.
int hostError(int herr) { return herr == TRY_AGAIN ? ERR_TRY_AGAIN : ERR_HOST_NOT_FOUND; }

hostent* lookupByName(const char* name) {
    if (!name) return nullptr;
    for (;;) {
        hostent* result = nullptr;
        int herr = 0;
        int rc = gethostbyname_r(name, &t_host.entry, t_host.buffer.data(), t_host.buffer.size(), &result, &herr);
        // ERANGE means the buffer was too small. It doubles from 8192 up to 1048576 bytes, seven
        // steps at most, then the look-up gives up. The grown size stays for the thread's later
        // look-ups.
        if (rc == ERANGE && t_host.buffer.size() < (1u << 20)) {
            t_host.buffer.resize(t_host.buffer.size() * 2);
            continue;
        }
        // An unknown name can come back with rc 0 and a null result, so callers test the pointer.
        return rc == 0 ? result : nullptr;
    }
}

hostent* lookupByAddress(const void* address, int length, int family) {
    if (!address || length <= 0) return nullptr;
    // Callers may pass 23 for IPv6; it is replaced by this platform's own constant.
    if (family == 23) family = AF_INET6;
    for (;;) {
        hostent* result = nullptr;
        int herr = 0;
        int rc = gethostbyaddr_r(address, static_cast<socklen_t>(length), family, &t_host.entry,
                                 t_host.buffer.data(), t_host.buffer.size(), &result, &herr);
        if (rc == ERANGE && t_host.buffer.size() < (1u << 20)) {
            t_host.buffer.resize(t_host.buffer.size() * 2);
            continue;
        }
        return rc == 0 ? result : nullptr;
    }
}

// Moves the address at index i to the front (a swap with the first).
void swapToFront(hostent* host, int i) {
    if (i == 0) return;
    // The pointers change places while the address bytes stay put. The former first address lands
    // at index i and the others keep their order.
    char* tmp = host->h_addr_list[0];
    host->h_addr_list[0] = host->h_addr_list[i];
    host->h_addr_list[i] = tmp;
}

// Relies on the null pointer that ends the list; a missing list counts as 0.
int addressCount(const hostent* host) {
    int n = 0;
    while (host->h_addr_list && host->h_addr_list[n]) ++n;
    return n;
}

// Calls f(word) for each word of the networks text, in order, until an
// empty (or over-long) word ends the scan or f answers true.
template <class F>
bool forEachWord(const char* text, F f) {
    const char* p = text;
    for (;;) {
        const char* end = std::strchr(p, ' ');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length == 0 || length > MAX_NETWORK_WORD) return false;  // an empty word ends the scan
        // Each call of f gets a fresh writable copy, because crv_parseNetwork cuts the word at its
        // slash; the caller's text stays intact.
        char word[MAX_NETWORK_WORD + 1];
        std::memcpy(word, p, length);
        word[length] = '\0';
        if (f(word)) return true;
        if (!end) return false;
        p = end + 1;
    }
}

// Filters out addresses that do not identify this host to others, such as loopback and link-local
// ones. Global addresses pass, and so do unique local ones like fd00::1.
bool isUsableV6(const in6_addr& a) {
    if (IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_MULTICAST(&a) ||
        IN6_IS_ADDR_LINKLOCAL(&a) || IN6_IS_ADDR_SITELOCAL(&a) || IN6_IS_ADDR_V4MAPPED(&a) ||
        IN6_IS_ADDR_V4COMPAT(&a))
        return false;
    // fec0::/10 and above: site-local as the system defines it.
    return !(a.s6_addr[0] == 0xfe && a.s6_addr[1] >= 0xc0);
}

}  // namespace

// ---- Host look-up with preferred networks --------------------------------

bool crv_inNetwork(struct in_addr address, struct in_addr network, int prefix) {
    if (prefix <= 0) return true;
    if (prefix > 32) prefix = 32;
    uint32_t mask = prefix == 32 ? 0xffffffffu : ~(0xffffffffu >> prefix);
    return (ntohl(address.s_addr) & mask) == (ntohl(network.s_addr) & mask);
}

// Cuts word at the slash and leaves it cut, so pass a writable copy. The prefix is stored after
// both parts have been accepted.
int crv_parseNetwork(char* word, struct crv_network* network) {
    if (!word || !network) return -1;
    char* slash = std::strchr(word, '/');
    if (!slash) return -1;
    *slash = '\0';
    const char* digits = slash + 1;
    char* end = nullptr;
    long n = std::strtol(digits, &end, 10);
    // Rejects "/" without digits, trailing characters as in "/8x", and prefixes outside 0 to 32;
    // an overflowing number is clamped by strtol and fails the upper bound.
    if (end == digits || *end != '\0' || n < 0 || n > 32) return -1;
    if (inet_pton(AF_INET, word, &network->address) != 1) return -1;
    network->prefix = static_cast<int>(n);
    return 0;
}

// Stricter than the scan in forEachWord: a double or trailing space, which would quietly end that
// scan, is an error here. A null text is valid, an empty one is not.
int crv_validateNetworks(const char* networks) {
    if (!networks) return 0;
    const char* p = networks;
    for (;;) {
        const char* end = std::strchr(p, ' ');
        size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length == 0 || length > MAX_NETWORK_WORD) return -1;
        char word[MAX_NETWORK_WORD + 1];
        std::memcpy(word, p, length);
        word[length] = '\0';
        crv_network network;
        if (crv_parseNetwork(word, &network) != 0) return -1;
        if (!end) return 0;
        p = end + 1;
    }
}

int crv_preferNetwork(struct hostent* host, const char* networks) {
    if (!networks) return CRV_PREFER_NO_LIST;
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list) return CRV_PREFER_NONE;
    int count = addressCount(host);
    for (int i = 0; i < count; ++i) {
        in_addr address;
        std::memcpy(&address, host->h_addr_list[i], 4);
        bool matched = forEachWord(networks, [&](char* word) {
            crv_network network;
            // A malformed word simply does not match, and the scan goes on to the next one.
            return crv_parseNetwork(word, &network) == 0 && crv_inNetwork(address, network.address, network.prefix);
        });
        if (matched) {
            // Reports CRV_PREFER_MOVED even when the match was already first and nothing had to
            // change.
            swapToFront(host, i);
            return CRV_PREFER_MOVED;
        }
    }
    // Without a match, a lone address is told apart from a list with several or no addresses.
    return count == 1 ? CRV_PREFER_SINGLE : CRV_PREFER_NONE;
}

// Follows the same rule as crv_preferNetwork, but on networks parsed beforehand, so no text is
// read per address. The list's count must not exceed its filled entries.
int crv_preferNetworkList(struct hostent* host, const struct crv_networkList* networks) {
    if (!networks) return CRV_PREFER_NO_LIST;
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list) return CRV_PREFER_NONE;
    int count = addressCount(host);
    for (int i = 0; i < count; ++i) {
        in_addr address;
        std::memcpy(&address, host->h_addr_list[i], 4);
        for (int k = 0; k < networks->count; ++k) {
            if (crv_inNetwork(address, networks->networks[k].address, networks->networks[k].prefix)) {
                swapToFront(host, i);
                return CRV_PREFER_MOVED;
            }
        }
    }
    return count == 1 ? CRV_PREFER_SINGLE : CRV_PREFER_NONE;
}

int crv_gethostbyname_r(const char* name, struct hostent* storage, char* buf, int buflen, struct hostent** result,
                        int* err, const char* networks) {
    int dummy;
    // Lets the code below write the error code without checking for null each time.
    if (!err) err = &dummy;
    if (!name || !storage || !buf || buflen <= 0 || !result) {
        *err = 22;
        errno = EINVAL;
        return -1;
    }
    *result = nullptr;
    int herr = 0;
    // The entry's names and addresses are placed in buf, so buf must live as long as the caller
    // uses the result.
    int rc = gethostbyname_r(name, storage, buf, static_cast<size_t>(buflen), result, &herr);
    if (rc == ERANGE) {
        *err = ERR_HOST_NOT_FOUND;  // the entry does not fit
        // ERANGE tells the caller that a larger buffer may help.
        errno = ERANGE;
        *result = nullptr;
        return -1;
    }
    if (rc != 0 || !*result) {
        *err = hostError(herr);
        *result = nullptr;
        // Clears a leftover ERANGE, so that a failed look-up is not mistaken for a buffer that is
        // too small.
        if (errno == ERANGE) errno = 0;
        return -1;
    }
    *err = 0;
    // The outcome is ignored on purpose of the contract: finding no preferred address is not a
    // failed look-up.
    if (networks) crv_preferNetwork(*result, networks);
    return 0;
}

struct hostent* crv_gethostbynamePreferred(const char* name, const char* networks) {
    hostent* h = lookupByName(name);
    // Reorders the thread's own entry in place; the caller gets that same entry and must not free
    // it.
    if (h) crv_preferNetwork(h, networks);
    return h;
}

struct hostent* crv_gethostbyaddrPreferred(const void* address, int length, int family, const char* networks) {
    hostent* h = lookupByAddress(address, length, family);
    if (h) crv_preferNetwork(h, networks);
    return h;
}

struct hostent* crv_gethostbynamePreferredList(const char* name, const struct crv_networkList* networks) {
    hostent* h = lookupByName(name);
    if (h) crv_preferNetworkList(h, networks);
    return h;
}

struct hostent* crv_gethostbyaddrPreferredList(const void* address, int length, int family,
                                               const struct crv_networkList* networks) {
    hostent* h = lookupByAddress(address, length, family);
    if (h) crv_preferNetworkList(h, networks);
    return h;
}

// ---- Option strings and host lists ----------------------------------------

int crv_parseOptionString(const char* text, const struct crv_optionSpec* spec, const char* name, char* value,
                          int size) {
    // Cleared before any check, so a failure or an absent name leaves an empty string rather than
    // old contents.
    if (value && size > 0) value[0] = '\0';
    if (!text) return 0;
    // Without a name the call merely checks the text's form, and then needs no value buffer.
    if (name && (!value || size <= 0)) return -1;

    const char* p;
    if (spec) {
        size_t typeLength = spec->type ? std::strlen(spec->type) : 0;
        // The type is compared without regard to case, and "[" must follow it directly. With a
        // null type the text has to start with "[".
        if (strncasecmp(text, spec->type ? spec->type : "", typeLength) != 0 || text[typeLength] != '[') return -1;
        p = text + typeLength + 1;
    } else {
        // Without a spec, whatever stands before the first "[" is accepted as the type.
        p = std::strchr(text, '[');
        if (!p) return -1;
        ++p;
    }

    if (*p == ']') return 0;  // no options
    for (;;) {
        const char* eq = std::strchr(p, '=');
        const char* stop = p + std::strcspn(p, ",]");
        // strchr may find the "=" of a later pair. In "[A,B=1]" the first comma comes before the
        // "=", so A has no value and the text is refused.
        if (!eq || eq > stop) return -1;  // a pair without "="
        size_t nameLength = static_cast<size_t>(eq - p);
        const char* v = eq + 1;
        // A value may itself contain "=", but a comma or "]" ends it.
        size_t valueLength = std::strcspn(v, ",]");
        char terminator = v[valueLength];

        if (spec && spec->names) {
            bool allowed = false;
            // The names end with a null pointer and are compared with regard to case.
            for (const char* const* n = spec->names; *n; ++n)
                if (std::strlen(*n) == nameLength && std::strncmp(*n, p, nameLength) == 0) allowed = true;
            if (!allowed) return -1;
        }
        // Compared whole: "CIPHER" is not "CIPHERS".
        if (name && std::strlen(name) == nameLength && std::strncmp(name, p, nameLength) == 0) {
            if (terminator == '\0') return -1;  // not terminated
            // Counts the terminator: a value of 4 characters needs a size of 5. A longer one fails
            // instead of being cut short.
            if (valueLength + 1 > static_cast<size_t>(size)) return -1;
            std::memcpy(value, v, valueLength);
            value[valueLength] = '\0';
            // Stops at the first pair with the wanted name; what follows is not checked.
            return 0;
        }
        if (terminator == ']') return 0;  // the wanted name is not there: empty value
        if (terminator == '\0') return -1;  // no closing "]"
        p = v + valueLength + 1;
    }
}

// Accepts NONE, HOST, or an optional "{default}" followed by name{list} entries. For "{a
// b}node1{c}", host node1 gets "c" and node2 gets "a b". On -1 the list may still hold the
// default, so the result must not be used.
int crv_parseHostList(const char* text, const char* ownName, struct crv_hostList* result) {
    if (!text || !result) return -1;
    result->list[0] = '\0';
    if (strcasecmp(text, "NONE") == 0) {
        result->type = CRV_HOSTLIST_NONE;
        return 0;
    }
    if (strcasecmp(text, "HOST") == 0) {
        result->type = CRV_HOSTLIST_HOST;
        return 0;
    }
    const char* p = text;
    bool haveDefault = false;
    if (*p == '{') {
        const char* close = std::strchr(p + 1, '}');
        if (!close) return -1;
        size_t length = static_cast<size_t>(close - p - 1);
        if (length > CRV_HOSTLIST_SIZE - 1) return -1;
        // The default is stored first, and the host's own entry overwrites it if one follows.
        std::memcpy(result->list, p + 1, length);
        result->list[length] = '\0';
        haveDefault = true;
        p = close + 1;
    }
    while (*p) {
        // Entries follow each other without a separator; a blank between them would become part of
        // the next name. A malformed entry fails the call even when a default was found.
        const char* open = std::strchr(p, '{');
        if (!open) return -1;
        size_t nameLength = static_cast<size_t>(open - p);
        if (nameLength == 0) return -1;  // an empty entry name
        const char* close = std::strchr(open + 1, '}');
        if (!close) return -1;
        size_t listLength = static_cast<size_t>(close - open - 1);
        // Compared whole: entry "node1" is not host "node10".
        if (ownName && std::strlen(ownName) == nameLength && strncasecmp(ownName, p, nameLength) == 0) {
            // The host's own entry may not be empty, although an empty default "{}" is accepted.
            if (listLength == 0 || listLength > CRV_HOSTLIST_SIZE - 1) return -1;
            std::memcpy(result->list, open + 1, listLength);
            result->list[listLength] = '\0';
            result->type = CRV_HOSTLIST_LIST;
            return 0;
        }
        p = close + 1;
    }
    // Reached when no entry names this host, which is an error unless a default was given.
    if (!haveDefault) {
        result->list[0] = '\0';
        return -1;
    }
    result->type = CRV_HOSTLIST_LIST;
    return 0;
}

// ---- Socket addresses --------------------------------------------------------

void crv_enableIPv6(int flag) { g_ipv6Enabled.store(flag ? 1 : 0); }

int crv_getaddrinfo(const char* node, int port, int flags, int family, int socktype, struct addrinfo** result) {
    if (!result) return -1;
    addrinfo hints{};
    hints.ai_flags = flags;
    if (family == 23) family = AF_INET6;
    // With the switch off the request is narrowed to IPv4, whatever family the caller asked for.
    hints.ai_family = g_ipv6Enabled.load() ? family : AF_INET;
    hints.ai_socktype = socktype;
    char service[16];
    const char* s = nullptr;
    // Takes the port as a plain number, not in network byte order; a negative one requests no
    // service.
    if (port >= 0) {
        std::snprintf(service, sizeof(service), "%d", port);
        s = service;
    }
    return getaddrinfo(node, s, &hints, result);
}

void crv_freeaddrinfo(struct addrinfo* list) {
    if (list) freeaddrinfo(list);
}

// Answers 1, 0 or -1 for an unusable address or kind, so compare with 1 rather than testing for
// non-zero.
int crv_sockaddrIsSpecial(const struct sockaddr* address, int kind) {
    if (!validFamily(address) || (kind != CRV_SPECIAL_ANY && kind != CRV_SPECIAL_LOOPBACK)) return -1;
    if (address->sa_family == AF_INET) {
        uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        return kind == CRV_SPECIAL_ANY ? a == INADDR_ANY : a == INADDR_LOOPBACK;
    }
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (kind == CRV_SPECIAL_ANY) return IN6_IS_ADDR_UNSPECIFIED(&a) ? 1 : 0;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return 1;
    static const unsigned char mappedLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    return std::memcmp(a.s6_addr, mappedLoopback, 16) == 0 ? 1 : 0;
}

// The family must be set beforehand, since it selects which form is written. Port and other fields
// stay as they are.
int crv_sockaddrSetSpecial(struct sockaddr* address, int kind) {
    if (!validFamily(address) || (kind != CRV_SPECIAL_ANY && kind != CRV_SPECIAL_LOOPBACK)) return -1;
    if (address->sa_family == AF_INET) {
        reinterpret_cast<sockaddr_in*>(address)->sin_addr.s_addr =
            htonl(kind == CRV_SPECIAL_ANY ? INADDR_ANY : INADDR_LOOPBACK);
    } else {
        reinterpret_cast<sockaddr_in6*>(address)->sin6_addr = kind == CRV_SPECIAL_ANY ? in6addr_any : in6addr_loopback;
    }
    return 0;
}

// Gives 0 for equal, 1 for different and -1 for an unusable address. Ports and IPv6 scope ids play
// no part.
int crv_sockaddrCompare(const struct sockaddr* a, const struct sockaddr* b) {
    if (!validFamily(a) || !validFamily(b)) return -1;
    if (a->sa_family != b->sa_family) return 1;
    if (a->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr ==
                       reinterpret_cast<const sockaddr_in*>(b)->sin_addr.s_addr
                   ? 0
                   : 1;
    return std::memcmp(v6Bytes(a), v6Bytes(b), 16) == 0 ? 0 : 1;
}

int crv_sockaddrCompareMapped(const struct sockaddr* a, const struct sockaddr* b) {
    if (!validFamily(a) || !validFamily(b)) return -1;
    if (a->sa_family == b->sa_family) return crv_sockaddrCompare(a, b);
    // Sorts the two arguments by family, so the result does not depend on their order.
    const sockaddr* v4 = a->sa_family == AF_INET ? a : b;
    const sockaddr* v6 = a->sa_family == AF_INET ? b : a;
    if (!crv_isV4Mapped(v6)) return 1;
    // The IPv4 address sits in bytes 12 to 15 of the mapped form; both sides are in network order,
    // so the bytes compare directly.
    return std::memcmp(v6Bytes(v6) + 12, &reinterpret_cast<const sockaddr_in*>(v4)->sin_addr, 4) == 0 ? 0 : 1;
}

int crv_sockaddrComparePorts(const struct sockaddr* a, const struct sockaddr* b) {
    // Unlike the address comparisons, two different families give -1 here, not 1.
    if (!validFamily(a) || !validFamily(b) || a->sa_family != b->sa_family) return -1;
    return crv_sockaddrGetPort(a) == crv_sockaddrGetPort(b) ? 0 : 1;
}

int crv_sockaddrSetPort(struct sockaddr* address, int port) {
    // The port is stored without a byte swap, so the caller passes it in network order, as from
    // htons. Bits above the low 16 are lost in the cast.
    if (!validFamily(address) || port < 0) return -1;
    if (address->sa_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(address)->sin_port = static_cast<in_port_t>(port);
    else
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = static_cast<in_port_t>(port);
    return 0;
}

// Returns the stored value unswapped, matching crv_sockaddrSetPort; use ntohs for a readable
// number.
int crv_sockaddrGetPort(const struct sockaddr* address) {
    if (!validFamily(address)) return -1;
    return address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(address)->sin_port
                                         : reinterpret_cast<const sockaddr_in6*>(address)->sin6_port;
}

const char* crv_sockaddrToString(const struct sockaddr* address, char* buffer, int size) {
    if (!validFamily(address) || !buffer || size <= 0) return nullptr;
    const void* bytes = address->sa_family == AF_INET
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    // Gives null when the text does not fit. Port and scope id are not part of it.
    return inet_ntop(address->sa_family, bytes, buffer, static_cast<socklen_t>(size));
}

// With IPv6 enabled, out must have room for a sockaddr_in6, which is larger than a plain sockaddr.
// The port comes back as 0.
int crv_stringToSockaddr(struct sockaddr* out, const char* text) {
    if (!out || !text) return -1;
    in_addr v4;
    if (inet_pton(AF_INET, text, &v4) == 1) {
        sockaddr_in* in = reinterpret_cast<sockaddr_in*>(out);
        std::memset(in, 0, sizeof(*in));
        in->sin_family = AF_INET;
        in->sin_addr = v4;
        return 0;
    }
    in6_addr v6;
    // IPv6 text is refused while the switch is off, even though crv_isIPv6Text accepts it.
    if (g_ipv6Enabled.load() && inet_pton(AF_INET6, text, &v6) == 1) {
        sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(out);
        std::memset(in6, 0, sizeof(*in6));
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = v6;
        return 0;
    }
    return -1;
}

int crv_sockaddrLength(const struct sockaddr* address) {
    if (!validFamily(address)) return -1;
    return address->sa_family == AF_INET ? static_cast<int>(sizeof(sockaddr_in)) : static_cast<int>(sizeof(sockaddr_in6));
}

bool crv_isIPv4Text(const char* text) {
    in_addr a;
    return text && inet_pton(AF_INET, text, &a) == 1;
}

bool crv_isIPv6Text(const char* text) {
    in6_addr a;
    return text && inet_pton(AF_INET6, text, &a) == 1;
}

int crv_isIPv4Available() {
    int known = g_ipv4Available.load();
    if (known != -1) return known;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        ::close(fd);
        g_ipv4Available.store(1);
        return 1;
    }
    // Just this error proves that the family is missing. Others, such as running out of
    // descriptors, give -1 and are not cached, so the next call probes again.
    if (errno == EAFNOSUPPORT) {  // 10047
        g_ipv4Available.store(0);
        return 0;
    }
    return -1;
}

int crv_isIPv6Usable() {
    // Checked before the cache, so switching IPv6 off takes effect at once and switching it on
    // again reuses an earlier probe.
    if (!g_ipv6Enabled.load()) return 0;
    int known = g_ipv6Usable.load();
    if (known != -1) return known;
    int usable = 0;
    char host[256] = "";
    // The array starts zeroed and its last byte is withheld, so the name is terminated even if it
    // was cut.
    if (gethostname(host, sizeof(host) - 1) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET6;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &list) == 0) {
            for (addrinfo* a = list; a && !usable; a = a->ai_next) {
                sockaddr_in6 address;
                // The hints ask for IPv6, so each ai_addr is a sockaddr_in6; the copy leaves the
                // resolver's list unchanged when the port is cleared.
                std::memcpy(&address, a->ai_addr, sizeof(address));
                if (!isUsableV6(address.sin6_addr)) continue;
                // Port 0 lets the system pick a free one, so the bind cannot fail over a port in
                // use.
                address.sin6_port = 0;
                int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0) continue;
                // The resolver may report an address this host does not have; a successful bind
                // shows that it is configured here.
                if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) usable = 1;
                ::close(fd);
            }
            freeaddrinfo(list);
        }
    }
    // A failed look-up is cached as 0 as well, unlike an inconclusive IPv4 probe.
    g_ipv6Usable.store(usable);
    return usable;
}

struct sockaddr* crv_v4ToMapped(const struct sockaddr* v4) {
    if (!v4 || v4->sa_family != AF_INET) return nullptr;
    const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(v4);
    std::memset(&t_mapped, 0, sizeof(t_mapped));
    t_mapped.sin6_family = AF_INET6;
    // Both structures keep the port in network order, so it is copied as it stands.
    t_mapped.sin6_port = in->sin_port;
    t_mapped.sin6_addr.s6_addr[10] = 0xff;
    t_mapped.sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&t_mapped.sin6_addr.s6_addr[12], &in->sin_addr, 4);
    return reinterpret_cast<sockaddr*>(&t_mapped);
}

struct sockaddr* crv_mappedToV4(const struct sockaddr* v6) {
    // Also turns away null and other families, so the cast below is sound.
    if (!crv_isV4Mapped(v6)) return nullptr;
    const sockaddr_in6* in6 = reinterpret_cast<const sockaddr_in6*>(v6);
    std::memset(&t_unmapped, 0, sizeof(t_unmapped));
    t_unmapped.sin_family = AF_INET;
    t_unmapped.sin_port = in6->sin6_port;
    std::memcpy(&t_unmapped.sin_addr, &in6->sin6_addr.s6_addr[12], 4);
    return reinterpret_cast<sockaddr*>(&t_unmapped);
}

bool crv_isV4Mapped(const struct sockaddr* address) {
    if (!address || address->sa_family != AF_INET6) return false;
    const unsigned char* b = v6Bytes(address);
    static const unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(b, prefix, 12) == 0;
}

bool crv_isMulticast(const struct sockaddr* address) {
    // Covers ff00::/8; an IPv4 multicast address answers false.
    return address && address->sa_family == AF_INET6 && v6Bytes(address)[0] == 0xff;
}

bool crv_isLinkLocal(const struct sockaddr* address) {
    if (!address || address->sa_family != AF_INET6) return false;
    const unsigned char* b = v6Bytes(address);
    // fe80::/10 fixes the top two bits of the second byte, which leaves 0x80 to 0xbf.
    return b[0] == 0xfe && b[1] >= 0x80 && b[1] <= 0xbf;
}

bool crv_isSiteLocal(const struct sockaddr* address) {
    if (!address || address->sa_family != AF_INET6) return false;
    const unsigned char* b = v6Bytes(address);
    return b[0] == 0xfe && b[1] >= 0xc0;
}

bool crv_isV4Compatible(const struct sockaddr* address) {
    if (!address || address->sa_family != AF_INET6) return false;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    static const unsigned char zeros[12] = {};
    if (std::memcmp(a.s6_addr, zeros, 12) != 0) return false;
    // "::" and "::1" also start with twelve zero bytes but have meanings of their own.
    return !IN6_IS_ADDR_UNSPECIFIED(&a) && !IN6_IS_ADDR_LOOPBACK(&a);
}

// ---- Address-list ordering ---------------------------------------------------

namespace {

// True when the first prefix bits of the two addresses of one family agree.
bool inMask(const sockaddr* address, const sockaddr* mask, int prefix) {
    if (!validFamily(address) || address->sa_family != mask->sa_family) return false;
    const unsigned char* a;
    const unsigned char* m;
    int bits;
    if (address->sa_family == AF_INET) {
        a = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
        m = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
        bits = 32;
    } else {
        a = v6Bytes(address);
        m = v6Bytes(mask);
        bits = 128;
    }
    // Keeps the byte index in range below: a full prefix of 32 or 128 has no remaining bits and
    // returns before a[whole] is read.
    if (prefix < 0 || prefix > bits) return false;
    int whole = prefix / 8;
    if (std::memcmp(a, m, static_cast<size_t>(whole)) != 0) return false;
    int rest = prefix % 8;
    if (rest == 0) return true;
    // For prefix 20, two whole bytes are compared first and 4 bits remain, so keep is 0xF0 and the
    // low half of the third byte is ignored.
    unsigned char keep = static_cast<unsigned char>(0xFF << (8 - rest));
    return (a[whole] & keep) == (m[whole] & keep);
}

// A numeric address of either family, whatever the IPv6 switch says.
bool parseNumeric(const char* text, sockaddr_in6& out) {
    // The larger structure serves as storage for both families, and its family field tells the
    // caller which one was read.
    std::memset(&out, 0, sizeof(out));
    sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(&out);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        return true;
    }
    if (inet_pton(AF_INET6, text, &out.sin6_addr) == 1) {
        out.sin6_family = AF_INET6;
        return true;
    }
    return false;
}

}  // namespace

int crv_sortAddrByMask(struct addrinfo** list, const char* masks) {
    if (!list || !*list || !masks) return 0;
    int moved = 0;
    std::string text(masks);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        start = end + 1;
        size_t slash = word.find('/');
        // Malformed words are skipped, and so are the empty ones that double spaces produce; they
        // do not end the scan as in forEachWord.
        if (slash == std::string::npos) continue;
        sockaddr_in6 mask;
        if (!parseNumeric(word.substr(0, slash).c_str(), mask)) continue;
        char* rest = nullptr;
        long prefix = std::strtol(word.c_str() + slash + 1, &rest, 10);
        if (rest == word.c_str() + slash + 1 || *rest) continue;
        // p points at the link that leads to the node, so unlinking needs no pointer to the node
        // before it.
        for (addrinfo** p = list; *p; p = &(*p)->ai_next) {
            if (!inMask((*p)->ai_addr, reinterpret_cast<sockaddr*>(&mask), static_cast<int>(prefix))) continue;
            if (p != list) {
                addrinfo* found = *p;
                *p = found->ai_next;
                found->ai_next = *list;
                *list = found;
                moved = 1;
            }
            break;
        }
    }
    return moved;
}

void crv_sortAddrByFamily(struct addrinfo** list, int preferIPv6) {
    if (!list || !*list) return;
    // An inconclusive probe of -1 counts as not available.
    bool v4 = crv_isIPv4Available() == 1;
    bool v6 = crv_isIPv6Usable() == 1;
    bool bit0 = (preferIPv6 & 1) != 0;
    int preferred = AF_INET;
    // IPv6 goes first if it is usable and either requested or the sole choice. If neither family
    // is available, the request alone decides. Just bit 0 is read, so 2 acts like 0.
    if ((v6 && (bit0 || !v4)) || (!v4 && !v6 && bit0)) preferred = AF_INET6;
    int other = preferred == AF_INET ? AF_INET6 : AF_INET;
    char* canonical = nullptr;
    // Three groups filled in list order, so addresses of one family keep the order the resolver
    // gave them.
    std::vector<addrinfo*> first, second, rest;
    for (addrinfo* a = *list; a; a = a->ai_next) {
        // The name is taken off its node and given to the new first one, where callers look for
        // it. Clearing the old pointer keeps a single owner when the list is freed.
        if (!canonical && a->ai_canonname) {
            canonical = a->ai_canonname;
            a->ai_canonname = nullptr;
        }
        (a->ai_family == preferred ? first : a->ai_family == other ? second : rest).push_back(a);
    }
    first.insert(first.end(), second.begin(), second.end());
    first.insert(first.end(), rest.begin(), rest.end());
    // Relinks the nodes in the new order and ends the list at the last; none is added or dropped,
    // so crv_freeaddrinfo still frees the whole list.
    for (size_t i = 0; i < first.size(); ++i) first[i]->ai_next = i + 1 < first.size() ? first[i + 1] : nullptr;
    *list = first[0];
    if (canonical) first[0]->ai_canonname = canonical;
}
