#ifndef MESSAGING_PROXY_H
#define MESSAGING_PROXY_H

#include "common/sync/CacheLine.h"
#include "common/sync/RecursiveFutexMutex.h"
#include "messaging/core/CompletionHandler.h"

#include <ace/SString.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tranzo {

class Call;
class CallCompletion;
class Channel;

// The sending side of one interface over one channel. A call goes out as
// the message "<name>::<method>" whose body is the call's marshalled
// arguments; name is the interface name or the name under which the peer
// bound its receiver. Sends are handed to the channel one at a time.
//
// Ownership of a call: once send returns 0 the call belongs to the send
// until the completion's notify(call, error), which disposes of it; a
// refused send leaves it with the caller. A proxy whose send was refused or
// failed loses its channel until connect_CB gives it a new one.
//
// Counted: made with one reference; destroy() is release().
class Proxy : public CompletionHandler {
public:
    // Not connected yet: a connector's connect_CB gives the channel.
    Proxy(const char* name, const ACE_Time_Value& timeout);
    // Connected to the channel (a reference is taken on it).
    Proxy(const char* name, Channel* channel, const ACE_Time_Value& timeout);

    // Not used by a proxy: a soft-assertion failure is logged.
    void accept_CB(int32_t code, const char* peerName, Channel* channel) override;
    // On success, keeps a reference on the new channel in place of the old.
    void connect_CB(int32_t code, const char* peerName, Channel* channel) override;
    // Not used by a proxy: a soft-assertion failure is logged.
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) override;
    // A send ended: notifies its completion; an error also drops the channel.
    void send_CB(void* act, int32_t code, Channel* channel) override;
    Proxy* reference() override;
    // The remaining count; 0 when the proxy was deleted.
    int release() override;
    virtual int destroy();

    // 0: handed to the channel; the completion hears notify exactly once.
    // -1: no channel, the call has no body, or no memory. Otherwise the
    // channel's refusal. The time-out is the proxy's, or the process default
    // (none) when the proxy's is zero.
    virtual int send(Call* call, CallCompletion* completion);

    const ACE_CString& getName() const { return name_; }

protected:
    ~Proxy() override;

private:
    // A method's message type, written out and hashed once.
    struct MessageType {
        std::string method;
        std::string type;  // "<name>::<method>"
        uint32_t hash;
        const char* literal;  // the name literal of the method's calls, when they have one
    };
    // The message type of the call's method (under lock_): one this proxy
    // sent lately, or a new one made and kept. Null when memory ran out. A
    // method named by a literal is found by the literal's address, without
    // a comparison of texts.
    const MessageType* messageType(const Call& call);

    ACE_CString name_;
    ACE_Time_Value timeout_;
    Channel* channel_;
    RecursiveFutexMutex lock_;
    // The types of the methods sent lately, at most MESSAGE_TYPES (an
    // interface's usual few), the oldest replaced first. Under lock_.
    static const size_t MESSAGE_TYPES = 16;
    std::vector<MessageType> messageTypes_;
    size_t nextReplaced_ = 0;
    // Taken by every send and dropped by the writer once it was written: on
    // a line of its own, away from the lock and the channel the sender reads.
    alignas(CACHE_LINE) std::atomic<int32_t> references_;
};

}  // namespace tranzo

#endif
