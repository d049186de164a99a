/*
 * Answers who owns the peer's socket by passing both addresses unchanged to peercred.
 */
#include "servers/ork/frontend/PeerCheck.h"

#include "platform/peercred/PeerCredentials.h"

namespace frontend {

std::optional<uid_t> PeerCheck::peerUid(const sockaddr_in& local, const sockaddr_in& remote) const {
    return peercred::peerUid(local, remote);
}

}  // namespace frontend
