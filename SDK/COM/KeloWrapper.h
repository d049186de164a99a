#ifndef SDK_COM_KELOWRAPPER_H
#define SDK_COM_KELOWRAPPER_H

/* What a wrapper of a kelobase object holds: a counted reference to one
 * kelobase interface (KI, asked for by the id text Uuid gives), its own
 * CriticalSection and its cached ids. */

#include <functional>

#include "SDK/COM/ComError.h"
#include "SDK/COM/CriticalSection.h"
#include "SDK/base/public/IObjectUnknown.h"

namespace kelocom {

// Under the lock: when the cache is empty, the kelobase getter fills it
// (UTF-8 text to BSTR; a failure is raised as a kelobase error); then a copy
// of the cache is returned.
BSTR readCachedId(CriticalSection& lock, BSTR& cache, const std::function<int32_t(const char**)>& getter);

template <class KI, const char* (*Uuid)()>
class KeloWrapper {
public:
    KeloWrapper(const KeloWrapper&) = delete;
    KeloWrapper& operator=(const KeloWrapper&) = delete;

protected:
    KeloWrapper() = default;
    ~KeloWrapper() { releaseKelo(); }

    // Drops the wrapped reference now (for a wrapper that must outlive its
    // kelobase object's reference with something of its own).
    void releaseKelo() {
        KI* old = held_;
        held_ = nullptr;
        if (old) old->Release();
    }

    // Queries the object for KI into the wrapper's reference; a failed query
    // is raised through RaiseKeloError.
    HRESULT attachKelo(kelo::IObjectUnknown* object) {
        return comMethod([&]() -> HRESULT {
            if (!object) return E_POINTER;
            void* found = nullptr;
            int32_t rc = object->QueryInterface(Uuid(), &found);
            if (rc < 0 || !found) KELOCOM_RAISE_KELO_ERROR(rc);
            AutoLock hold(&lock_);
            KI* old = held_;
            held_ = static_cast<KI*>(found);
            if (old) old->Release();
            return S_OK;
        });
    }

    // The wrapped object; E_UNEXPECTED is raised for a wrapper never attached.
    KI* wrapped() {
        if (!held_) KELOCOM_RAISE_COM_ERROR(E_UNEXPECTED, kNotAttachedText);
        return held_;
    }

    CriticalSection lock_;

private:
    KI* held_ = nullptr;
};

}  // namespace kelocom

#endif
