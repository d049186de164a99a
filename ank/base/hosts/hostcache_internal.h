#ifndef ANK_BASE_HOSTCACHE_INTERNAL_H
#define ANK_BASE_HOSTCACHE_INTERNAL_H

// State shared by the host-entry cache's files.

#include <string>

// The process's own name: a virtual host name (from VIRTUAL_HOSTNAME or the
// virtual-cluster start), the virtual-cluster flag, the cached official name.
struct OwnHostState {
    bool virtualCluster = false;
    std::string virtualName;
    std::string officialName;
};

OwnHostState& ownHostState();

#endif
