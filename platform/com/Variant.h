#ifndef PLATFORM_COM_VARIANT_H
#define PLATFORM_COM_VARIANT_H

/* VARIANT for the kinds the stack's server passes: the integer and floating
 * kinds, BOOL, BSTR, DISPATCH, UNKNOWN and arrays of octets, plus by-reference
 * variables as late-bound callers pass them. */

#include "platform/com/ComInterfaces.h"
#include "platform/com/SafeArray.h"

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct tagVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        BYTE* pbVal;
        SHORT* piVal;
        LONG* plVal;
        LONGLONG* pllVal;
        VARIANT_BOOL* pboolVal;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        SAFEARRAY** pparray;
        tagVARIANT* pvarVal;
        void* byref;
    };
};

// The arguments of IDispatch::Invoke, last argument first.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    HRESULT scode;
};

// Makes v VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* v);
// Frees what v owns (BSTR, array, a reference to an interface; nothing of a
// by-reference variant) and makes it VT_EMPTY.
HRESULT VariantClear(VARIANTARG* v);
// dest (cleared first) becomes a deep copy of src.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// The late-binding conversions: to VT_I4 from an integer kind whose value
// fits (DISP_E_OVERFLOW when it does not), to VT_BSTR from VT_BSTR, to
// VT_DISPATCH from VT_DISPATCH or from VT_UNKNOWN that answers IDispatch,
// and any kind to itself; everything else is DISP_E_TYPEMISMATCH. dest may
// be src. flags are not read.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);

#endif
