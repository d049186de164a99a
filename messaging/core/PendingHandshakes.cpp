/*
 * Limits the unfinished handshakes of each peer address. At the limit, admit() moves the peer's
 * oldest connection from the count to the dropped set, where dropped() finds it until finish().
 * One mutex guards the containers, which must change together.
 */
#include "messaging/core/PendingHandshakes.h"

#include "messaging/core/Channel.h"
#include "messaging/core/MessagingLimits.h"

#include <algorithm>

namespace tranzo {

Channel* PendingHandshakes::admit(Channel* connection, uint32_t peerAddress) {
    const int32_t limit = pendingHandshakesPerPeer();
    std::lock_guard<std::mutex> guard(lock_);
    std::deque<Channel*>& connections = perPeer_[peerAddress];
    Channel* oldest = nullptr;
    if (limit > 0 && static_cast<int32_t>(connections.size()) >= limit) {
        // With a limit of 2 and A, B waiting, C pushes out A and leaves B, C. The caller gets A
        // with a reference added for it.
        oldest = connections.front();
        connections.pop_front();
        peerOf_.erase(oldest);
        dropped_.insert(oldest);
        // Still alive: a counted channel's handshake holds it until finish().
        oldest->reference();
    }
    connections.push_back(connection);
    peerOf_[connection] = peerAddress;
    return oldest;
}

bool PendingHandshakes::dropped(const Channel* connection) {
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_.count(connection) > 0;
}

void PendingHandshakes::finish(const Channel* connection) {
    std::lock_guard<std::mutex> guard(lock_);
    dropped_.erase(connection);
    auto found = peerOf_.find(connection);
    // A dropped connection already left the count in admit(), so erasing its mark was enough.
    if (found == peerOf_.end()) return;
    auto counted = perPeer_.find(found->second);
    if (counted != perPeer_.end()) {
        std::deque<Channel*>& connections = counted->second;
        connections.erase(std::find(connections.begin(), connections.end(), connection));
        if (connections.empty()) perPeer_.erase(counted);
    }
    peerOf_.erase(found);
}

}  // namespace tranzo
