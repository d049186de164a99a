#include "MessagingLimits.h"

#include <atomic>

namespace tranzo {

namespace {
std::atomic<uint32_t> maxBody(DEFAULT_MAX_FRAME_BODY);
std::atomic<int32_t> handshakeLimit(DEFAULT_HANDSHAKE_TIME_LIMIT_MS);
}  // namespace

uint32_t maxFrameBodyLength() { return maxBody.load(std::memory_order_relaxed); }
void setMaxFrameBodyLength(uint32_t bytes) { maxBody.store(bytes, std::memory_order_relaxed); }

int32_t handshakeTimeLimitMs() { return handshakeLimit.load(std::memory_order_relaxed); }
void setHandshakeTimeLimitMs(int32_t milliseconds) {
    handshakeLimit.store(milliseconds > 0 ? milliseconds : 0, std::memory_order_relaxed);
}

}  // namespace tranzo
