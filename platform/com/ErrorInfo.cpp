#include "platform/com/ErrorInfo.h"

#include <atomic>
#include <string>

#include "platform/com/Bstr.h"

namespace {

class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *object = static_cast<IErrorInfo*>(this);
        } else if (riid == IID_ICreateErrorInfo) {
            *object = static_cast<ICreateErrorInfo*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetGUID(GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return copyOut(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return copyOut(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return copyOut(helpFile_, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override {
        if (!helpContext) return E_POINTER;
        *helpContext = helpContext_;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID guid) override {
        guid_ = guid;
        return S_OK;
    }
    HRESULT SetSource(LPCOLESTR source) override { return copyIn(source, source_); }
    HRESULT SetDescription(LPCOLESTR description) override { return copyIn(description, description_); }
    HRESULT SetHelpFile(LPCOLESTR helpFile) override { return copyIn(helpFile, helpFile_); }
    HRESULT SetHelpContext(DWORD helpContext) override {
        helpContext_ = helpContext;
        return S_OK;
    }

private:
    ~ErrorObject() = default;

    static HRESULT copyOut(const std::u16string& text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT copyIn(LPCOLESTR text, std::u16string& field) {
        field = text ? text : u"";
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    GUID guid_ = GUID_NULL;
    std::u16string source_;
    std::u16string description_;
    std::u16string helpFile_;
    DWORD helpContext_ = 0;
};

// The thread's slot; what it holds is released when the thread ends.
struct ErrorSlot {
    IErrorInfo* held = nullptr;
    ~ErrorSlot() {
        if (held) held->Release();
    }
};

thread_local ErrorSlot slot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo) {
    if (!errorInfo) return E_POINTER;
    *errorInfo = static_cast<ICreateErrorInfo*>(new ErrorObject);
    return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* errorInfo) {
    if (errorInfo) errorInfo->AddRef();
    IErrorInfo* old = slot.held;
    slot.held = errorInfo;
    if (old) old->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** errorInfo) {
    if (!errorInfo) return E_POINTER;
    *errorInfo = slot.held;
    slot.held = nullptr;
    return *errorInfo ? S_OK : S_FALSE;
}
