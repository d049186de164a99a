#ifndef PLATFORM_PEERCRED_SOCKETTABLE_H
#define PLATFORM_PEERCRED_SOCKETTABLE_H

#include <netinet/in.h>
#include <sys/types.h>

// The two readers of the kernel's TCP socket table behind peercred::peerUid,
// each usable on its own. Both look for the socket whose own address is
// `remote` and whose peer address is `local` (the other end of an accepted
// connection) and give the uid that owns it.
namespace peercred {

enum class TableAnswer {
    OWNER,        // the socket is there and a process holds it: uid is set
    NO_OWNER,     // no such socket, or one that no process holds any more
    UNAVAILABLE,  // the table could not be read this way
};

// NETLINK_SOCK_DIAG, one exact lookup.
TableAnswer lookupByNetlink(const sockaddr_in& local, const sockaddr_in& remote, uid_t& uid);
// /proc/net/tcp of this process's network namespace.
TableAnswer lookupByProcTable(const sockaddr_in& local, const sockaddr_in& remote, uid_t& uid);

}  // namespace peercred

#endif
