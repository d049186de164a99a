/*
 * Keeps the process-wide limits for frames and handshakes. The frame size is stored in the vor
 * setting, the others in atomics here, which threads may read and set without a lock.
 */
#include "messaging/core/MessagingLimits.h"

#include "base/VorLogger.h"
#include "common/text/BoundedSetting.h"

#include <atomic>

namespace tranzo {

namespace {
VOR_LOGGER(limitsLogger, "tranzo.MessagingLimits")

// Not yet read from the environment.
const int32_t UNREAD = -1;
std::atomic<int32_t> handshakeLimit(UNREAD);
std::atomic<uint32_t> handshakeFrame(DEFAULT_HANDSHAKE_FRAME_LIMIT);
std::atomic<int32_t> pendingPerPeer(DEFAULT_PENDING_HANDSHAKES_PER_PEER);
}  // namespace

uint32_t maxFrameBodyLength() {
    // A plain cast would wrap a larger size: 2^32 would become 0.
    size_t limit = vor::maxFrameSize();
    return limit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit);
}
void setMaxFrameBodyLength(uint32_t bytes) { vor::setMaxFrameSize(bytes); }

int32_t handshakeTimeLimitMs() {
    int32_t limit = handshakeLimit.load(std::memory_order_relaxed);
    if (limit != UNREAD) return limit;
    const int32_t read = static_cast<int32_t>(boundedsetting::fromEnvironment(
        "KELO_HANDSHAKE_TIME_LIMIT_MS", 0, 600000, DEFAULT_HANDSHAKE_TIME_LIMIT_MS, limitsLogger()));
    // A value set meanwhile holds.
    return handshakeLimit.compare_exchange_strong(limit, read) ? read : limit;
}
void setHandshakeTimeLimitMs(int32_t milliseconds) {
    // Negative values become 0 (no limit), which also keeps UNREAD from being stored by a caller.
    handshakeLimit.store(milliseconds > 0 ? milliseconds : 0, std::memory_order_relaxed);
}

uint32_t handshakeFrameLimit() {
    const uint32_t limit = handshakeFrame.load(std::memory_order_relaxed);
    // A frame limit of 1000 lowers the default 4096 to 1000.
    return limit < maxFrameBodyLength() ? limit : maxFrameBodyLength();
}
void setHandshakeFrameLimit(uint32_t bytes) { handshakeFrame.store(bytes, std::memory_order_relaxed); }

int32_t pendingHandshakesPerPeer() { return pendingPerPeer.load(std::memory_order_relaxed); }
void setPendingHandshakesPerPeer(int32_t connections) {
    pendingPerPeer.store(connections > 0 ? connections : 0, std::memory_order_relaxed);
}

}  // namespace tranzo
