#ifndef SDK_COM_WRAPOBJECT_H
#define SDK_COM_WRAPOBJECT_H

#include "SDK/COM/DispatchObject.h"
#include "SDK/base/public/IObjectUnknown.h"

namespace kelocom {

// Wraps a kelobase object in a new object of class Impl: made through COM
// activation by its CLSID (so the server must be registered), checked to be
// an Impl, attached to the object and handed out as its default interface
// with one reference. A failed activation returns its HRESULT; an object of
// another class E_NOINTERFACE; a failed Attach its HRESULT, with its error
// object left as the thread's.
template <class Impl>
HRESULT wrapKeloObject(kelo::IObjectUnknown* object, typename Impl::DefaultInterface** out) {
    using Default = typename Impl::DefaultInterface;
    if (!out) return E_POINTER;
    *out = nullptr;
    void* created = nullptr;
    HRESULT hr = CoCreateInstance(Impl::coclassDesc().clsid, nullptr, CLSCTX_ALL, Impl::defaultDesc().iid, &created);
    if (FAILED(hr)) return hr;
    Default* made = static_cast<Default*>(created);
    Impl* impl = dynamic_cast<Impl*>(made);
    if (!impl) {
        made->Release();
        return E_NOINTERFACE;
    }
    hr = impl->Attach(object);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    *out = made;
    return S_OK;
}

}  // namespace kelocom

#endif
