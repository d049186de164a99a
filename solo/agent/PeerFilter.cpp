#include "PeerFilter.h"

#include "HostNames.h"
#include "VorUtil.h"

#include <ace/INET_Addr.h>

namespace {
bool isLoopback(uint32_t address) { return (address >> 24) == 127; }
}  // namespace

void PeerFilter::build(const RudResourceConf::HostTable& hosts) {
    loopbackOnly_ = true;
    allowed_.clear();
    for (const auto& entry : hosts) {
        if (!isLocalHost(entry.second.getHost())) loopbackOnly_ = false;
        for (uint32_t address : hostnames::resolveAll(entry.second.getHost())) allowed_.insert(address);
    }
    // This host's own addresses: a local client may connect through any of them.
    for (uint32_t address : hostnames::resolveAll(vor::getHostName())) allowed_.insert(address);
}

bool PeerFilter::allows(const ACE_INET_Addr& peer) const {
    if (peer.get_type() != AF_INET) return false;
    uint32_t address = peer.get_ip_address();
    return isLoopback(address) || allowed_.count(address) != 0;
}
