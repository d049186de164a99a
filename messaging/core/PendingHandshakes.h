#ifndef MESSAGING_PENDINGHANDSHAKES_H
#define MESSAGING_PENDINGHANDSHAKES_H

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace tranzo {

class Channel;

// An acceptor's connections whose name handshake is not done yet, per peer
// address in the order they came, so that one peer cannot hold an unbounded
// number of them (pendingHandshakesPerPeer()). Safe for any thread.
class PendingHandshakes {
public:
    // Counts the connection under its peer. When the peer holds the limit
    // already, its oldest unfinished connection stops being counted and is
    // returned with a reference taken for the caller, who closes it: a peer
    // that never finishes its handshakes then cannot lock out the ones that
    // do. Null when none had to go.
    Channel* admit(Channel* connection, uint32_t peerAddress);
    // True when admit() returned the connection for closing: one whose
    // handshake was still being sent had nothing to close yet, so its
    // acceptor closes it once it has.
    bool dropped(const Channel* connection);
    // The connection's handshake ended (done or failed); an unknown one is ignored.
    void finish(const Channel* connection);

private:
    std::mutex lock_;
    std::set<const Channel*> dropped_;
    std::map<uint32_t, std::deque<Channel*>> perPeer_;
    std::map<const Channel*, uint32_t> peerOf_;
};

}  // namespace tranzo

#endif
