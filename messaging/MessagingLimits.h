#ifndef MESSAGING_MESSAGINGLIMITS_H
#define MESSAGING_MESSAGINGLIMITS_H

#include "CdrInput.h"

#include <cstdint>

// Process-wide limits on what a peer may make this process do. Set them
// before the first connection; they are read on every frame and handshake.
namespace tranzo {

// The largest body a received frame may announce; a larger one is refused
// before anything is allocated and its connection closed. The default, 1 GiB,
// is above the client API's largest message (800,000,000 bytes of common data).
// It is the one frame-size setting of the process: the CDR readers check
// every count and length against the same value (vor::maxFrameSize).
const uint32_t DEFAULT_MAX_FRAME_BODY = static_cast<uint32_t>(vor::DEFAULT_MAX_FRAME_SIZE);
uint32_t maxFrameBodyLength();
void setMaxFrameBodyLength(uint32_t bytes);

// Milliseconds a new connection has to complete the name handshake before it
// is closed; 0 sets no limit. Default 30 s.
const int32_t DEFAULT_HANDSHAKE_TIME_LIMIT_MS = 30000;
int32_t handshakeTimeLimitMs();
void setHandshakeTimeLimitMs(int32_t milliseconds);

}  // namespace tranzo

#endif
