#ifndef MESSAGING_TCPDRV_CONNECTHOSTNAME_H
#define MESSAGING_TCPDRV_CONNECTHOSTNAME_H

#include <string>
#include <sys/socket.h>

namespace tranzoTcpDrv {

// The name under which peers reach a local address, fully qualified where
// the name service allows: the machine's name for a wildcard address, else
// the address's name; a name without a dot is replaced by its canonical name,
// and then by the answer of a reverse DNS query sent on the wire (PTR of
// d.c.b.a.in-addr.arpa., skipped for loopback addresses) when that has a dot.
// Falls back to the numeric address when nothing resolves.
std::string connectHostName(const sockaddr* address);

// A PTR query on the wire (no hosts file, no cache) for an IPv4 address in
// network order; empty when there is no answer. At most about two seconds.
std::string reverseDnsQuery(uint32_t addressNetworkOrder);

}  // namespace tranzoTcpDrv

#endif
