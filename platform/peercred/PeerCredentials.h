#ifndef PLATFORM_PEERCRED_PEERCREDENTIALS_H
#define PLATFORM_PEERCRED_PEERCREDENTIALS_H

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// Who is at the other end of an accepted TCP connection (IPv4) whose peer is
// on this host: the uid that owns the peer's socket, read from the kernel's
// socket table (NETLINK sock_diag; /proc/net/tcp when netlink cannot be used).
//
// The answer is empty ("unknown") when no socket of this host's table
// matches: a peer on another host, a peer that has already closed its socket
// (the kernel keeps no owner for a socket no process holds), or a descriptor
// that is not an IPv4 TCP socket. A listener that accepts only its own user
// treats "unknown" as refused; a client keeps its socket open until the
// server has answered or closed.
//
// The uid is that of the process that created the peer's socket.
namespace peercred {

// The peer's uid of an accepted (connected) socket descriptor.
std::optional<uid_t> peerUid(int acceptedSocket);
// The same from the accepted socket's two ends: `local` is this side's
// address, `remote` the peer's.
std::optional<uid_t> peerUid(const sockaddr_in& local, const sockaddr_in& remote);

// The rule of the stack's internal listeners: the uid is known and is this
// process's effective uid or root.
bool isOwnerOrRoot(const std::optional<uid_t>& uid);

// The uid in decimal, or "unknown", for log lines.
std::string uidText(const std::optional<uid_t>& uid);

// Whether the address is this host's own: a loopback address or an address
// of one of its interfaces.
bool isThisHost(const in_addr& address);

// The addresses (IPv4, host byte order) of the stack's hosts: the hosts the
// orchestration layer reports, resolved as the local agent resolves them. Set
// once at start by a process whose internal listeners take peers of other
// hosts; until then no peer of another host is admitted.
void setStackHosts(const std::set<uint32_t>& addresses);
bool isStackHost(const in_addr& address);

// What the rule of the stack's internal listeners says about an accepted
// socket. A peer on this host (its socket is in this host's table, or its
// address is this host's own) is admitted only when isOwnerOrRoot holds; a
// peer on another host only when its address is one of the stack's hosts
// (isStackHost). A descriptor that is not a connected IPv4 TCP socket is
// refused.
struct InternalPeer {
    bool admitted = false;
    // Whether the peer was judged as one of another host (by its address).
    bool otherHost = false;
    std::optional<uid_t> uid;
    // "a.b.c.d:port", or "unknown" when the peer's address cannot be read.
    std::string address;
};
InternalPeer checkInternalPeer(int acceptedSocket);

}  // namespace peercred

#endif
