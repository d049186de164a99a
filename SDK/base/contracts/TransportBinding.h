#ifndef SDK_BASE_TRANSPORTBINDING_H
#define SDK_BASE_TRANSPORTBINDING_H

#include "interfaces/client/ReceiverNames.h"

#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"

#include <cstdint>
#include <new>
#include <string>

namespace kelo {

// A client object's transport on one channel: the proxy to its manager-side
// peer and the stub that hands the peer's calls to the object.
struct TransportBinding {
    tranzo::Proxy* proxy = nullptr;  // null when it could not be made
    tranzo::Stub* stub = nullptr;    // null unless bound
    // The name asked for, or the fresh UUID text that replaced it because
    // another stub held it on the channel.
    std::string stubName;
    int32_t bound = -1;  // bindReceiver's result
};

// Makes the proxy and binds the receiver's stub. The caller holds none of
// the receiver's locks: the receiver's calls take the receiver's lock, and
// ending a binding waits for a call being handed to it, so binding (which
// may end what it bound) under that lock could deadlock with a call
// arriving on the same channel.
template <class X>
TransportBinding bindTransport(tranzo::Channel* channel, const std::string& peerName,
                               typename X::CallCompletionImp* receiver, const std::string& stubName) {
    TransportBinding made;
    made.stubName = stubName;
    if (channel) made.proxy = new (std::nothrow) tranzo::Proxy(peerName.c_str(), channel, ACE_Time_Value::zero);
    if (!made.proxy) return made;
    ACE_CString name(stubName.c_str());
    made.bound = corvCDRMarshal::bindReceiver<X>(channel, receiver, name, made.stub);
    made.stubName.assign(name.c_str(), name.length());
    return made;
}

// Destroys what a binding left over (the one it replaced), outside any lock.
inline void destroyTransport(tranzo::Proxy* proxy, tranzo::Stub* stub) {
    if (proxy) proxy->destroy();
    if (stub) stub->destroy();
}

}  // namespace kelo

#endif
