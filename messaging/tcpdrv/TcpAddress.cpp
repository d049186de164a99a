#include "messaging/tcpdrv/TcpAddress.h"

#include "messaging/driver/DriverErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace tranzoTcpDrv {

bool splitHostPort(const char* text, std::string& host, std::string& port, bool& bracketed) {
    bracketed = false;
    if (!text || !*text) return false;
    std::string t(text);
    if (t[0] == '[') {
        size_t close = t.find(']');
        if (close == std::string::npos || close + 1 >= t.size() || t[close + 1] != ':') return false;
        host = t.substr(1, close - 1);
        port = t.substr(close + 2);
        bracketed = true;
        return !port.empty();
    }
    size_t colon = t.rfind(':');
    if (colon == std::string::npos) {
        host.clear();
        port = t;
    } else {
        if (t.find(':') != colon) return false;  // an unbracketed IPv6 text
        host = t.substr(0, colon);
        port = t.substr(colon + 1);
    }
    return !port.empty();
}

int32_t parseInetAddress(const char* text, InetAddress& out) {
    std::string host, port;
    bool bracketed;
    if (!splitHostPort(text, host, port, bracketed)) return tranzodrv::ERR_INVAL;

    // The port: decimal, or a service name.
    uint16_t portNumber;
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    if (end != port.c_str() && *end == '\0') {
        if (p < 0 || p > 65535) return tranzodrv::ERR_INVAL;
        portNumber = static_cast<uint16_t>(p);
    } else {
        servent entry;
        servent* result = nullptr;
        char buffer[1024];
        if (getservbyname_r(port.c_str(), "tcp", &entry, buffer, sizeof(buffer), &result) != 0 || !result)
            return tranzodrv::ERR_INVAL;
        portNumber = ntohs(static_cast<uint16_t>(result->s_port));
    }

    std::memset(&out.storage, 0, sizeof(out.storage));
    int family = bracketed ? AF_INET6 : AF_INET;
    if (family == AF_INET) {
        sockaddr_in* in = reinterpret_cast<sockaddr_in*>(&out.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(portNumber);
        out.length = sizeof(sockaddr_in);
        if (host.empty() || host == "*") {
            in->sin_addr.s_addr = htonl(INADDR_ANY);
            return 0;
        }
        if (inet_pton(AF_INET, host.c_str(), &in->sin_addr) == 1) return 0;
    } else {
        sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(portNumber);
        out.length = sizeof(sockaddr_in6);
        if (host.empty()) {
            in6->sin6_addr = in6addr_any;
            return 0;
        }
        if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) return 0;
        return tranzodrv::ERR_INVAL;
    }

    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0 || !list) {
        if (list) freeaddrinfo(list);
        return rc == 0 ? tranzodrv::ERR_HOST_NOT_FOUND : tranzodrv::hostLookupError(rc, true);
    }
    reinterpret_cast<sockaddr_in*>(&out.storage)->sin_addr =
        reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return 0;
}

}  // namespace tranzoTcpDrv
