#ifndef SERVERS_LUM_IORKGONECALLBACK_H
#define SERVERS_LUM_IORKGONECALLBACK_H

#include "servers/lum/orks/IOrk.h"

#include <ace/SString.h>

#include <vector>

// What a handle asks of the registry that made it: tell that a state
// time-out ended its manager, and find the handle that holds a consumer.
// (The wire handle of administration requests is IOrkCallBack.)
class IOrkGoneCallBack {
public:
    virtual ~IOrkGoneCallBack() = default;
    virtual void orkGone(const ACE_CString& orkId) = 0;
    // True with the first handle whose consumer id is exactly the given one
    // and whose consumer is registered.
    virtual bool findConsumerOrk(const ACE_CString& consumerId, Ref<IOrk>& ork) = 0;
    // The names of the applications whose handles hold a session-manager slot.
    virtual std::vector<ACE_CString> slotHolders() = 0;
};

#endif
