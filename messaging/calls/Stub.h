#ifndef MESSAGING_STUB_H
#define MESSAGING_STUB_H

#include "common/sync/BriefSpinMutex.h"
#include "messaging/calls/CallHolder.h"
#include "messaging/core/CompletionHandler.h"

#include <ace/SString.h>
#include <ace/Unbounded_Set.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>

namespace tranzo {

class Call;
class CallCompletion;
class Channel;

// The receiving side of one interface over one channel. bind keeps one
// prototype call per method under the key "<name>::<method>" and binds the
// stub to that message type on its channel; every received message becomes
// a fresh clone of its prototype, read from the body and handed to the
// completion's complete(0, clone), which owns it. When the channel closes,
// each bound type leaves the table and, after the last one, the completion
// hears complete(error, null) exactly once.
//
// Errors are logged here ("tranzo.Stub"); nothing is thrown to the channel:
// what a completion throws is logged and swallowed.
//
// Counted: made with one reference; destroy() cancels the bindings on the
// channel, lets the channel go and drops that reference.
class Stub : public CompletionHandler {
public:
    explicit Stub(const char* name);
    // Takes a reference on the channel.
    Stub(const char* name, Channel* channel);

    // On success, keeps a reference on the new channel in place of the old;
    // the stub's types are not bound on it.
    void accept_CB(int32_t code, const char* peerName, Channel* channel) override;
    // Not used by a stub: a soft-assertion failure is logged.
    void connect_CB(int32_t code, const char* peerName, Channel* channel) override;
    // A message for a bound type (code 0 with a body), or the end of
    // reception of that type (an error, or no body).
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) override;
    // Not used by a stub: a soft-assertion failure is logged.
    void send_CB(void* act, int32_t code, Channel* channel) override;
    Stub* reference() override;
    int release() override;
    virtual int destroy();

    // Binds every prototype, in the set's order, with the completion. The
    // stub takes the prototypes in every case and deletes those it does not
    // keep. 0 when all are bound; -1 without a channel, for an empty set or
    // when the table cannot store an entry (earlier ones stay bound); the
    // channel's code when it refuses a type (a method name bound twice, a
    // type another handler holds): then no method of the stub stays bound.
    virtual int bind(ACE_Unbounded_Set<Call*> prototypes, CallCompletion* completion);

    const ACE_CString& getName() const { return name_; }
    // The channel the stub still serves, with a reference for the caller;
    // null once the channel closed or the stub was destroyed.
    Channel* referenceChannel();

protected:
    ~Stub() override;

private:
    // Method keys in byte order, found by text without making a key.
    struct KeyOrder {
        typedef void is_transparent;
        static std::string_view view(const ACE_CString& key) { return std::string_view(key.c_str(), key.length()); }
        static std::string_view view(const char* key) { return key ? std::string_view(key) : std::string_view(); }
        static std::string_view view(std::string_view key) { return key; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return view(a) < view(b);
        }
    };
    typedef std::map<ACE_CString, CallHolder, KeyOrder> MethodTable;

    // Under the table lock: the method of a received type, or the end.
    MethodTable::iterator findMethod(const char* typeName);
    // Under the table lock, when an entry leaves the table.
    void forgetResolved();
    void endReception(int32_t code, const char* typeName);
    void unbindAll(Channel* channel, const ACE_CString& refusedKey, bool refusedWasDuplicate);

    ACE_CString name_;
    Channel* channel_;
    MethodTable methods_;
    // The entries found last (table lock), by the address of the type's text
    // as the channel hands it: its binding's own, the same for every message
    // of the type, so a message of a recent type skips the table's walk and
    // its text comparisons. A hit is checked against the entry's key, as a
    // text may take the address of one that went.
    struct Resolved {
        const char* type = nullptr;
        MethodTable::iterator entry;
    };
    static const size_t RESOLVED = 4;
    Resolved resolved_[RESOLVED];
    size_t nextResolved_ = 0;
    // Taken once per message for the look-up and the clone, never while
    // held: in line when free.
    BriefSpinMutex tableLock_;
    std::recursive_mutex lock_;
    std::atomic<int32_t> references_;
};

}  // namespace tranzo

#endif
