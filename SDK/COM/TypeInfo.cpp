/*
 * Answers type queries about an interface or a class from the static tables of the type library. A
 * TableTypeInfo holds either an interface or a class descriptor, and its queries branch on which
 * one is set. Member queries on a class go through interfaceOfMembers to its default interface.
 * The object stores only pointers into the tables and lives until its last Release.
 */
#include "SDK/COM/TypeInfo.h"

#include <atomic>

#include "SDK/COM/Dispatch.h"

namespace kelocom {

namespace {

// Null text becomes an empty BSTR rather than a failure, so E_OUTOFMEMORY means that the
// conversion itself returned null. The caller owns the string.
HRESULT giveText(const char* text, BSTR* out) {
    if (!out) return S_OK;  // the caller does not want this part
    *out = Utf8ToBstr(text ? text : "");
    return *out ? S_OK : E_OUTOFMEMORY;
}

class TableTypeInfo final : public ITypeInfo {
public:
    TableTypeInfo(const InterfaceDesc* interfaceDesc, const CoclassDesc* coclass)
        : interface_(interfaceDesc), coclass_(coclass) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
            *object = static_cast<ITypeInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The result is kept in a local because refs_ no longer exists after delete this.
        // Decrement and result are one atomic step, so just one of several releasing threads sees
        // 0.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetTypeAttr(TYPEATTR** attributes) override {
        if (!attributes) return E_POINTER;
        // The braces zero the whole structure, so fields not set below read as 0, such as cFuncs
        // for a class. The memory comes from new and has to go back through ReleaseTypeAttr.
        TYPEATTR* made = new TYPEATTR{};
        made->lcid = typeLibrary().lcid;
        if (coclass_) {
            made->guid = coclass_->clsid;
            made->typekind = TKIND_COCLASS;
            // Adds the default interface, the event source if there is one, and the further
            // interfaces: CKeloSession gives 1 + 1 + 0 = 2, CDefaultConnectionSecurityCallback 1 +
            // 0 + 1 = 2, CKeloAPI just 1.
            made->cImplTypes =
                static_cast<WORD>(1 + (coclass_->sourceInterface ? 1 : 0) + coclass_->otherInterfaces.size());
            made->wTypeFlags = TYPEFLAG_FCANCREATE | (coclass_->aggregatable ? TYPEFLAG_FAGGREGATABLE : 0);
            made->wMajorVerNum = 1;
        } else {
            made->guid = interface_->iid;
            made->typekind = TKIND_DISPATCH;
            made->cFuncs = static_cast<WORD>(interface_->members.size());
            made->cImplTypes = 1;
            made->wTypeFlags = interface_->dual
                                   ? TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE
                                   : TYPEFLAG_FDISPATCHABLE;
        }
        *attributes = made;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext, BSTR* helpFile) override {
        const char* itemName = nullptr;
        const char* help = nullptr;
        if (id == MEMBERID_NIL) {
            itemName = coclass_ ? coclass_->name : interface_->name;
            help = coclass_ ? coclass_->help : interface_->help;
        } else if (const MemberDesc* member = findMember(*interfaceOfMembers(), id)) {
            itemName = member->name;
            help = member->help;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        HRESULT hr = giveText(itemName, name);
        if (SUCCEEDED(hr)) hr = giveText(help, docString);
        return hr;
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        return lookupNames(*interfaceOfMembers(), names, count, ids);
    }

    HRESULT GetTypeComp(IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetFuncDesc(UINT, void**) override { return E_NOTIMPL; }
    HRESULT GetVarDesc(UINT, void**) override { return E_NOTIMPL; }
    HRESULT GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
    HRESULT GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
    HRESULT GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
    HRESULT Invoke(void*, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT GetDllEntry(MEMBERID, INT, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
    HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT AddressOfMember(MEMBERID, INT, void**) override { return E_NOTIMPL; }
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetContainingTypeLib(IUnknown**, UINT*) override { return E_NOTIMPL; }
    void ReleaseFuncDesc(void*) override {}
    void ReleaseVarDesc(void*) override {}

private:
    ~TableTypeInfo() = default;

    // Callers dereference the result untested, so the defaultInterface of a class must name an
    // entry of interfaces(). For CKeloSession, id 1 thus resolves to SendTaskInput of
    // IKeloSession.
    const InterfaceDesc* interfaceOfMembers() const {
        return coclass_ ? findInterface(coclass_->defaultInterface) : interface_;
    }

    // Starts at 1 for the creator; from 0, the first pair of AddRef and Release would delete the
    // object.
    std::atomic<ULONG> refs_{1};
    const InterfaceDesc* interface_;
    const CoclassDesc* coclass_;
};

}  // namespace

// Keeps the address of desc, so desc must outlive the object. Entries of interfaces() do, a local
// copy would not.
ITypeInfo* newTypeInfo(const InterfaceDesc& desc) { return new TableTypeInfo(&desc, nullptr); }

ITypeInfo* newTypeInfo(const CoclassDesc& desc) { return new TableTypeInfo(nullptr, &desc); }

}  // namespace kelocom
