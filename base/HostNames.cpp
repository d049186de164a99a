#include "base/HostNames.h"

#include "base/VorUtil.h"

#include <ace/INET_Addr.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>

namespace hostnames {

bool equalsIgnoreCase(const ACE_CString& a, const ACE_CString& b) {
    return a.length() == b.length() && strncasecmp(a.c_str(), b.c_str(), a.length()) == 0;
}

bool hasDot(const ACE_CString& name) { return name.find('.') != ACE_CString::npos; }

bool resolveToSameAddress(const ACE_CString& a, const ACE_CString& b) {
    ACE_INET_Addr first;
    ACE_INET_Addr second;
    if (first.set(static_cast<u_short>(1), a.c_str(), 1, AF_INET) != 0) return false;
    if (second.set(static_cast<u_short>(1), b.c_str(), 1, AF_INET) != 0) return false;
    return first == second;
}

std::vector<uint32_t> resolveAll(const ACE_CString& name) {
    std::vector<uint32_t> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0) return addresses;
    for (addrinfo* entry = result; entry; entry = entry->ai_next)
        addresses.push_back(ntohl(reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr));
    freeaddrinfo(result);
    return addresses;
}

bool sameHost(const ACE_CString& a, const ACE_CString& b) {
    if (!hasDot(a) && !hasDot(b)) return equalsIgnoreCase(a, b);
    return resolveToSameAddress(a, b);
}

}  // namespace hostnames

bool isLocalHost(const ACE_CString& name) {
    if (name.length() == 0) return false;
    ACE_CString self = vor::getHostName();
    if (hostnames::equalsIgnoreCase(name, self) || hostnames::equalsIgnoreCase(name, "localhost")) return true;
    if (!hostnames::hasDot(self) && !hostnames::hasDot(name)) return false;
    return hostnames::resolveToSameAddress(name, self);
}
