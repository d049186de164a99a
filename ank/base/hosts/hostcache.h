#ifndef ANK_BASE_HOSTCACHE_H
#define ANK_BASE_HOSTCACHE_H

// IPv4 host entries by name and by address through a 6000-slot cache: the
// hosts file first (hostent_file.h), then the system resolver with the host
// network filter; every host under one canonical lower-case official name
// (unifyOfficialName). Entries live 24 hours; with DHCP support
// (QRT_DHCP_ENV set) entries without a static mark are reloaded by lookups
// that allow it (option 2) once loaded in an earlier second. When the cache
// is full the slot handed out longest ago is reused. Results belong to the
// library and a later call may change them. One thread at a time.
// Also: the process's own host name, and virtual hosts named
// "<host>:<port>" with the virtual-cluster start.

#include <netdb.h>
#include <netinet/in.h>
#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

struct hostNSCacheEnt {
    struct hostent hostEnt;  // null h_name: a free slot
    time_t loadTime;
    time_t useTime;
    uint32_t flags;  // from the dynamic-address check; bits 0, 3: static TTL
};

// Lookup options.
enum {
    HOST_NO_RESOLVER = 0x1,  // the hosts file only
    HOST_DHCP_REFRESH = 0x2, // reload an expired entry also with DHCP support
    HOST_RELOAD = 0x4,       // reload even when not expired
    HOST_CLAIM_ONLY = 0x8,   // find or claim the slot, load nothing
};

int initHostNSCache(void);
struct hostNSCacheEnt* getHostNSEntByName(const char* name, int options);
// address: 4 bytes, network order.
struct hostNSCacheEnt* getHostNSEntByAddr(const void* address, int options);
// Installs a copy of the entry under its canonical name.
struct hostNSCacheEnt* setHostEntry_(const struct hostent* entry);
// With DHCP support, at most once a day: every slot's flags from the
// dynamic-address check.
void dhcpRefresh_(void);
// 1 when DHCP support is on; the second hook word (never set: 0).
int isDhcpEnv_(void);
int getDhcpHookWord_(void);

// Names of 128 characters or more, and names that resolve nowhere, give
// none with qserrno 46.
struct hostent* Gethostbyname_ex_(const char* name, int options);
struct hostent* Gethostbyname_(const char* name);
struct hostent* Gethostbyaddr_(const void* address, int length, int type);
int isValidHost_(const char* name);
char* getHostOfficialByName_(const char* name);
char* getHostOfficialByAddr_(const void* address);
char* getHostFirstAddr_(const char* name);
struct hostent* getHostEntryByName_(const char* name);
struct hostent* getHostEntryByAddr_(const void* address);
// Forced reloads; a failed reload still answers from the old entry.
char* refreshHostAddr_(const char* name);
char* refreshHostName_(const void* address);

// The resolver's answer: without a host network filter all its addresses
// (preferred networks of ANK_PREFERRED_IP_MASK first); with one, only the
// address of the lowest filter order. Process-wide storage.
struct hostent* filteredGetHostByName(const char* name);
// The virtual host name, else the canonical name of this host; none.
char* getMyOfficialHostName_(void);
// "<dotted address>:<port>" in a buffer the next call replaces.
char* sockAddrToString_(const struct sockaddr_in* address);
// Cuts the name at its first "." (in place): where the dot was, or none.
char* cutAtFirstDot_(char* name);

// "<host>:<base>" with service id 0..3: base + id; another id: base (with
// an error line); no ":": -1.
int Getportbyhost_(const char* virtualHost, int serviceId);
// The address's host entry named "<name>:<port>" when the port (the
// record's, else the address's) differs from port (network order), else
// "<name>". A process-wide copy valid until the next call; the cache keeps
// the canonical name.
struct hostent* getHostByAddrPort_(const struct sockaddr_in* address, const struct servent* record, int port);
// Starts this host's extra daemons of the host map (the file "hostmap" in
// the configuration folder: "<host> <count>") with "-m <host>:<port>",
// ports base + 10, base + 20, ... of QRT_MOX_PORT; this process becomes
// "<host>:<base>". logChoice below 2: the configured log folder, else
// standard error.
void startVirtualClusterDaemons(const char* daemonName, char** argv, int argc, int logChoice);

#ifdef __cplusplus
}
#endif

#endif
