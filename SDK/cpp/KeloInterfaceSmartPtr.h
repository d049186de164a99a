#ifndef SDK_CPP_KELOINTERFACESMARTPTR_H
#define SDK_CPP_KELOINTERFACESMARTPTR_H

#include "IObjectUnknown.h"

#include <utility>

namespace kelo {
inline namespace cppapi {

// Holds one counted reference to a kelobase interface, or null. Taking a
// plain pointer (construction, assignment) adds a reference; the address-of
// operator releases what is held and gives the slot for a kelobase out
// parameter, whose pointer arrives counted and is kept without AddRef.
// Release swallows whatever the interface's Release throws.
template <class I>
class InterfaceSmartPtr {
public:
    InterfaceSmartPtr(I* object = nullptr) : p_(object) { addRef(); }
    InterfaceSmartPtr(const InterfaceSmartPtr& other) : p_(other.p_) { addRef(); }
    ~InterfaceSmartPtr() { release(); }

    InterfaceSmartPtr& operator=(I* object) {
        if (object == p_) return *this;
        if (object) static_cast<IObjectUnknown*>(object)->AddRef();
        release();
        p_ = object;
        return *this;
    }
    InterfaceSmartPtr& operator=(const InterfaceSmartPtr& other) { return *this = other.p_; }

    // Drops the reference; the holder is then empty.
    void release() {
        I* old = std::exchange(p_, nullptr);
        if (!old) return;
        try {
            static_cast<IObjectUnknown*>(old)->Release();
        } catch (...) {
        }
    }
    // Hands the pointer with its reference to the caller; the holder is then empty.
    I* take() { return std::exchange(p_, nullptr); }
    I** operator&() {
        release();
        return &p_;
    }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    bool isNull() const { return p_ == nullptr; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void addRef() {
        if (p_) static_cast<IObjectUnknown*>(p_)->AddRef();
    }

    I* p_;
};

}  // namespace cppapi
}  // namespace kelo

#endif
