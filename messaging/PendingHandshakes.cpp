/*
 * Keeps two maps in step under one lock: a count per address, and the address of each connection,
 * so finish() needs only the connection.
 */
#include "messaging/PendingHandshakes.h"

#include "messaging/MessagingLimits.h"

namespace tranzo {

bool PendingHandshakes::admit(const void* connection, uint32_t peerAddress) {
    const int32_t limit = pendingHandshakesPerPeer();
    std::lock_guard<std::mutex> guard(lock_);
    int32_t& count = perPeer_[peerAddress];
    // A limit of 0 or less admits everyone but still counts.
    if (limit > 0 && count >= limit) {
        if (count == 0) perPeer_.erase(peerAddress);
        return false;
    }
    ++count;
    peerOf_[connection] = peerAddress;
    return true;
}

void PendingHandshakes::finish(const void* connection) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = peerOf_.find(connection);
    // Makes a second finish() for the same connection harmless.
    if (found == peerOf_.end()) return;
    auto counted = perPeer_.find(found->second);
    if (counted != perPeer_.end() && --counted->second <= 0) perPeer_.erase(counted);
    peerOf_.erase(found);
}

}  // namespace tranzo
