#ifndef INTERFACES_RECEIVER_H
#define INTERFACES_RECEIVER_H

#include "messaging/calls/Call.h"
#include "messaging/calls/CallCompletion.h"
#include "interfaces/marshal/Counted.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace corvCDRMarshal {

class Dispatch;

// Base of every generated receiver X::CallCompletionImp: a server derives
// from the receiver and implements its typed methods. While a typed method
// runs, getState() is 0 when every argument of the call arrived, otherwise
// negative (minus the reads attempted): a typed method checks it before it
// touches an argument. Counted; the constructor takes the first reference.
class Receiver : public tranzo::CallCompletion, public virtual Counted {
public:
    // A receiver sends nothing.
    void notify(tranzo::Call* call, int32_t error) override {}
    tranzo::CallCompletion* reference() override {
        addReference();
        return this;
    }
    int release() override { return dropReference(); }
    virtual int destroy() { return release(); }
    // The state of the call this thread dispatches to this receiver; 0 on
    // any other thread.
    virtual int32_t getState() const {
        const Dispatched& current = current_;
        return current.receiver == this ? current.state : 0;
    }

protected:
    Receiver() = default;

private:
    friend class Dispatch;
    // Kept per thread: a receiver serves the calls of several channels at
    // once, each on its own thread, and one call's state is not another's.
    // One variable for both, so that a dispatch looks up the thread's
    // storage once (in a shared library each look-up is a call).
    struct Dispatched {
        const Receiver* receiver;
        int32_t state;
    };
    static inline thread_local Dispatched current_{nullptr, 0};
};

// The dispatch of one call by a generated complete: the first method whose
// name equals the call's runs with the call's members, and the call is
// deleted afterwards (also when no method matched, when the completion
// reported an error, and when the method throws).
class Dispatch {
public:
    Dispatch(Receiver& receiver, int32_t error, tranzo::Call* call)
        : receiver_(receiver), call_(call), done_(error != 0 || call == nullptr) {}
    ~Dispatch() { delete call_; }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    // True when the call is settled: it was this method's (and ran), or an
    // earlier step settled it.
    template <class MethodCallType, class Owner, class Method>
    bool to(Owner& owner, Method method) {
        if (done_) return true;
        if (std::strcmp(call_->getName().c_str(), MethodCallType::methodName) != 0) return false;
        return run<MethodCallType>(owner, method);
    }
    // The same for a call named by the method's own text, as every call the
    // generated classes make is: a pass of these over the methods finds it
    // by one address comparison per method, before any text is compared.
    template <class MethodCallType, class Owner, class Method>
    bool toSameText(Owner& owner, Method method) {
        if (done_) return true;
        if (call_->getName().c_str() != MethodCallType::methodName) return false;
        return run<MethodCallType>(owner, method);
    }

private:
    template <class MethodCallType, class Owner, class Method>
    bool run(Owner& owner, Method method) {
        done_ = true;
        // A received call is its prototype's clone, of exactly this type:
        // that check is a comparison, where the cast walks the classes.
        MethodCallType* typed = typeid(*call_) == typeid(MethodCallType) ? static_cast<MethodCallType*>(call_)
                                                                         : dynamic_cast<MethodCallType*>(call_);
        if (typed == nullptr) return true;
        const Current current(&receiver_, typed->getStatus());
        typed->invoke(owner, method);
        return true;
    }

    // The dispatched call while its method runs (also when it throws); a
    // method that dispatches another call on its thread gets its own back.
    class Current {
    public:
        // The thread's slot is kept for the end, which runs on the same thread.
        Current(const Receiver* receiver, int32_t state) : slot_(threadSlot()), saved_(*slot_) {
            *slot_ = {receiver, state};
        }
        ~Current() { *slot_ = saved_; }
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;

    private:
        // The slot's address, kept as a plain value: the compiler would
        // otherwise look the thread's storage up again at the end rather
        // than keep the address across the method's call.
        static Receiver::Dispatched* threadSlot() {
            Receiver::Dispatched* slot = &Receiver::current_;
            asm("" : "+r"(slot));
            return slot;
        }

        Receiver::Dispatched* const slot_;
        const Receiver::Dispatched saved_;
    };

    Receiver& receiver_;
    tranzo::Call* call_;
    bool done_;
};

}  // namespace corvCDRMarshal

#endif
