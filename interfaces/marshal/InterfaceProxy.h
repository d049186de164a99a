#ifndef INTERFACES_INTERFACEPROXY_H
#define INTERFACES_INTERFACEPROXY_H

#include "messaging/calls/Proxy.h"

#include <ace/Event.h>

#include <atomic>
#include <cstdint>

namespace corvCDRMarshal {

// Base of every generated XProxy: a proxy with no send time-out of its own
// (the process default applies) that remembers how its connect ended and
// signals the event it was made with, so its creator can wait for it.
class InterfaceProxy : public tranzo::Proxy {
public:
    // Not connected yet; the event (may be null) is signalled on connect_CB.
    InterfaceProxy(const char* name, ACE_Event* connectEvent);
    // Connected to the channel (a reference is taken on it).
    InterfaceProxy(const char* name, tranzo::Channel* channel);

    void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    // The code of the last connect_CB; 0 before one came.
    int32_t getConnectResult() const { return connectResult.load(); }

protected:
    ~InterfaceProxy() override = default;

    ACE_Event* connectEvent;
    std::atomic<int32_t> connectResult;
};

}  // namespace corvCDRMarshal

#endif
