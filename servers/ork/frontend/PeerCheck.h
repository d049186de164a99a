#ifndef SERVERS_ORK_FRONTEND_PEERCHECK_H
#define SERVERS_ORK_FRONTEND_PEERCHECK_H

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>

namespace frontend {

// Who owns the peer's socket of an accepted connection (the two ends'
// addresses), from the kernel's socket table; none when unknown.
class PeerCheck {
public:
    virtual ~PeerCheck() = default;
    virtual std::optional<uid_t> peerUid(const sockaddr_in& local, const sockaddr_in& remote) const;
};

}  // namespace frontend

#endif
