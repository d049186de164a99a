#include "messaging/tcpdrv/ConnectHostName.h"

#include "messaging/tcpdrv/TcpLog.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <unistd.h>

namespace tranzoTcpDrv {

namespace {

bool dotted(const std::string& name) { return name.find('.') != std::string::npos; }

std::string canonicalName(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    std::string result;
    int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc == 0 && list && list->ai_canonname) result = list->ai_canonname;
    if (rc != 0) TCPDRV_LOG("TcpAcceptor::getConnectAddr() : gethostbyname_r() h_error - %d", rc);
    if (list) freeaddrinfo(list);
    return result;
}

bool firstIPv4(const std::string& name, in_addr& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    out = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
    return true;
}

}  // namespace

std::string reverseDnsQuery(uint32_t addressNetworkOrder) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&addressNetworkOrder);
    char query[64];
    std::snprintf(query, sizeof(query), "%d.%d.%d.%d.in-addr.arpa.", b[3], b[2], b[1], b[0]);
    struct __res_state state;
    std::memset(&state, 0, sizeof(state));
    if (res_ninit(&state) != 0) return std::string();
    state.retrans = 1;
    state.retry = 1;
    unsigned char answer[NS_PACKETSZ * 4];
    int length = res_nquery(&state, query, ns_c_in, ns_t_ptr, answer, sizeof(answer));
    std::string result;
    if (length > 0) {
        ns_msg message;
        if (ns_initparse(answer, length, &message) == 0) {
            int count = ns_msg_count(message, ns_s_an);
            for (int i = 0; i < count && result.empty(); ++i) {
                ns_rr record;
                if (ns_parserr(&message, ns_s_an, i, &record) != 0) continue;
                if (ns_rr_type(record) != ns_t_ptr) continue;
                char name[NS_MAXDNAME];
                if (dn_expand(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record), name, sizeof(name)) >= 0)
                    result = name;
            }
        }
    } else {
        TCPDRV_LOG("TcpAcceptor::getConnectAddr() : DnsQuery() error - %s", hstrerror(state.res_h_errno));
    }
    res_nclose(&state);
    if (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

std::string connectHostName(const sockaddr* address) {
    std::string name;
    in_addr v4{};
    bool haveV4 = false;
    char numeric[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET) {
        v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        haveV4 = true;
        inet_ntop(AF_INET, &v4, numeric, sizeof(numeric));
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, numeric, sizeof(numeric));
    }
    bool wildcard = (address->sa_family == AF_INET && v4.s_addr == htonl(INADDR_ANY)) ||
                    (address->sa_family == AF_INET6 &&
                     IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr));
    if (wildcard) {
        char host[256] = "";
        if (gethostname(host, sizeof(host) - 1) == 0) name = host;
        if (!name.empty() && address->sa_family == AF_INET) haveV4 = firstIPv4(name, v4);
    } else {
        char host[NI_MAXHOST];
        socklen_t length = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (getnameinfo(address, length, host, sizeof(host), nullptr, 0, NI_NAMEREQD) == 0) name = host;
    }
    if (name.empty()) name = numeric;
    if (!dotted(name)) {
        std::string canonical = canonicalName(name);
        if (dotted(canonical)) name = canonical;
    }
    bool numericName = name == numeric;
    if ((!dotted(name) || numericName) && haveV4 && (ntohl(v4.s_addr) >> 24) != 127 &&
        v4.s_addr != htonl(INADDR_ANY)) {
        std::string ptr = reverseDnsQuery(v4.s_addr);
        if (dotted(ptr)) name = ptr;
    }
    return name;
}

}  // namespace tranzoTcpDrv
