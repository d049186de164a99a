#include "platform/com/Variant.h"

#include <cstring>
#include <limits>

#include "platform/com/Bstr.h"

void VariantInit(VARIANTARG* v) {
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) {
            v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

namespace {

// A deep copy into an empty variant.
HRESULT copyInto(VARIANTARG* dest, const VARIANTARG* src) {
    *dest = *src;
    if (src->vt & VT_BYREF) return S_OK;
    if (src->vt & VT_ARRAY) {
        dest->parray = nullptr;
        HRESULT hr = SafeArrayCopy(src->parray, &dest->parray);
        if (FAILED(hr)) VariantInit(dest);
        return hr;
    }
    if (src->vt == VT_BSTR && src->bstrVal) {
        dest->bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!dest->bstrVal) {
            VariantInit(dest);
            return E_OUTOFMEMORY;
        }
    } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
        src->punkVal->AddRef();
    }
    return S_OK;
}

// The value of an integer kind, false for any other kind.
bool integerValue(const VARIANTARG& v, int64_t& value, bool& tooLarge) {
    tooLarge = false;
    switch (v.vt) {
    case VT_I1: value = v.cVal; return true;
    case VT_I2: value = v.iVal; return true;
    case VT_I4: value = v.lVal; return true;
    case VT_INT: value = v.intVal; return true;
    case VT_I8: value = v.llVal; return true;
    case VT_UI1: value = v.bVal; return true;
    case VT_UI2: value = v.uiVal; return true;
    case VT_UI4: value = v.ulVal; return true;
    case VT_UINT: value = v.uintVal; return true;
    case VT_UI8:
        tooLarge = v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max());
        value = static_cast<int64_t>(v.ullVal);
        return true;
    default: return false;
    }
}

HRESULT convert(VARIANTARG* out, const VARIANTARG* src, VARTYPE vt) {
    if (src->vt == vt) return copyInto(out, src);
    if (vt == VT_I4) {
        int64_t value = 0;
        bool tooLarge = false;
        if (!integerValue(*src, value, tooLarge)) return DISP_E_TYPEMISMATCH;
        if (tooLarge || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
            return DISP_E_OVERFLOW;
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(value);
        return S_OK;
    }
    if (vt == VT_DISPATCH && src->vt == VT_UNKNOWN) {
        out->vt = VT_DISPATCH;
        out->pdispVal = nullptr;
        if (!src->punkVal) return S_OK;
        void* dispatch = nullptr;
        if (FAILED(src->punkVal->QueryInterface(IID_IDispatch, &dispatch)) || !dispatch) {
            VariantInit(out);
            return DISP_E_TYPEMISMATCH;
        }
        out->pdispVal = static_cast<IDispatch*>(dispatch);
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    VARIANTARG copy;
    VariantInit(&copy);
    HRESULT hr = copyInto(&copy, src);
    if (FAILED(hr)) return hr;
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    VARIANTARG converted;
    VariantInit(&converted);
    HRESULT hr = convert(&converted, src, vt);
    if (FAILED(hr)) return hr;
    VariantClear(dest);  // src may be dest: its value lives on in converted
    *dest = converted;
    return S_OK;
}
