/*
 * Turns messages that arrive on a channel into calls on a completion, from binding the methods to
 * the end of reception. Binding stores a prototype per method and then registers the stub for that
 * message type; an arriving body is unmarshalled into a clone of the prototype, which goes to the
 * completion. One lock guards the channel pointer, another the method table and the small cache of
 * iterators into it, and no method takes one while holding the other. Binding or cancelling a type
 * and calling a completion happen with both released, since a completion may call back into the
 * stub.
 */
#include "messaging/calls/Stub.h"

#include "messaging/calls/Call.h"
#include "messaging/calls/CallCompletion.h"
#include "messaging/core/Channel.h"
#include "common/logging/ErrorLog.h"
#include "messaging/core/MessagingErrors.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>
#include <ace/Unbounded_Queue.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace tranzo {

namespace {

// Recursive: accept_CB releases the old channel under this lock, which can close it and run a
// completion that calls back into the stub on the same thread.
typedef std::lock_guard<std::recursive_mutex> Guard;
typedef std::lock_guard<BriefSpinMutex> TableGuard;

VOR_LOGGER_REF(stubLogger, "tranzo.Stub")

std::vector<Call*> inOrder(ACE_Unbounded_Set<Call*>& prototypes) {
    std::vector<Call*> calls;
    Call** entry = nullptr;
    // Null entries are skipped, so a set of nothing but null counts as empty and bind answers -1.
    for (ACE_Unbounded_Set<Call*>::iterator it = prototypes.begin(); it.next(entry); it.advance())
        if (*entry) calls.push_back(*entry);
    return calls;
}

// With five calls in bind, a failure to store call 2 deletes from 2, as the table did not take it;
// a refusal by the channel deletes from 3, as call 2 is by then in the table or already deleted as
// a duplicate.
void deleteFrom(std::vector<Call*>& calls, size_t first) {
    for (size_t i = first; i < calls.size(); ++i) delete calls[i];
}

// A receiver that throws must not take the messaging thread down with it.
void completeGuarded(CallCompletion* completion, int32_t code, Call* call) {
    if (completion == nullptr) {
        delete call;
        return;
    }
    // The lambda returns 0, so any other result means that complete threw. The call is not deleted
    // then, because complete had taken it over.
    if (VOR_GUARDED([&] {
            completion->complete(code, call);
            return 0;
        }) != 0)
        vor::logLastError(stubLogger(), log4cxx::Level::getError());
}

}  // namespace

#define STUB_TRACE(text) VOR_LOG_ALL(stubLogger(), text)

Stub::Stub(const char* name) : name_(name ? name : ""), channel_(nullptr), references_(1) {
    STUB_TRACE("Stub::Stub(this=" << this << ", name=" << name_.c_str() << ") .");
}

Stub::Stub(const char* name, Channel* channel)
    : name_(name ? name : ""), channel_(channel ? channel->reference() : nullptr), references_(1) {
    STUB_TRACE("Stub::Stub(this=" << this << ", name=" << name_.c_str() << ", Channel=" << channel << ") .");
}

// Each binding on a channel holds a reference on its handler, so no type is still bound to this
// stub when this runs.
Stub::~Stub() {
    STUB_TRACE("Stub::~Stub(this=" << this << ") .");
    MethodTable methods;
    {
        TableGuard table(tableLock_);
        methods.swap(methods_);
        forgetResolved();
    }
    for (auto& entry : methods) delete entry.second.call;
    Guard guard(lock_);
    if (channel_) channel_->release();
}

Stub* Stub::reference() {
    STUB_TRACE("Stub::reference(this=" << this << ") .");
    references_.fetch_add(1);
    return this;
}

int Stub::release() {
    STUB_TRACE("Stub::release(this=" << this << ") .");
    // fetch_sub gives the count before the drop: from 3 this returns 2, from 1 it gets 0 and
    // deletes the stub.
    const int32_t count = references_.fetch_sub(1) - 1;
    if (count > 0) return count;
    delete this;
    return 0;
}

// The reference is taken under the lock, so destroy or accept_CB cannot release the channel
// between the reading of the pointer and the taking.
Channel* Stub::referenceChannel() {
    Guard guard(lock_);
    return channel_ ? channel_->reference() : nullptr;
}

int Stub::destroy() {
    STUB_TRACE("Stub::destroy(this=" << this << ") .");
    Channel* channel = nullptr;
    {
        Guard guard(lock_);
        // The stub's reference moves to the local variable, so a second destroy finds null and
        // cancels nothing, though it still drops a reference of the stub.
        channel = std::exchange(channel_, nullptr);
    }
    // The bindings are cancelled outside the stub's lock: cancelling waits
    // for a message being handed to the stub, and a handler may bind a stub
    // (taking that stub's lock) from inside. A bind after the exchange finds
    // no channel; one under way cancels the keys that this did not see.
    if (channel) {
        // The keys are copied because cancelReceive waits for a message being handed on, and that
        // message needs the table lock in receive_CB. Holding it here would block both threads.
        ACE_Unbounded_Queue<ACE_CString> keys;
        {
            TableGuard table(tableLock_);
            for (const auto& entry : methods_) keys.enqueue_tail(entry.first);
        }
        ACE_CString* key = nullptr;
        for (ACE_Unbounded_Queue_Iterator<ACE_CString> it(keys); it.next(key); it.advance())
            channel->cancelReceive(key->c_str());
        channel->release();
    }
    return release();
}

int Stub::bind(ACE_Unbounded_Set<Call*> prototypes, CallCompletion* completion) {
    STUB_TRACE("Stub::bind(this=" << this << ", completion=" << completion << ") .");
    std::vector<Call*> calls = inOrder(prototypes);
    // The types are bound outside the stub's lock, as destroy cancels them:
    // cancelling waits for a message being handed on, and a handler may
    // destroy a stub from inside. A destroy that comes meanwhile waits for
    // nothing; the keys it did not see yet are cancelled here. The stub's own
    // reference keeps it while this runs.
    Channel* channel = nullptr;
    // Locking a std::recursive_mutex can throw std::system_error. The prototypes already belong to
    // the stub, so they are deleted before the refusal is returned.
    try {
        channel = referenceChannel();
    } catch (const std::system_error&) {
        deleteFrom(calls, 0);
        return -1;
    }
    if (channel == nullptr || calls.empty()) {
        deleteFrom(calls, 0);
        if (channel) channel->release();
        return -1;
    }
    reference();
    int result = 0;
    std::vector<ACE_CString> bound;
    bound.reserve(calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        const ACE_CString key = name_ + "::" + calls[i]->getName();
        bool duplicate = false;
        try {
            TableGuard table(tableLock_);
            duplicate = !methods_.emplace(key, CallHolder(calls[i], completion)).second;
        } catch (const std::bad_alloc&) {
            TRANZO_REPORT(stubLogger(), log4cxx::Level::getError(), TRANZO_STUB_BIND_FAIL, {key, toString(ENOMEM)});
            errno = ENOMEM;
            deleteFrom(calls, i);
            result = -1;
            break;
        }
        if (duplicate) {
            TRANZO_REPORT(stubLogger(), log4cxx::Level::getError(), TRANZO_STUB_BIND_DUPLICATED, {key});
            delete calls[i];
        }
        // The entry is stored before the type is bound, as a message may arrive before receive
        // returns. For a duplicate the first prototype stays in the table, and a channel that
        // still holds the type refuses it here, which undoes the whole binding.
        result = channel->receive(key.c_str(), this, 0);
        if (result != 0) {
            unbindAll(channel, key, duplicate);
            deleteFrom(calls, i + 1);
            bound.clear();
            break;
        }
        bound.push_back(key);
    }
    bool destroyed = false;
    {
        // destroy clears channel_ before it lists the keys, so a key added too late for its list
        // is sure to find null here. A key cancelled on both sides is just not found the second
        // time.
        Guard guard(lock_);
        destroyed = channel_ == nullptr;
    }
    if (destroyed)
        for (const ACE_CString& key : bound) channel->cancelReceive(key.c_str());
    channel->release();
    // May delete the stub if destroy ran meanwhile; only a local is read afterwards.
    release();
    return result;
}

// Empties the method table after the channel refused a type. The types this
// stub bound on the channel are unbound there too, so that they can be bound
// again; a refused type that another handler holds is left to it.
void Stub::unbindAll(Channel* channel, const ACE_CString& refusedKey, bool refusedWasDuplicate) {
    MethodTable methods;
    {
        TableGuard table(tableLock_);
        methods.swap(methods_);
        forgetResolved();
    }
    for (auto& entry : methods) {
        // With a and b bound and c refused, a and b are cancelled and c is only deleted. With a,
        // b, a the refused key is one this stub had bound itself, so the flag has it cancelled
        // too.
        if (entry.first != refusedKey || refusedWasDuplicate) channel->cancelReceive(entry.first.c_str());
        delete entry.second.call;
    }
}

// The body is this method's to release, once on each path.
void Stub::receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) {
    STUB_TRACE("Stub::receive_CB(this=" << this << ", error=" << code << ", type=" << (typeName ? typeName : "")
                                        << ", Channel=" << channel << ") .");
    if (code != 0 || body == nullptr) {
        if (body) body->release();
        endReception(code, typeName);
        return;
    }
    std::optional<CallHolder> entry;
    Call* clone = nullptr;
    {
        TableGuard table(tableLock_);
        auto found = findMethod(typeName ? typeName : "");
        if (found != methods_.end()) {
            entry.emplace(found->second);
            // Cloned under the table lock, because the prototype may be deleted by another thread
            // as soon as the entry has left the table.
            clone = found->second.call->clone();
        }
    }
    // Possible while unbindAll runs: it empties the table before it cancels the types on the
    // channel.
    if (!entry) {
        body->release();
        LOG4CXX_DEBUG(stubLogger(), "Stub::receive_CB(this=" << this << ", error=" << 0
                                                             << ") find() error - cannot find method "
                                                             << (typeName ? typeName : "") << " .");
        return;
    }
    if (clone == nullptr) {
        body->release();
        return;
    }
    // An unreadable body costs only this message: the completion is not told and the type stays
    // bound.
    if (clone->unmarshal(body) != 0) {
        TRANZO_REPORT(stubLogger(), log4cxx::Level::getError(), TRANZO_DESERIALIZE_FAIL, {clone->getName()});
        delete clone;
        body->release();
        return;
    }
    completeGuarded(entry->completion, 0, clone);
    body->release();
}

Stub::MethodTable::iterator Stub::findMethod(const char* typeName) {
    for (const Resolved& resolved : resolved_)
        if (resolved.type == typeName && std::strcmp(typeName, resolved.entry->first.c_str()) == 0)
            return resolved.entry;
    auto found = methods_.find(std::string_view(typeName));
    if (found != methods_.end()) {
        // The slots are filled in a ring: with four, the fifth type found replaces the first.
        // Iterators of a std::map survive insertions, so bind need not clear them.
        resolved_[nextResolved_] = {typeName, found};
        nextResolved_ = (nextResolved_ + 1) % RESOLVED;
    }
    return found;
}

// All slots are cleared, whichever entry left. A null type matches no message, since receive_CB
// passes an empty text in place of null.
void Stub::forgetResolved() {
    for (Resolved& resolved : resolved_) resolved.type = nullptr;
}

void Stub::endReception(int32_t code, const char* typeName) {
    std::optional<CallHolder> removed;
    bool nowEmpty = false;
    {
        TableGuard table(tableLock_);
        // Searched directly rather than through findMethod, which would remember an entry about to
        // be erased.
        auto found = methods_.find(typeName ? typeName : "");
        if (found != methods_.end()) {
            removed.emplace(found->second);
            methods_.erase(found);
            forgetResolved();
            // Decided under the same lock as the erasure, so only the call that removed the last
            // entry tells the completion: of three types ending, the third does.
            nowEmpty = methods_.empty();
        }
    }
    if (!removed) return;
    if (nowEmpty) {
        LOG4CXX_DEBUG(stubLogger(), "Stub::receive_CB(this=" << this << ", error=" << code << ") .");
        completeGuarded(removed->completion, code, nullptr);
    }
    delete removed->call;
}

void Stub::accept_CB(int32_t code, const char* peerName, Channel* channel) {
    STUB_TRACE("Stub::accept_CB(this=" << this << ", error=" << code << ", peer=" << (peerName ? peerName : "")
                                       << ", Channel=" << channel << ") .");
    if (code != 0 || channel == nullptr) return;
    Guard guard(lock_);
    Channel* previous = channel_;
    // The new reference comes before the old release in case both are the same channel: a count of
    // 2 goes to 3 and back, whereas releasing first would drop it to 1, and that closes a channel.
    channel_ = channel->reference();
    if (previous) previous->release();
}

void Stub::connect_CB(int32_t, const char*, Channel*) { VOR_ASSERT(!"Stub::connect_CB() - not implemented"); }

void Stub::send_CB(void*, int32_t, Channel*) { VOR_ASSERT(!"Stub::send_CB() - not implemented"); }

}  // namespace tranzo
