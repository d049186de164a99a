#ifndef ANK_BASE_HOSTENT_FILE_H
#define ANK_BASE_HOSTENT_FILE_H

// Host entries (IPv4) from the cluster's hosts file, the file "hosts" in the
// configuration folder (ANK_CONFDIR in orchestration mode, else
// QRT_CONFDIR): by name through a hash cache of the file built once per
// process (unless the host-cache-disable setting has a value), honouring
// host-name ranges and the host network filter; by address from the file.
// Results live in the library; the next call of the same function may
// replace them. One thread at a time.

#include <netdb.h>

#ifdef __cplusplus
extern "C" {
#endif

struct hostent* my_gethostbyname(const char* name);
// address: 4 bytes in network order.
struct hostent* my_gethostbyaddr(const void* address);
// Builds the hosts-file cache on the first call; later calls do nothing.
void mkHashCache(void);
struct hostent* gethashCacheEnt(const char* name);

#ifdef __cplusplus
}

#include <string>
// The configuration folder of the hosts and host-map files ("" when unset).
std::string hostConfDir_();
#endif

#endif
