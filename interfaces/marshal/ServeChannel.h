#ifndef INTERFACES_SERVECHANNEL_H
#define INTERFACES_SERVECHANNEL_H

#include "messaging/calls/Stub.h"

#include <ace/Unbounded_Set.h>

#include <cerrno>
#include <new>

namespace corvCDRMarshal {

// Serves interface X on an accepted channel: a stub named after X, a server
// made by makeServer(stub) (which takes over the stub), a proxy RespProxy
// named after the reverse interface Resp on the same channel and its sender
// RespClient given to the server (setClient), then X's prototypes bound with
// the server as their target. The sender is in place before the first call
// can be dispatched. When anything cannot be made (errno ENOMEM) or bound,
// what was made is let go and nothing holds the channel, so it closes.
// Returns the server (no reference taken for the caller), or null.
template <class X, class Resp, class RespProxy, class RespClient, class MakeServer>
auto serveChannel(tranzo::Channel* channel, MakeServer makeServer) -> decltype(makeServer(nullptr)) {
    tranzo::Stub* stub = new (std::nothrow) tranzo::Stub(X::InterfaceNameTable[0], channel);
    if (stub == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    auto* server = makeServer(stub);
    if (server == nullptr) {
        stub->destroy();
        errno = ENOMEM;
        return nullptr;
    }
    RespProxy* proxy = new (std::nothrow) RespProxy(Resp::InterfaceNameTable[0], channel);
    RespClient* sender = proxy ? new (std::nothrow) RespClient(proxy) : nullptr;
    if (sender == nullptr) {
        if (proxy) proxy->release();
        server->destroy();
        errno = ENOMEM;
        return nullptr;
    }
    server->setClient(sender);
    try {
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        X::registerPrototypes(prototypes);
        if (stub->bind(prototypes, server) == 0) return server;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
    }
    server->destroy();
    return nullptr;
}

}  // namespace corvCDRMarshal

#endif
