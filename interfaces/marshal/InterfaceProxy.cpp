#include "interfaces/marshal/InterfaceProxy.h"

namespace corvCDRMarshal {

InterfaceProxy::InterfaceProxy(const char* name, ACE_Event* event)
    : tranzo::Proxy(name, ACE_Time_Value::zero), connectEvent(event), connectResult(0) {}

InterfaceProxy::InterfaceProxy(const char* name, tranzo::Channel* channel)
    : tranzo::Proxy(name, channel, ACE_Time_Value::zero), connectEvent(nullptr), connectResult(0) {}

void InterfaceProxy::connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    connectResult = code;
    tranzo::Proxy::connect_CB(code, peerName, channel);
    if (connectEvent) connectEvent->signal();
}

}  // namespace corvCDRMarshal
