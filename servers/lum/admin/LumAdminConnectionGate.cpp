#include "servers/lum/admin/LumAdminConnectionGate.h"

#include <unistd.h>

LumAdminConnectionGate* LumAdminConnectionGate::instance() {
    static LumAdminConnectionGate gate;
    return &gate;
}

void LumAdminConnectionGate::setLimits(int32_t total, int32_t perPeer) {
    std::lock_guard<std::mutex> guard(lock_);
    total_ = total > 0 ? total : DEFAULT_MAX_CONNECTIONS;
    perPeer_ = perPeer > 0 ? perPeer : DEFAULT_MAX_PEER_CONNECTIONS;
}

LumAdminConnectionGate::Admission LumAdminConnectionGate::admit(int socket, uint32_t peerAddress,
                                                                bool beyondPeerLimit) {
    std::lock_guard<std::mutex> guard(lock_);
    if (static_cast<int32_t>(peerOf_.size()) >= total_) return TOTAL_FULL;
    auto counted = perPeerCount_.find(peerAddress);
    if (!beyondPeerLimit && counted != perPeerCount_.end() && counted->second >= perPeer_) return PEER_FULL;
    peerOf_[socket] = peerAddress;
    ++perPeerCount_[peerAddress];
    return ADMITTED;
}

void LumAdminConnectionGate::forget(int socket) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = peerOf_.find(socket);
    if (found == peerOf_.end()) return;
    auto counted = perPeerCount_.find(found->second);
    if (counted != perPeerCount_.end() && --counted->second <= 0) perPeerCount_.erase(counted);
    peerOf_.erase(found);
}

void LumAdminConnectionGate::close(int socket) {
    // Forgotten before the close: the number may come back at once with the
    // next accepted connection.
    forget(socket);
    if (socket >= 0) ::close(socket);
}

size_t LumAdminConnectionGate::openConnections() const {
    std::lock_guard<std::mutex> guard(lock_);
    return peerOf_.size();
}
