#ifndef SERVERS_ORK_FRONTEND_CHANNELRECEIVER_H
#define SERVERS_ORK_FRONTEND_CHANNELRECEIVER_H

#include "messaging/calls/CallCompletion.h"
#include "messaging/core/Channel.h"
#include "servers/ork/frontend/ChannelParts.h"
#include "interfaces/client/ReceiverNames.h"
#include "base/Referable.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace tranzo {
class Channel;
}

namespace frontend {

// Stands between one channel's stub and the connection or session it
// serves, so that the end of reception names its channel. A client that
// reconnects moves its receiver onto a new channel while the old one may
// still be closing; the old channel's end must not take the new one down.
// Received calls and send results go to the owner unchanged; the end goes
// to Owner::channelEnded(error, channel). The channel is only compared,
// never used: the stub that reports its end still holds it.
template <class Owner>
class ChannelReceiver : public tranzo::CallCompletion {
public:
    ChannelReceiver(const ChannelReceiver&) = delete;
    ChannelReceiver& operator=(const ChannelReceiver&) = delete;
    // One reference for the caller; null without memory.
    static ChannelReceiver* create(Owner* owner, const tranzo::Channel* channel) {
        return new (std::nothrow) ChannelReceiver(owner, channel);
    }

    void notify(tranzo::Call* call, int32_t error) override { owner_->notify(call, error); }
    void complete(int32_t error, tranzo::Call* call) override {
        if (call == nullptr && error != 0)
            owner_->channelEnded(error, channel_);
        else
            owner_->complete(error, call);
    }
    tranzo::CallCompletion* reference() override {
        references_.fetch_add(1);
        return this;
    }
    int release() override {
        const int32_t left = references_.fetch_sub(1) - 1;
        if (left == 0) delete this;
        return left;
    }

private:
    ChannelReceiver(Owner* owner, const tranzo::Channel* channel) : owner_(owner), channel_(channel) {}
    ~ChannelReceiver() override = default;

    const Ref<Owner> owner_;
    const tranzo::Channel* const channel_;
    std::atomic<int32_t> references_{1};
};

// Binds interface X's receiver for the owner on the channel through a
// ChannelReceiver, as corvCDRMarshal::bindReceiver does for the owner itself.
template <class X, class Owner>
int32_t bindChannelReceiver(tranzo::Channel* channel, Owner* owner, ACE_CString& name, tranzo::Stub*& stub) {
    stub = nullptr;
    ChannelReceiver<Owner>* receiver = ChannelReceiver<Owner>::create(owner, channel);
    if (receiver == nullptr) return -1;
    const int32_t result = corvCDRMarshal::bindReceiver(channel, &X::registerPrototypes, receiver, name, stub);
    receiver->release();  // the stub holds it from here
    return result;
}

// Moves the owner's receiver onto the channel: bound under the name in
// guid (a new one when the channel holds that name already) outside the
// owner's lock, since channels call in with their own locks held and their
// calls take the owner's. Under the lock the channel, name and stub go into
// the owner's fields; what detach takes out of them (a switch that ran at
// the same time) is released after. The bind's result.
template <class X, class Owner, class Lock, class Detach>
int32_t moveChannelReceiver(tranzo::Channel* channel, Owner* owner, Lock& lock, ACE_CString& guid,
                            tranzo::Channel*& channelField, tranzo::Stub*& stubField, Detach detach) {
    ACE_CString name;
    {
        std::lock_guard<Lock> guard(lock);
        name = guid;
    }
    tranzo::Stub* stub = nullptr;
    const int32_t result = bindChannelReceiver<X>(channel, owner, name, stub);
    ChannelParts displaced;
    {
        std::lock_guard<Lock> guard(lock);
        displaced = detach();
        channelField = channel->reference();
        guid = name;
        stubField = stub;
    }
    displaced.release();
    return result;
}

}  // namespace frontend

#endif
