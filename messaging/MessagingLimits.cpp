/*
 * Forwards the frame limit to the vor setting and keeps the handshake limit in an atomic.
 */
#include "MessagingLimits.h"

#include <atomic>

namespace tranzo {

namespace {
std::atomic<int32_t> handshakeLimit(DEFAULT_HANDSHAKE_TIME_LIMIT_MS);
}  // namespace

uint32_t maxFrameBodyLength() {
    size_t limit = vor::maxFrameSize();
    // Clamps because a plain cast would turn a limit of 4294967296 into 0.
    return limit > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(limit);
}
void setMaxFrameBodyLength(uint32_t bytes) { vor::setMaxFrameSize(bytes); }

int32_t handshakeTimeLimitMs() { return handshakeLimit.load(std::memory_order_relaxed); }
void setHandshakeTimeLimitMs(int32_t milliseconds) {
    // Negative values are stored as 0, meaning no limit.
    handshakeLimit.store(milliseconds > 0 ? milliseconds : 0, std::memory_order_relaxed);
}

}  // namespace tranzo
