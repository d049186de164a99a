#ifndef COMMON_REFERABLE_H
#define COMMON_REFERABLE_H

#include "base/LiveObjects.h"

#include <atomic>
#include <cstdint>

// Intrusive reference count shared by every object that crosses subsystems.
// A new object starts at 0; whoever sees decRef() return 0 deletes it.
// Interfaces implemented together derive from Referable virtually, so an
// object has exactly one count whichever interface it is reached through.
// Every such object is counted among the process's live ones (LiveObjects.h)
// while it exists; taking and dropping references costs nothing more.
class Referable {
public:
    Referable() : count_(0) { live_objects::made(); }
    Referable(const Referable&) : count_(0) { live_objects::made(); }
    Referable& operator=(const Referable&) { return *this; }
    virtual ~Referable() { live_objects::deleted(); }

    int32_t incRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    int32_t decRef() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<int32_t> count_;
};

// Holds one counted reference. A holder is not itself synchronised.
template <class T>
class Ref {
public:
    Ref() : p_(nullptr) {}
    Ref(T* p) : p_(nullptr) { rebind(p); }
    Ref(const Ref& other) : p_(nullptr) { rebind(other.p_); }
    virtual ~Ref() { rebind(nullptr); }

    Ref& operator=(T* p) { rebind(p); return *this; }
    Ref& operator=(const Ref& other) { rebind(other.p_); return *this; }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    bool operator==(const Ref& other) const { return p_ == other.p_; }
    bool operator!=(const Ref& other) const { return p_ != other.p_; }

private:
    // Takes the new reference before dropping the old one, so rebinding to an
    // object kept alive only by the old one is safe.
    void rebind(T* p) {
        if (p == p_) return;
        if (p) static_cast<Referable*>(p)->incRef();
        T* old = p_;
        p_ = p;
        if (old && static_cast<Referable*>(old)->decRef() == 0)
            delete static_cast<Referable*>(old);
    }

    T* p_;
};

#endif
