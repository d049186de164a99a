#ifndef COMMON_THREADINFO_H
#define COMMON_THREADINFO_H

#include "base/Referable.h"
#include "base/VorException.h"

#include <new>

// A member function of an object packaged as a counted callback, for timers
// and worker threads. The target is not counted: its owner cancels the
// callback before the target goes away.
class ThreadInfoImplBase : public Referable {
public:
    virtual void run() = 0;

    // Runs the call and swallows whatever it throws, so a failing callback
    // never unwinds into the thread that runs it.
    void runGuarded() {
        try {
            run();
        } catch (VorException* e) {
            // A thrown error is owned by whoever catches it; a periodic
            // callback that fails on every run would otherwise leak each time.
            if (e) delete e->getErrorInfo();
            delete e;
        } catch (...) {
        }
    }
};

template <class T, class M>
class ThreadInfoImpl0 : public ThreadInfoImplBase {
public:
    ThreadInfoImpl0(T* target, M method) : target_(target), method_(method) {}
    void run() override { (target_->*method_)(); }

private:
    T* target_;
    M method_;
};

template <class T, class M, class A>
class ThreadInfoImpl1 : public ThreadInfoImplBase {
public:
    ThreadInfoImpl1(T* target, M method, const A& arg) : target_(target), method_(method), arg_(arg) {}
    void run() override {
        A copy(arg_);
        (target_->*method_)(copy);
    }

private:
    T* target_;
    M method_;
    A arg_;
};

// Empty when the callback object cannot be allocated.
template <class T>
Ref<ThreadInfoImplBase> makeThreadInfo(T* target, void (T::*method)()) {
    return Ref<ThreadInfoImplBase>(new (std::nothrow) ThreadInfoImpl0<T, void (T::*)()>(target, method));
}

template <class T, class A>
Ref<ThreadInfoImplBase> makeThreadInfo(T* target, void (T::*method)(A), const A& arg) {
    return Ref<ThreadInfoImplBase>(new (std::nothrow) ThreadInfoImpl1<T, void (T::*)(A), A>(target, method, arg));
}

#endif
