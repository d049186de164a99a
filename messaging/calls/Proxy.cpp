/*
 * Sends calls as messages over a counted channel. send finds the message type through messageType
 * and gives the channel the body, with the call itself as context; send_CB gets that context back
 * and notifies the call's completion. A failed send drops the channel, and sends then return -1
 * until connect_CB brings a new one. lock_ guards both the channel and the cached message types.
 */
#include "messaging/calls/Proxy.h"

#include "messaging/calls/Call.h"
#include "messaging/calls/CallCompletion.h"
#include "messaging/core/Channel.h"
#include "messaging/core/Protocol.h"
#include "messaging/driver/DeferredReleases.h"
#include "base/VorAssert.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace tranzo {

namespace {

// Recursive, so a thread already inside send can enter send_CB or connect_CB of the same proxy
// without blocking on itself.
typedef std::lock_guard<RecursiveFutexMutex> Lock;

VOR_LOGGER_REF(proxyLogger, "tranzo.Proxy")

// The process default send time-out: none.
const int32_t DEFAULT_SEND_TIMEOUT_MS = 0;

int32_t timeoutMs(const ACE_Time_Value& timeout) {
    if (timeout == ACE_Time_Value::zero) return DEFAULT_SEND_TIMEOUT_MS;
    const unsigned long ms = timeout.msec();
    // Clamped, since a plain cast could turn a long time-out negative: 30 days are 2592000000 ms
    // and become 2147483647, while 1.5 seconds pass through as 1500.
    return ms > static_cast<unsigned long>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                               : static_cast<int32_t>(ms);
}

}  // namespace

#define PROXY_TRACE(text) VOR_LOG_ALL(proxyLogger(), text)

// Starts without a channel, so send returns -1 until connect_CB supplies one. The single initial
// reference belongs to the creator.
Proxy::Proxy(const char* name, const ACE_Time_Value& timeout)
    : name_(name ? name : ""), timeout_(timeout), channel_(nullptr), references_(1) {
    PROXY_TRACE("Proxy::Proxy(this=" << this << ", name=" << name_.c_str() << ") .");
}

Proxy::Proxy(const char* name, Channel* channel, const ACE_Time_Value& timeout)
    : name_(name ? name : ""), timeout_(timeout), channel_(channel ? channel->reference() : nullptr), references_(1) {
    PROXY_TRACE("Proxy::Proxy(this=" << this << ", name=" << name_.c_str() << ", Channel=" << channel << ") .");
}

Proxy::~Proxy() {
    PROXY_TRACE("Proxy::~Proxy(this=" << this << ") .");
    Channel* channel = nullptr;
    {
        Lock guard(lock_);
        std::swap(channel, channel_);
    }
    // Let go of outside the lock: the last release closes the channel under
    // the channel's lock, which a call being dispatched holds while it sends
    // through a proxy.
    if (channel) channel->release();
}

Proxy* Proxy::reference() {
    PROXY_TRACE("Proxy::reference(this=" << this << ") .");
    references_.fetch_add(1);
    return this;
}

int Proxy::release() {
    PROXY_TRACE("Proxy::release(this=" << this << ") .");
    // fetch_sub returns the count before the subtraction: an old value of 1 gives 0 here, and this
    // caller deletes the object. After a return of 0 the proxy must not be touched.
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count > 0) return count;
    delete this;
    return 0;
}

int Proxy::destroy() {
    PROXY_TRACE("Proxy::destroy(this=" << this << ") .");
    return release();
}

// On 0 the call belongs to the send; on any other result it stays with the caller. The early -1
// returns leave the channel in place, while a failure of the channel's own send drops it.
int Proxy::send(Call* call, CallCompletion* completion) {
    PROXY_TRACE("Proxy::send(this=" << this << ", call=" << call << ", completion=" << completion << ") .");
    Lock guard(lock_);
    if (channel_ == nullptr || call == nullptr) return -1;
    // An unmarshalled call has no body, and a frame without a body makes the
    // peer close the connection.
    const ACE_Message_Block* body = call->getMessageBlock();
    if (body == nullptr) return -1;
    const MessageType* type = messageType(*call);
    if (type == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    // The call itself is the send's context: it belongs to the send until notify.
    call->sendCompletion_ = completion ? completion->reference() : nullptr;
    // The call keeps its body until notify, which comes after the channel's send_CB.
    const int result =
        channel_->sendKept(type->type.c_str(), type->hash, body, call->sendRecord_, this, call, timeoutMs(timeout_));
    // The call must not be touched from here on: send_CB takes no lock for a successful send, so
    // another thread may already have notified the completion, which disposes of the call.
    if (result == 0) return 0;
    if (call->sendCompletion_) call->sendCompletion_->release();
    call->sendCompletion_ = nullptr;
    channel_->release();
    channel_ = nullptr;
    return result;
}

// Called under lock_, which also protects the returned entry while send uses it. Looks by the
// literal's address first, then by text, and builds a new entry only when both miss. Null means
// that memory ran out.
const Proxy::MessageType* Proxy::messageType(const Call& call) {
    const ACE_CString& method = call.getName();
    const char* const literal = call.staticName_ ? method.c_str() : nullptr;
    if (literal)
        for (const MessageType& known : messageTypes_)
            if (known.literal == literal) return &known;
    for (MessageType& known : messageTypes_)
        if (known.method.size() == method.length() &&
            std::memcmp(known.method.data(), method.c_str(), method.length()) == 0) {
            // The same name can sit at another address, for instance as a literal in another
            // library. Remembering the latest address lets the next call from there match in the
            // first loop.
            if (literal) known.literal = literal;
            return &known;
        }
    try {
        // Room for all at once: a kept type never moves while a send reads it.
        messageTypes_.reserve(MESSAGE_TYPES);
        // Built aside, so that running out of memory halfway leaves the cached entries as they
        // were.
        MessageType made;
        made.method.assign(method.c_str(), method.length());
        // A proxy named "Orders" and the method "registerORK" give "Orders::registerORK".
        made.type.assign(name_.c_str(), name_.length()).append("::").append(made.method);
        made.hash = typeHash(made.type.c_str());
        made.literal = literal;
        if (messageTypes_.size() < MESSAGE_TYPES) {
            messageTypes_.push_back(std::move(made));
            return &messageTypes_.back();
        }
        // When the cache is full, entries are overwritten in turn: index 0 first, up to
        // MESSAGE_TYPES - 1, then 0 again.
        MessageType& replaced = messageTypes_[nextReplaced_];
        nextReplaced_ = (nextReplaced_ + 1) % MESSAGE_TYPES;
        replaced = std::move(made);
        return &replaced;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Proxy::send_CB(void* act, int32_t code, Channel* channel) {
    PROXY_TRACE("Proxy::send_CB(this=" << this << ", act=" << act << ", error=" << code << ", Channel=" << channel
                                       << ") .");
    if (code != 0) {
        {
            // The guard covers only the channel's removal and is gone before notify runs the
            // completion's code.
            Lock guard(lock_);
            // A channel that connect_CB gave meanwhile is not the one that failed.
            if (channel_ != nullptr && channel_ == channel) {
                channel_->release();
                channel_ = nullptr;
            }
        }
        LOG4CXX_DEBUG(proxyLogger(),
                      "Proxy::send_CB(this=" << this << ", error=" << code << ", Channel=" << channel << ") .");
    }
    Call* call = static_cast<Call*>(act);
    if (call == nullptr) return;
    // Read before notify, which disposes of the call.
    CallCompletion* completion = call->sendCompletion_;
    call->sendCompletion_ = nullptr;
    if (completion) {
        completion->notify(call, code);
        DeferredReleases::release(completion);
    }
}

void Proxy::connect_CB(int32_t code, const char* peerName, Channel* channel) {
    PROXY_TRACE("Proxy::connect_CB(this=" << this << ", error=" << code << ", peer=" << (peerName ? peerName : "")
                                          << ", Channel=" << channel << ") .");
    // A failed connect changes nothing: a channel the proxy already has stays in use.
    if (code != 0 || channel == nullptr) return;
    Lock guard(lock_);
    Channel* previous = channel_;
    // The new reference is taken before the old one is dropped, so being given the same channel
    // again cannot release it for good.
    channel_ = channel->reference();
    if (previous) previous->release();
}

// The negated literal is false, so the assertion fails whenever this is reached; receive_CB does
// the same. A proxy only sends and takes connected channels.
void Proxy::accept_CB(int32_t, const char*, Channel*) { VOR_ASSERT(!"Proxy::accept_CB() - not implemented"); }

void Proxy::receive_CB(int32_t, const char*, ACE_Message_Block*, Channel*) {
    VOR_ASSERT(!"Proxy::receive_CB() - not implemented");
}

}  // namespace tranzo
