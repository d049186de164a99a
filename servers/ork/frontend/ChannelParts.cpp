/*
 * Splits the hand-over in two: take only moves pointers, release makes the calls.
 */
#include "servers/ork/frontend/ChannelParts.h"
#include "messaging/core/Channel.h"
#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"

namespace frontend {

ChannelParts ChannelParts::take(tranzo::Stub*& stub, tranzo::Proxy*& proxy, tranzo::Channel*& channel) {
    ChannelParts parts{stub, proxy, channel};
    stub = nullptr;
    proxy = nullptr;
    channel = nullptr;
    return parts;
}

// Call it once per taken set, since the pointers stay set here; null parts are skipped.
void ChannelParts::release() const {
    if (stub) stub->destroy();
    if (proxy) proxy->destroy();
    if (channel) channel->release();
}

}  // namespace frontend
