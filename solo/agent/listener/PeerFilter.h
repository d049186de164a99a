#ifndef SOLO_AGENT_PEERFILTER_H
#define SOLO_AGENT_PEERFILTER_H

#include "solo/agent/support/RudResourceConf.h"

#include <cstdint>
#include <set>

class ACE_INET_Addr;

// Who may send the agent commands.
//
// A peer on this host (a loopback address, one of this host's own addresses,
// or any peer whose socket is in this host's socket table) must run as the
// agent's own user or as root: any other local user could otherwise have the
// agent start programs as the agent's user. A peer whose owner cannot be told
// is refused.
//
// A peer on another host must have an address that a host line of the
// resource file resolves to. When every host line names this host the agent
// listens on the loopback address only.
class PeerFilter {
public:
    void build(const RudResourceConf::HostTable& hosts);
    bool loopbackOnly() const { return loopbackOnly_; }
    // The address rule alone (for a peer on another host).
    bool allows(const ACE_INET_Addr& peer) const;
    // Whether the address is this host's own (loopback or an interface address).
    bool isLocal(const ACE_INET_Addr& peer) const;
    // The whole rule for an accepted connection; a refusal is logged with the
    // peer's address (and, for a local peer, its user).
    bool admits(int connection, const ACE_INET_Addr& peer) const;

private:
    bool loopbackOnly_ = true;
    std::set<uint32_t> allowed_;
    std::set<uint32_t> local_;
};

#endif
