#include "solo/agent/listener/PeerFilter.h"

#include "solo/agent/support/AgentMessages.h"
#include "base/HostNames.h"
#include "base/KeloI18n.h"
#include "platform/peercred/PeerCredentials.h"
#include "solo/agent/listener/RequestReader.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <ace/INET_Addr.h>
#include <log4cxx/logger.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {
VOR_LOGGER(peerFilterLogger, "agent")

bool isLoopback(uint32_t address) { return (address >> 24) == 127; }

// Every IPv4 address of this host's interfaces, host byte order.
std::set<uint32_t> interfaceAddresses() {
    std::set<uint32_t> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            found.insert(ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
    freeifaddrs(list);
    return found;
}
}  // namespace

void PeerFilter::build(const RudResourceConf::HostTable& hosts) {
    loopbackOnly_ = true;
    allowed_.clear();
    for (const auto& entry : hosts) {
        if (!isLocalHost(entry.second.getHost())) loopbackOnly_ = false;
        for (uint32_t address : hostnames::resolveAll(entry.second.getHost())) allowed_.insert(address);
    }
    local_ = interfaceAddresses();
    // This host's own addresses: a local client may connect through any of them.
    for (uint32_t address : hostnames::resolveAll(vor::getHostName())) {
        allowed_.insert(address);
        local_.insert(address);
    }
}

bool PeerFilter::allows(const ACE_INET_Addr& peer) const {
    if (peer.get_type() != AF_INET) return false;
    uint32_t address = peer.get_ip_address();
    return isLoopback(address) || allowed_.count(address) != 0;
}

bool PeerFilter::isLocal(const ACE_INET_Addr& peer) const {
    if (peer.get_type() != AF_INET) return false;
    uint32_t address = peer.get_ip_address();
    return isLoopback(address) || local_.count(address) != 0;
}

bool PeerFilter::admits(int connection, const ACE_INET_Addr& peer) const {
    const std::optional<uid_t> owner = peercred::peerUid(connection);
    // A socket found in this host's table is a local peer whatever its address.
    if (owner || isLocal(peer)) {
        if (peercred::isOwnerOrRoot(owner)) return true;
        const ACE_CString text =
            vor::formatMessage(agent_msg::PEER_NOT_OWNER, peerText(peer), peercred::uidText(owner).c_str());
        // Refused all the same, but a socket no longer in the table is most
        // often a client of this host that closed it before it was looked
        // at (a status request, a process that ended): no alarm for it.
        if (owner)
            LOG4CXX_ERROR(peerFilterLogger(), text.c_str());
        else
            LOG4CXX_INFO(peerFilterLogger(), text.c_str());
        return false;
    }
    if (allows(peer)) return true;
    LOG4CXX_ERROR(peerFilterLogger(), vor::formatMessage(agent_msg::PEER_REFUSED, peerText(peer)).c_str());
    return false;
}
