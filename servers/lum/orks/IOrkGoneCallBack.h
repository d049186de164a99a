#ifndef SERVERS_LUM_IORKGONECALLBACK_H
#define SERVERS_LUM_IORKGONECALLBACK_H

#include "servers/lum/contracts/IOrk.h"

#include <ace/SString.h>

#include <vector>

// What a handle asks of the registry that made it: tell that a state
// time-out ended its manager, find the handle that holds a consumer, and
// learn who holds the session-manager slots.
// (The wire handle of administration requests is IOrkCallBack.)
class IOrkGoneCallBack {
public:
    virtual ~IOrkGoneCallBack() = default;
    virtual void orkGone(const ACE_CString& orkId) = 0;
    // True with the first handle whose consumer id is exactly the given one
    // and whose consumer is registered.
    virtual bool findConsumerOrk(const ACE_CString& consumerId, Ref<IOrk>& ork) = 0;
    // The applications whose handles hold a session-manager slot, with what
    // their session managers last told of their open sessions.
    struct SlotHolder {
        ACE_CString application;
        IOrk::SessionReport report;
        // Told to have no open session.
        bool idle() const { return report.at != 0 && report.openSessions == 0; }
    };
    virtual std::vector<SlotHolder> slotHolders() = 0;
    // Asks the session managers of the slot holders how many sessions they
    // have open, without waiting: each answer is noted on its handle.
    virtual void askSlotHolders() = 0;
};

#endif
