#ifndef MESSAGING_MESSAGINGLIMITS_H
#define MESSAGING_MESSAGINGLIMITS_H

#include "common/wire/CdrInput.h"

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
// is closed; 0 sets no limit. Until set, KELO_HANDSHAKE_TIME_LIMIT_MS of the
// environment (0 to 600000), else the default 5 s: the stack's processes
// finish it in a moment, and a peer that does not cannot hold a connection
// for long.
const int32_t DEFAULT_HANDSHAKE_TIME_LIMIT_MS = 5000;
int32_t handshakeTimeLimitMs();
void setHandshakeTimeLimitMs(int32_t milliseconds);

// The largest body a frame may announce before the connection completed its
// name handshake: the handshake carries only the sender's name, so a peer
// that has not said who it is cannot make this process reserve more. Never
// above maxFrameBodyLength(). Default 4 KiB.
const uint32_t DEFAULT_HANDSHAKE_FRAME_LIMIT = 4096;
uint32_t handshakeFrameLimit();
void setHandshakeFrameLimit(uint32_t bytes);

// Connections from one peer address that an acceptor holds while their name
// handshake is not done; one more is closed at once. 0 sets no limit.
// Default 128: the stack's own processes finish the handshake in a moment.
const int32_t DEFAULT_PENDING_HANDSHAKES_PER_PEER = 128;
int32_t pendingHandshakesPerPeer();
void setPendingHandshakesPerPeer(int32_t connections);

}  // namespace tranzo

#endif
