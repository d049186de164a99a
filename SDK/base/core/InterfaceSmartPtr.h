#ifndef SDK_BASE_INTERFACESMARTPTR_H
#define SDK_BASE_INTERFACESMARTPTR_H

#include <memory>
#include <utility>

namespace kelo {

// Called when Release of a held interface throws: reports the failure as an
// assertion (source KeloInterfaces); the holder then forgets the pointer.
void reportHolderReleaseFailure();

// Holds one counted interface pointer, null by default. Holding a pointer
// (construction, copy, assignment) adds a reference; letting it go (release,
// reassignment, destruction, taking the address for an out parameter)
// releases it; detach hands it over without releasing. Errors travel inside
// the API as thrown InterfaceSmartPtr<IException> values.
template <class T>
class InterfaceSmartPtr {
public:
    InterfaceSmartPtr() = default;
    InterfaceSmartPtr(T* p) : p_(p) { addRef(); }
    InterfaceSmartPtr(const InterfaceSmartPtr& other) : p_(other.p_) { addRef(); }
    InterfaceSmartPtr(InterfaceSmartPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~InterfaceSmartPtr() { release(); }

    InterfaceSmartPtr& operator=(T* p) {
        if (p != p_) {
            if (p) p->AddRef();
            release();
            p_ = p;
        }
        return *this;
    }
    InterfaceSmartPtr& operator=(const InterfaceSmartPtr& other) { return *this = other.p_; }
    InterfaceSmartPtr& operator=(InterfaceSmartPtr&& other) noexcept {
        if (this != std::addressof(other)) {
            release();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }

    // Releases and forgets the held pointer.
    void release() {
        T* old = p_;
        p_ = nullptr;
        if (!old) return;
        try {
            old->Release();
        } catch (...) {
            reportHolderReleaseFailure();
        }
    }
    // Hands the pointer and its reference to the caller.
    T* detach() { return std::exchange(p_, nullptr); }
    // For an out parameter: what was held is released first, and the pointer
    // written there is kept with the reference it came with.
    T** operator&() {
        release();
        return &p_;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void addRef() {
        if (p_) p_->AddRef();
    }

    T* p_ = nullptr;
};

}  // namespace kelo

#endif
