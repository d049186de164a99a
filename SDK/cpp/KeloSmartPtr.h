#ifndef SDK_CPP_KELOSMARTPTR_H
#define SDK_CPP_KELOSMARTPTR_H

namespace kelo {
inline namespace cppapi {

// Throws the KeloException of an empty pointer's dereference (0x86004E7B),
// located at the file and line given.
[[noreturn]] void throwNullPointerException(const char* file, int line);

// A counted pointer to a KeloReferable object: holding an object adds a
// reference, letting it go releases one. Dereferencing an empty pointer
// throws a KeloException (0x86004E7B).
template <class T>
class KeloSmartPtr {
public:
    KeloSmartPtr(T* object = nullptr) : ptr(object) {
        if (ptr) ptr->addRef();
    }
    KeloSmartPtr(const KeloSmartPtr& other) : KeloSmartPtr(other.ptr) {}
    virtual ~KeloSmartPtr() { *this = nullptr; }

    KeloSmartPtr& operator=(T* object) {
        if (object == ptr) return *this;
        if (object) object->addRef();
        T* old = ptr;
        ptr = object;
        if (old) old->release();
        return *this;
    }
    KeloSmartPtr& operator=(const KeloSmartPtr& other) { return *this = other.ptr; }

    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }

    T* get() const { return ptr; }
    bool isNull() const { return ptr == nullptr; }
    explicit operator bool() const { return ptr != nullptr; }

protected:
    T* checked() const {
        if (!ptr) throwNullPointerException(__FILE__, __LINE__);
        return ptr;
    }

    T* ptr;
};

}  // namespace cppapi
}  // namespace kelo

#endif
