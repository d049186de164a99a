#include "SDK/COM/ClassFactory.h"

#include <map>

#include "SDK/COM/ModuleLock.h"

namespace kelocom {

namespace {

// Lives as long as the process; its reference count only answers callers.
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // An aggregated object is handed out through its inner IUnknown only.
        if (outer && (!entry_.aggregatable || riid != IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        ObjectRoot* made = nullptr;
        try {
            made = entry_.create();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        made->setOuter(outer);
        made->internalAddRef();
        HRESULT hr = made->finalConstruct();
        if (SUCCEEDED(hr)) hr = made->internalQueryInterface(riid, object);
        made->internalRelease();
        return hr;
    }

    HRESULT LockServer(BOOL lock) override {
        if (lock)
            lockModule();
        else
            unlockModule();
        return S_OK;
    }

private:
    const ClassEntry& entry_;
};

}  // namespace

IClassFactory* classFactoryFor(REFCLSID clsid) {
    const ClassEntry* entry = findClass(clsid);
    if (!entry) return nullptr;
    std::lock_guard<std::mutex> hold(moduleMutex());
    static std::map<const ClassEntry*, ClassFactory*> made;
    ClassFactory*& factory = made[entry];
    if (!factory) factory = new ClassFactory(*entry);
    return factory;
}

}  // namespace kelocom
