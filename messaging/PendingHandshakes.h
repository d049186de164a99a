#ifndef MESSAGING_PENDINGHANDSHAKES_H
#define MESSAGING_PENDINGHANDSHAKES_H

#include <cstdint>
#include <map>
#include <mutex>

namespace tranzo {

// An acceptor's count of connections whose name handshake is not done yet,
// per peer address, so that one peer cannot hold an unbounded number of them
// (pendingHandshakesPerPeer()). Safe for any thread.
class PendingHandshakes {
public:
    // Counts the connection under its key unless its peer holds the limit
    // already: false then, and nothing is counted.
    bool admit(const void* connection, uint32_t peerAddress);
    // The connection's handshake ended (done or failed); an unknown key is ignored.
    void finish(const void* connection);

private:
    std::mutex lock_;
    std::map<uint32_t, int32_t> perPeer_;
    std::map<const void*, uint32_t> peerOf_;
};

}  // namespace tranzo

#endif
