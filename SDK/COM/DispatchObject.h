#ifndef SDK_COM_DISPATCHOBJECT_H
#define SDK_COM_DISPATCHOBJECT_H

/* The base of every class of the server: IUnknown (delegating to the outer
 * object when aggregated), IDispatch from the type-library tables,
 * ISupportErrorInfo (S_OK for the default interface only) and
 * IProvideClassInfo, with IProvideClassInfo2 for a class that has a source
 * interface. Derived names its coclass (kCoclassName), says whether it
 * answers ISupportErrorInfo (kSupportsErrorInfo) and runs its dual members
 * for late binding in callMember. */

#include "SDK/COM/ComError.h"
#include "SDK/COM/Dispatch.h"
#include "SDK/COM/ObjectRoot.h"
#include "SDK/COM/TypeInfo.h"

namespace kelocom {

// IDispatch from an interface's table, shared by the default interface of
// every class and a second dual interface. The riid is reserved: anything
// but IID_NULL is refused.
inline HRESULT dispatchTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;  // the tables are always there
    return S_OK;
}
inline HRESULT dispatchTypeInfo(const InterfaceDesc& desc, UINT index, ITypeInfo** typeInfo) {
    if (!typeInfo) return E_POINTER;
    *typeInfo = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    *typeInfo = newTypeInfo(desc);
    return S_OK;
}
inline HRESULT dispatchNames(const InterfaceDesc& desc, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) {
    if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return lookupNames(desc, names, count, ids);
}
template <class Call>
HRESULT dispatchInvoke(const InterfaceDesc& desc, REFIID riid, DISPID id, WORD flags, DISPPARAMS* params,
                       VARIANT* result, Call&& call) {
    if (riid != GUID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return invokeMember(desc, id, flags, params, result, call);
}

template <class Derived, class Default>
class DispatchObject : public ObjectRoot, public Default, public ISupportErrorInfo, public IProvideClassInfo2 {
public:
    using DefaultInterface = Default;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        return outer_ ? outer_->QueryInterface(riid, object) : internalQueryInterface(riid, object);
    }
    ULONG AddRef() override { return outer_ ? outer_->AddRef() : internalAddRef(); }
    ULONG Release() override { return outer_ ? outer_->Release() : internalRelease(); }

    HRESULT GetTypeInfoCount(UINT* count) override { return dispatchTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override {
        return dispatchTypeInfo(defaultDesc(), index, typeInfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return dispatchNames(defaultDesc(), riid, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        return dispatchInvoke(defaultDesc(), riid, id, flags, params, result,
                              [this](const MemberDesc& member, DispArgs& args) {
                                  return static_cast<Derived*>(this)->callMember(member, args);
                              });
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == defaultDesc().iid ? S_OK : S_FALSE; }

    HRESULT GetClassInfo(ITypeInfo** typeInfo) override {
        if (!typeInfo) return E_POINTER;
        *typeInfo = newTypeInfo(coclassDesc());
        return S_OK;
    }
    HRESULT GetGUID(DWORD kind, GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = GUID_NULL;
        const char* source = coclassDesc().sourceInterface;
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID || !source) return E_INVALIDARG;
        *guid = findInterface(source)->iid;
        return S_OK;
    }

    static const CoclassDesc& coclassDesc() {
        static const CoclassDesc& desc = *findCoclass(Derived::kCoclassName);
        return desc;
    }
    static const InterfaceDesc& defaultDesc() {
        static const InterfaceDesc& desc = *findInterface(coclassDesc().defaultInterface);
        return desc;
    }

protected:
    static constexpr bool kSupportsErrorInfo = true;

    // Interfaces beyond the shared ones; null by default.
    void* extraInterface(REFIID) { return nullptr; }

    void* interfaceFor(REFIID riid) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == defaultDesc().iid)
            return static_cast<Default*>(this);
        if (riid == IID_ISupportErrorInfo)
            return Derived::kSupportsErrorInfo ? static_cast<ISupportErrorInfo*>(this) : nullptr;
        if (riid == IID_IProvideClassInfo) return static_cast<IProvideClassInfo*>(this);
        if (riid == IID_IProvideClassInfo2)
            return coclassDesc().sourceInterface ? static_cast<IProvideClassInfo2*>(this) : nullptr;
        return static_cast<Derived*>(this)->extraInterface(riid);
    }
};

// The IDispatch of a second dual interface of Owner: late binding through
// it reaches that interface's own members (Owner::callSecondMember), not
// the default interface's that share its numbers. IUnknown goes to Owner.
template <class Owner, class Interface>
class SecondDispatch : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override { return owner()->QueryInterface(riid, object); }
    ULONG AddRef() override { return owner()->AddRef(); }
    ULONG Release() override { return owner()->Release(); }
    HRESULT GetTypeInfoCount(UINT* count) override { return dispatchTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override {
        return dispatchTypeInfo(secondDesc(), index, typeInfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return dispatchNames(secondDesc(), riid, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        return dispatchInvoke(secondDesc(), riid, id, flags, params, result,
                              [this](const MemberDesc& member, DispArgs& args) {
                                  return owner()->callSecondMember(member, args);
                              });
    }

    static const InterfaceDesc& secondDesc() {
        static const InterfaceDesc& desc = *findInterface(Owner::kSecondInterfaceName);
        return desc;
    }

private:
    Owner* owner() { return static_cast<Owner*>(this); }
};

}  // namespace kelocom

#endif
