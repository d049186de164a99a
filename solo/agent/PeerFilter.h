#ifndef SOLO_AGENT_PEERFILTER_H
#define SOLO_AGENT_PEERFILTER_H

#include "RudResourceConf.h"

#include <cstdint>
#include <set>

class ACE_INET_Addr;

// Who may send the agent commands. When every host line of the resource file
// names this host the agent listens on the loopback address only; otherwise it
// listens on every address and takes commands only from this host (loopback)
// and from the addresses the host lines resolve to.
class PeerFilter {
public:
    void build(const RudResourceConf::HostTable& hosts);
    bool loopbackOnly() const { return loopbackOnly_; }
    bool allows(const ACE_INET_Addr& peer) const;

private:
    bool loopbackOnly_ = true;
    std::set<uint32_t> allowed_;
};

#endif
