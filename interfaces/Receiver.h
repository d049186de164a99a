#ifndef INTERFACES_RECEIVER_H
#define INTERFACES_RECEIVER_H

#include "Call.h"
#include "CallCompletion.h"
#include "Counted.h"

#include <cstdint>
#include <cstring>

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
    virtual int32_t getState() const { return state; }

protected:
    Receiver() : state(0) {}

    int32_t state;

private:
    friend class Dispatch;
};

// The dispatch of one call by a generated complete: the first method whose
// name equals the call's runs with the call's members, and the call is
// deleted afterwards (also when no method matched, when the completion
// reported an error, and when the method throws).
class Dispatch {
public:
    Dispatch(Receiver& receiver, int32_t error, tranzo::Call* call)
        : receiver_(receiver), call_(call), done_(error != 0 || call == nullptr) {}
    ~Dispatch() {
        receiver_.state = 0;
        delete call_;
    }
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

    // True when the call is settled: it was this method's (and ran), or an
    // earlier step settled it.
    template <class MethodCallType, class Owner, class Method>
    bool to(Owner& owner, Method method) {
        if (done_) return true;
        if (std::strcmp(call_->getName().c_str(), MethodCallType::methodName) != 0) return false;
        done_ = true;
        MethodCallType* typed = dynamic_cast<MethodCallType*>(call_);
        if (typed == nullptr) return true;
        receiver_.state = typed->getStatus();
        typed->invoke(owner, method);
        receiver_.state = 0;
        return true;
    }

private:
    Receiver& receiver_;
    tranzo::Call* call_;
    bool done_;
};

}  // namespace corvCDRMarshal

#endif
