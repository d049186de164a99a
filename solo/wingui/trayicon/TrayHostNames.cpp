#include "solo/wingui/trayicon/TrayHostNames.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <unistd.h>

namespace kelotray {

const char* const kOwnHostType = "Linux64";

HostEntry splitEntry(const std::string& entry)
{
    size_t comma = entry.find(',');
    if (comma == std::string::npos)
        return {entry, ""};
    return {entry.substr(0, comma), entry.substr(comma + 1)};
}

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool resolveIPv4(const std::string& name, uint32_t* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    *address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return true;
}

bool isSameHost(const std::string& a, const std::string& b, const Resolver& resolver)
{
    size_t n = std::min(a.size(), b.size());
    size_t dotA = a.find('.');
    size_t dotB = b.find('.');
    bool dotsFit = (dotA == std::string::npos || dotA <= n) && (dotB == std::string::npos || dotB <= n);
    if (dotsFit && ::strncasecmp(a.c_str(), b.c_str(), n) == 0) {
        const std::string& longer = a.size() >= b.size() ? a : b;
        if (a.size() == b.size() || longer[n] == '.')
            return true;
    }
    if (dotA == std::string::npos && dotB == std::string::npos)
        return false;
    uint32_t addressA = 0, addressB = 0;
    return resolver(a, &addressA) && resolver(b, &addressB) && addressA == addressB;
}

std::string resolveOwnHostName(const std::vector<HostEntry>& hosts, const std::string& localHost)
{
    for (const HostEntry& host : hosts)
        if (isSameHost(host.name, localHost))
            return host.name;
    return localHost;
}

std::string localHostName()
{
    char name[260] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return "";
    return name;
}

}  // namespace kelotray
