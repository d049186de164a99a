#include "SDK/COM/ObjectRoot.h"

#include "SDK/COM/ModuleLock.h"

namespace kelocom {

ObjectRoot::ObjectRoot() { lockModule(); }

ObjectRoot::~ObjectRoot() { unlockModule(); }

HRESULT ObjectRoot::internalQueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An aggregated object's identity is the outer one's; its own IUnknown is the inner one.
    void* found = (outer_ && riid == IID_IUnknown) ? static_cast<IUnknown*>(&inner_) : interfaceFor(riid);
    if (!found) return E_NOINTERFACE;
    static_cast<IUnknown*>(found)->AddRef();
    *object = found;
    return S_OK;
}

ULONG ObjectRoot::internalAddRef() { return ++refs_; }

ULONG ObjectRoot::internalRelease() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

}  // namespace kelocom
