#ifndef ANK_BASE_NAMESERVICE_H
#define ANK_BASE_NAMESERVICE_H

// The base library's resolver: host name to addresses, address to host name
// and the local host's name, through a name cache and an address cache that
// keep positive answers long and negative answers briefly; the cluster's
// hosts file comes before the system resolver. Names are normalised (lower
// case, configured domain suffixes stripped). Results are fresh lists the
// caller frees with ns_freeAddrList_. Process-wide and unlocked: one thread
// at a time. Families are AF_INET and AF_INET6 (the system's 23).

#include <netdb.h>
#include <stdint.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

// The options, in this order; texts may be null.
struct nsOptions {
    const char* hostsDir;       // folder of the "hosts" file, none: no file
    const char* positiveTtl;    // seconds; taken when it begins with a number
    const char* negativeTtl;
    const char* cacheDisable;   // "y...": read the hosts file on each lookup
    const char* dhcpEnv;        // "y...": trust answers as the DHCP check allows
    const char* stripDomain;    // ":"-separated suffixes removed from names
    const char* preferIPv6;     // "y...": IPv6 addresses first
    const char* preferredMask;  // "address/prefix ..." moved to the front
    void (*logFunc)(int level, const char* text);
    uint32_t debugMask;         // LC_TRACE, LC_COMM
};

// Lookup option: ignore cached answers.
#define NS_REFRESH 0x1

// Stores the options, then loads the hosts file into the name cache. No
// socket library needs starting here.
void ns_setOptions_(const struct nsOptions* options);
void ns_setDebugMask_(uint32_t mask);
void ns_setLogFunc_(void (*logFunc)(int level, const char* text));
void ns_setVirtualHostName_(int enable, const char* name);
// The optional validity check of DHCP environments: (name, TTL) -> flags or
// -1. The system never registers one.
void ns_setDhcpCheck_(int (*check)(const char* name, int ttl));
void ns_logIPv6Options(void);
int ns_isDhcpEnv_(void);
// Creates both caches once; 0.
int initializeHostCache(void);

struct addrinfo* ns_getAddrinfoByNameEx_(const char* name, int options);
struct addrinfo* ns_getAddrinfoByName_(const char* name);
struct addrinfo* ns_refreshEntryByName_(const char* name);
// The resolver query without caches.
struct addrinfo* _getAddrinfoByName_(const char* name);
// Stores a copy of the list under its canonical name as a fresh answer and
// returns that name's lookup; null when the list has no canonical name.
struct addrinfo* ns_setHostEntry_(const struct addrinfo* list);
struct addrinfo* ns_getAddrinfoBySockaddrEx_(const struct sockaddr* address, int options);
struct addrinfo* ns_getAddrinfoBySockaddr_(const struct sockaddr* address);
struct addrinfo* ns_refreshEntryBySockaddr_(const struct sockaddr* address);

// The canonical name of the host owning the address, in buffer (terminated,
// at most size - 1 characters), or null.
char* ns_getHostNameBySockaddrEx_(const struct sockaddr* address, char* buffer, int size, int options);
char* ns_getHostNameBySockaddr_(const struct sockaddr* address, char* buffer, int size);
char* ns_getHostNameByName_(const char* name, char* buffer, int size);
int ns_isHostKnown_(const char* name);
// The local host's name (static storage) or null.
char* qs_getmyhostname2(void);
// The address's host list, its canonical name "host" or "host:port" when the
// port (the service's, else the address's) differs from defaultPort (network
// byte order).
struct addrinfo* ns_gethostbyport_(const struct sockaddr* address, const struct servent* service, int defaultPort);

// An owned copy without the first matching strip-domain suffix, lower case.
char* unifyOfficialName(const char* name);
// Deep copy; null with *error set on allocation failure, null with *error 0
// for an empty list.
struct addrinfo* dupAddrinfo(const struct addrinfo* list, int* error);
void ns_freeAddrList_(struct addrinfo* list);
struct addrinfo* makeAiStructWithoutAddr(const char* name);
void dumpAddrinfo(const struct addrinfo* list, const char* owner, int level, const char* title);
// getaddrinfo; the family is AF_INET unless IPv6 support is on; a port of 0
// or more is the service.
int ns_getaddrinfo_(const char* name, int port, int flags, int family, int socktype, struct addrinfo** list);
// getnameinfo; for an IPv4 address without a name (EAI_NONAME, EAI_NODATA)
// the host database is asked by address.
int nb_getnameinfo(const struct sockaddr* address, socklen_t length, char* host, size_t hostSize, char* service,
                   size_t serviceSize, int flags);
void ns_updateCache(void);
// The last resolver error (getaddrinfo/getnameinfo codes), 0 after success.
int ns_getLastError_(void);

#ifdef __cplusplus
}
#endif

#endif
