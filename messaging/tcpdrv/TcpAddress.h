#ifndef MESSAGING_TCPDRV_TCPADDRESS_H
#define MESSAGING_TCPDRV_TCPADDRESS_H

#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace tranzoTcpDrv {

// A socket address of the TCP drivers: IPv4 (AF_INET) unless the text is a
// bracketed IPv6 literal ("[::1]:80").
struct InetAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Splits "host:port", "[v6]:port" or "port" (no host: any address).
bool splitHostPort(const char* text, std::string& host, std::string& port, bool& bracketed);

// Parses the forms above; the port is a decimal number or a service name, the
// host a numeric address or a name ("" or "*" for any address). 0, or the
// system's error number: 22 for a malformed text, 11003 for a host that is
// not found, 10047 for an address family that is not supported.
int32_t parseInetAddress(const char* text, InetAddress& out);

}  // namespace tranzoTcpDrv

#endif
