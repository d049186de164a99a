#ifndef COMMON_CRV_NET_H
#define COMMON_CRV_NET_H

// Network address and option-string utilities: plain functions
// over C strings, socket addresses and host entries; no classes, no
// exceptions. Results are 0 or -1 and small integer codes.
//
// Families: 2 is IPv4 (AF_INET). The system's number for IPv6 was 23 (the
// Windows AF_INET6); on this platform an IPv6 address carries AF_INET6, and
// every function takes AF_INET and AF_INET6 socket addresses. IPv6 is off
// until crv_enableIPv6 switches it on.
//
// Results that live in the library (crv_gethostby*Preferred*, crv_v4ToMapped,
// crv_mappedToV4) are per thread: a call overwrites only the calling thread's
// previous result.

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

// A preferred network: an IPv4 network address and a prefix length.
struct crv_network {
    struct in_addr address;
    int prefix;
};

// A parsed list of preferred networks.
struct crv_networkList {
    int count;
    struct crv_network* networks;
};

enum { CRV_HOSTLIST_NONE = 0, CRV_HOSTLIST_HOST = 1, CRV_HOSTLIST_LIST = 2 };
enum { CRV_HOSTLIST_SIZE = 1024 };

// The result of crv_parseHostList: its type and the chosen list.
struct crv_hostList {
    int type;
    char list[CRV_HOSTLIST_SIZE];
};

// What an option string may hold: its type name and a null-terminated list of
// the allowed option names.
struct crv_optionSpec {
    const char* type;
    const char* const* names;
};

enum { CRV_SPECIAL_LOOPBACK = 1, CRV_SPECIAL_ANY = 2 };

// crv_preferNetwork results.
enum {
    CRV_PREFER_NONE = 0,      // nothing matched, the host has several addresses
    CRV_PREFER_MOVED = 1,     // a matching address is now first
    CRV_PREFER_SINGLE = 2,    // nothing matched, the host has one address
    CRV_PREFER_NO_LIST = 3,   // no networks given
};

// ---- Host look-up with preferred networks --------------------------------

// Thread-safe look-up into the caller's storage; on success the addresses
// are reordered by crv_preferNetwork (when networks is not null). 0 or -1;
// on failure *err is the system's error number (11003 when the entry does not
// fit into buf, with errno ERANGE, so the caller may retry with a larger one;
// 11003 also for a host that is not found, 11002 for a temporary failure).
int crv_gethostbyname_r(const char* name, struct hostent* storage, char* buf, int buflen, struct hostent** result,
                        int* err, const char* networks);
// Words "a.b.c.d/n" separated by single blanks. For each address of the host
// in order, for each network in order: the first address inside a network
// is swapped with the first address (result 1). Else 2 when the host has one
// address, 0 when it has more; 3 when networks is null.
int crv_preferNetwork(struct hostent* host, const char* networks);
int crv_preferNetworkList(struct hostent* host, const struct crv_networkList* networks);
struct hostent* crv_gethostbynamePreferred(const char* name, const char* networks);
struct hostent* crv_gethostbyaddrPreferred(const void* address, int length, int family, const char* networks);
struct hostent* crv_gethostbynamePreferredList(const char* name, const struct crv_networkList* networks);
struct hostent* crv_gethostbyaddrPreferredList(const void* address, int length, int family,
                                               const struct crv_networkList* networks);
// -1 when any word is not a valid network word; 0 for a null text.
int crv_validateNetworks(const char* networks);
// Splits word at "/" (the word is cut there): 0, or -1 without "/", with an
// invalid address or a prefix outside 0..32.
int crv_parseNetwork(char* word, struct crv_network* network);
// True when the first prefix bits (network order) of both addresses agree.
bool crv_inNetwork(struct in_addr address, struct in_addr network, int prefix);

// ---- Option strings and host lists ----------------------------------------

// TYPE[name=value,name=value,...]: copies the value of the wanted name into
// value (size bytes with its NUL). Names are compared whole (and with case);
// the type without regard to case. 0 (an empty value when the name is not
// there or text is null) or -1 (malformed, not allowed by spec, too long).
int crv_parseOptionString(const char* text, const struct crv_optionSpec* spec, const char* name, char* value,
                          int size);
// "NONE" (type 0), "HOST" (type 1), or [{default}]name{list}name{list}...:
// the list of the entry named ownName (compared whole, without regard to
// case: entry "node1" does not match host "node10"), else the default
// (type 2). 0 or -1.
int crv_parseHostList(const char* text, const char* ownName, struct crv_hostList* result);

// ---- Socket addresses --------------------------------------------------------

void crv_enableIPv6(int flag);
// getaddrinfo with those hints; the family is IPv4 unless IPv6 is enabled;
// the port as decimal text, none when negative. getaddrinfo's result.
int crv_getaddrinfo(const char* node, int port, int flags, int family, int socktype, struct addrinfo** result);
void crv_freeaddrinfo(struct addrinfo* list);
// kind 2: the wildcard address; kind 1: loopback (127.0.0.1, ::1, ::ffff:127.0.0.1).
// 1 yes, 0 no, -1 invalid.
int crv_sockaddrIsSpecial(const struct sockaddr* address, int kind);
int crv_sockaddrSetSpecial(struct sockaddr* address, int kind);
// 0 when same family and same address bytes; 1 when not; -1 invalid.
int crv_sockaddrCompare(const struct sockaddr* a, const struct sockaddr* b);
// As crv_sockaddrCompare, an IPv4-mapped IPv6 address equals its IPv4 address.
int crv_sockaddrCompareMapped(const struct sockaddr* a, const struct sockaddr* b);
// 0 equal ports, 1 not, -1 when the families differ.
int crv_sockaddrComparePorts(const struct sockaddr* a, const struct sockaddr* b);
// The port field as given / as stored (network byte order).
int crv_sockaddrSetPort(struct sockaddr* address, int port);
int crv_sockaddrGetPort(const struct sockaddr* address);
// The numeric address without port, or null when it does not fit.
const char* crv_sockaddrToString(const struct sockaddr* address, char* buffer, int size);
// out needs room for a sockaddr_in6. IPv4 text: AF_INET; IPv6 text (when
// IPv6 is enabled): AF_INET6; else -1.
int crv_stringToSockaddr(struct sockaddr* out, const char* text);
// 16 for IPv4, 28 for IPv6, -1 otherwise.
int crv_sockaddrLength(const struct sockaddr* address);
bool crv_isIPv4Text(const char* text);
bool crv_isIPv6Text(const char* text);
// Probed once: 1 an IPv4 stream socket can be made, 0 the family is not
// supported (10047), -1 another failure (probed again next time).
int crv_isIPv4Available();
// 0 while IPv6 is not enabled; else probed once (1 when a socket binds to a
// usable IPv6 address of the local host).
int crv_isIPv6Usable();
// Per-thread results; null for an address of the wrong kind.
struct sockaddr* crv_v4ToMapped(const struct sockaddr* v4);
struct sockaddr* crv_mappedToV4(const struct sockaddr* v6);
// IPv6 address tests (false for IPv4 and invalid addresses).
bool crv_isV4Mapped(const struct sockaddr* address);
bool crv_isMulticast(const struct sockaddr* address);
bool crv_isLinkLocal(const struct sockaddr* address);
bool crv_isSiteLocal(const struct sockaddr* address);
bool crv_isV4Compatible(const struct sockaddr* address);

// ---- Address-list ordering ---------------------------------------------------

// For each "address/prefix" word of the blank-separated mask text (numeric
// IPv4 or IPv6 addresses), the first list entry inside that mask moves to the
// front. 1 when an entry moved, else 0; a null text changes nothing.
int crv_sortAddrByMask(struct addrinfo** list, const char* masks);
// Stable reorder: the preferred family first, then the other one, then the
// rest; the first canonical name of the list moves to the new first entry.
// IPv4 is preferred unless IPv6 is usable and (bit 0 of preferIPv6 is set or
// IPv4 is not usable), or neither is usable and bit 0 is set.
void crv_sortAddrByFamily(struct addrinfo** list, int preferIPv6);

#endif
