#ifndef PLATFORM_COM_COMTYPES_H
#define PLATFORM_COM_COMTYPES_H

/* The base types of our small in-process COM layer: result codes, GUIDs in
 * the standard COM memory layout, UTF-16 characters and the automation scalar
 * types. Only what the stack's COM server and its clients use. */

#include <cstdint>
#include <string>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef float FLOAT;
typedef double DOUBLE;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
typedef int32_t DISPID;
typedef int32_t MEMBERID;
typedef uint32_t LCID;

typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// A length-prefixed UTF-16 text (SysAllocString); null reads as "".
typedef OLECHAR* BSTR;

typedef int16_t VARIANT_BOOL;
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))
typedef uint16_t VARTYPE;

// 32-bit, two 16-bit and eight octets: the standard COM layout of a GUID.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

extern const GUID GUID_NULL;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidToString(const GUID& guid);
// Parses that form (either letter case, braces required); false on anything else.
bool GuidFromString(const std::string& text, GUID* guid);

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define COM_HRESULT(value) (static_cast<HRESULT>(static_cast<uint32_t>(value)))
#define S_OK COM_HRESULT(0x00000000u)
#define S_FALSE COM_HRESULT(0x00000001u)
#define E_NOTIMPL COM_HRESULT(0x80004001u)
#define E_NOINTERFACE COM_HRESULT(0x80004002u)
#define E_POINTER COM_HRESULT(0x80004003u)
#define E_FAIL COM_HRESULT(0x80004005u)
#define E_UNEXPECTED COM_HRESULT(0x8000FFFFu)
#define E_ACCESSDENIED COM_HRESULT(0x80070005u)
#define E_OUTOFMEMORY COM_HRESULT(0x8007000Eu)
#define E_INVALIDARG COM_HRESULT(0x80070057u)
#define CLASS_E_NOAGGREGATION COM_HRESULT(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE COM_HRESULT(0x80040111u)
#define REGDB_E_CLASSNOTREG COM_HRESULT(0x80040154u)
#define CO_E_DLLNOTFOUND COM_HRESULT(0x800401F8u)
#define CO_E_ERRORINDLL COM_HRESULT(0x800401F9u)
#define SELFREG_E_TYPELIB COM_HRESULT(0x80040200u)
#define SELFREG_E_CLASS COM_HRESULT(0x80040201u)
#define CONNECT_E_NOCONNECTION COM_HRESULT(0x80040200u)
#define CONNECT_E_ADVISELIMIT COM_HRESULT(0x80040201u)
#define CONNECT_E_CANNOTCONNECT COM_HRESULT(0x80040202u)
#define DISP_E_UNKNOWNINTERFACE COM_HRESULT(0x80020001u)
#define DISP_E_MEMBERNOTFOUND COM_HRESULT(0x80020003u)
#define DISP_E_PARAMNOTFOUND COM_HRESULT(0x80020004u)
#define DISP_E_TYPEMISMATCH COM_HRESULT(0x80020005u)
#define DISP_E_NONAMEDARGS COM_HRESULT(0x80020007u)
#define DISP_E_UNKNOWNNAME COM_HRESULT(0x80020006u)
#define DISP_E_BADVARTYPE COM_HRESULT(0x80020008u)
#define DISP_E_EXCEPTION COM_HRESULT(0x80020009u)
#define DISP_E_OVERFLOW COM_HRESULT(0x8002000Au)
#define DISP_E_BADINDEX COM_HRESULT(0x8002000Bu)
#define DISP_E_ARRAYISLOCKED COM_HRESULT(0x8002000Du)
#define DISP_E_BADPARAMCOUNT COM_HRESULT(0x8002000Eu)
#define TYPE_E_ELEMENTNOTFOUND COM_HRESULT(0x8002802Bu)

// A Win32 error code (the registry layer's results) as an HRESULT.
inline HRESULT HRESULT_FROM_WIN32(uint32_t error) {
    return error == 0 ? S_OK : COM_HRESULT((error & 0xFFFFu) | 0x80070000u);
}

#endif
