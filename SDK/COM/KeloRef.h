#ifndef SDK_COM_KELOREF_H
#define SDK_COM_KELOREF_H

#include "SDK/COM/ComError.h"
#include "SDK/base/public/IObjectUnknown.h"

namespace kelocom {

// One counted reference to a kelobase object, released at the end of the
// scope; query() asks for another of its interfaces into a new holder.
template <class T>
class KeloRef {
public:
    KeloRef() = default;
    ~KeloRef() { reset(); }
    KeloRef(const KeloRef&) = delete;
    KeloRef& operator=(const KeloRef&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

    // The object as interface U (its id text from uuid); a failed query is
    // raised as a kelobase error.
    template <class U>
    void queryInto(const char* uuid, KeloRef<U>& target) const {
        void* found = nullptr;
        int32_t rc = p_ ? p_->QueryInterface(uuid, &found) : -1;
        if (rc < 0 || !found) KELOCOM_RAISE_KELO_ERROR(rc);
        *target.out() = static_cast<U*>(found);
    }

private:
    T* p_ = nullptr;
};

// A negative kelobase result is raised through RaiseKeloError.
inline void checkKelo(int32_t rc) {
    if (rc < 0) KELOCOM_RAISE_KELO_ERROR(rc);
}

}  // namespace kelocom

#endif
