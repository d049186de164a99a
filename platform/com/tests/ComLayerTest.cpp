#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "platform/winreg/winreg.h"

using testing_util::ScopedEnv;
using testing_util::TempDir;

namespace {

TEST(ComLayerTest, GuidTextRoundTrips) {
    const std::string text = "{68AE58B6-1F2A-45FE-AC3E-5E9E23F7BF5B}";
    GUID guid;
    ASSERT_TRUE(GuidFromString(text, &guid));
    EXPECT_EQ(0x68AE58B6u, guid.Data1);
    EXPECT_EQ(0x1F2Au, guid.Data2);
    EXPECT_EQ(0x45FEu, guid.Data3);
    EXPECT_EQ(0xACu, guid.Data4[0]);
    EXPECT_EQ(0x5Bu, guid.Data4[7]);
    EXPECT_EQ(text, GuidToString(guid));
    GUID lower;
    ASSERT_TRUE(GuidFromString("{68ae58b6-1f2a-45fe-ac3e-5e9e23f7bf5b}", &lower));
    EXPECT_TRUE(lower == guid);
    for (const char* bad : {"68AE58B6-1F2A-45FE-AC3E-5E9E23F7BF5B", "{68AE58B6-1F2A-45FE-AC3E-5E9E23F7BF5}",
                            "{68AE58B6-1F2A-45FE-AC3E_5E9E23F7BF5B}", "{68AE58B6-1F2A-45FE-AC3E-5E9E23F7BF5G}", ""}) {
        EXPECT_FALSE(GuidFromString(bad, &guid)) << bad;
    }
}

TEST(ComLayerTest, StringsArraysAndVariants) {
    // A BSTR keeps an embedded zero; a null one is empty.
    const OLECHAR withZero[] = {u'a', 0, u'b'};
    BSTR kept = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(3u, SysStringLen(kept));
    EXPECT_EQ(6u, SysStringByteLen(kept));
    EXPECT_EQ(u'b', kept[2]);
    EXPECT_EQ(0, kept[3]);
    SysFreeString(kept);
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ("", BstrToUtf8(nullptr));

    // UTF-8 through a BSTR and back, a character outside the basic plane included.
    const std::string text = "\xC3\xA9\xF0\x9F\x98\x80";  // é😀
    BSTR wide = Utf8ToBstr(text);
    EXPECT_EQ(3u, SysStringLen(wide));  // one unit and a surrogate pair
    EXPECT_EQ(text, BstrToUtf8(wide));

    // A two-dimensional array and a vector.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {4, 1}};
    SAFEARRAY* grid = SafeArrayCreate(VT_UI1, 2, bounds);
    ASSERT_NE(nullptr, grid);
    EXPECT_EQ(2u, SafeArrayGetDim(grid));
    LONG bound = 0;
    EXPECT_EQ(S_OK, SafeArrayGetUBound(grid, 2, &bound));
    EXPECT_EQ(4, bound);
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetLBound(grid, 3, &bound));
    SAFEARRAY* vector = SafeArrayCreateVector(VT_UI1, 5, 10);
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(S_OK, SafeArrayGetLBound(vector, 1, &bound));
    EXPECT_EQ(5, bound);
    EXPECT_EQ(S_OK, SafeArrayGetUBound(vector, 1, &bound));
    EXPECT_EQ(14, bound);
    BYTE octet = 0x7F;
    LONG inside = 14, outside = 15;
    EXPECT_EQ(S_OK, SafeArrayPutElement(vector, &inside, &octet));
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(vector, &outside, &octet));
    void* data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(vector, &data));
    EXPECT_EQ(0x7F, static_cast<BYTE*>(data)[9]);
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(vector));
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(vector));
    EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_I4, 0, 1));
    EXPECT_EQ(S_OK, SafeArrayDestroy(grid));

    // VariantClear frees a BSTR and an array (the leak check at exit sees any left).
    VARIANT holdsText, holdsArray, copy;
    VariantInit(&holdsText);
    VariantInit(&holdsArray);
    VariantInit(&copy);
    holdsText.vt = VT_BSTR;
    holdsText.bstrVal = wide;
    holdsArray.vt = VT_ARRAY | VT_UI1;
    holdsArray.parray = vector;
    ASSERT_EQ(S_OK, VariantCopy(&copy, &holdsArray));
    EXPECT_NE(vector, copy.parray);
    EXPECT_EQ(S_OK, VariantCopy(&copy, &holdsText));  // the copied array is freed first
    EXPECT_EQ(text, BstrToUtf8(copy.bstrVal));
    EXPECT_EQ(S_OK, VariantClear(&holdsText));
    EXPECT_EQ(S_OK, VariantClear(&holdsArray));
    EXPECT_EQ(S_OK, VariantClear(&copy));
    EXPECT_EQ(VT_EMPTY, holdsText.vt);
}

// A counted object answering IUnknown and IDispatch's IID only, to see
// references taken and given back by the conversions.
class CountedUnknown : public IUnknown {
public:
    explicit CountedUnknown(bool dispatch) : dispatch_(dispatch) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || (dispatch_ && riid == IID_IDispatch)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;

private:
    bool dispatch_;
};

TEST(ComLayerTest, ChangeTypeDoesTheLateBindingConversionsOnly) {
    struct Case {
        VARTYPE from;
        LONGLONG value;
        HRESULT expected;
    };
    const std::vector<Case> toLong = {
        {VT_I2, -5, S_OK},          {VT_I4, 2147483647, S_OK}, {VT_I8, -2147483648LL, S_OK},
        {VT_I8, 2147483648LL, DISP_E_OVERFLOW}, {VT_UI1, 200, S_OK}, {VT_UI2, 65535, S_OK},
        {VT_UI8, 7, S_OK},          {VT_INT, -1, S_OK},        {VT_UINT, 4294967295LL, DISP_E_OVERFLOW},
        {VT_R8, 0, DISP_E_TYPEMISMATCH}, {VT_BOOL, 0, DISP_E_TYPEMISMATCH}, {VT_EMPTY, 0, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : toLong) {
        SCOPED_TRACE(c.from);
        VARIANT in, out;
        VariantInit(&in);
        VariantInit(&out);
        in.vt = c.from;
        switch (c.from) {
        case VT_I2: in.iVal = static_cast<SHORT>(c.value); break;
        case VT_UI1: in.bVal = static_cast<BYTE>(c.value); break;
        case VT_UI2: in.uiVal = static_cast<USHORT>(c.value); break;
        case VT_I4: case VT_INT: in.lVal = static_cast<LONG>(c.value); break;
        case VT_UINT: in.uintVal = static_cast<UINT>(c.value); break;
        case VT_R8: in.dblVal = 1.5; break;
        default: in.llVal = c.value;
        }
        EXPECT_EQ(c.expected, VariantChangeType(&out, &in, 0, VT_I4));
        if (c.expected == S_OK) {
            EXPECT_EQ(VT_I4, out.vt);
            EXPECT_EQ(c.value, out.lVal);
        }
    }

    VARIANT number, text;
    VariantInit(&number);
    VariantInit(&text);
    number.vt = VT_I4;
    number.lVal = 3;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, VariantChangeType(&text, &number, 0, VT_BSTR));
    text.vt = VT_BSTR;
    text.bstrVal = Utf8ToBstr("x");
    EXPECT_EQ(S_OK, VariantChangeType(&text, &text, 0, VT_BSTR));  // in place
    EXPECT_EQ("x", BstrToUtf8(text.bstrVal));
    VariantClear(&text);

    // IUnknown to IDispatch takes a reference when the object answers it.
    for (bool answers : {true, false}) {
        CountedUnknown object(answers);
        VARIANT in, out;
        VariantInit(&in);
        VariantInit(&out);
        in.vt = VT_UNKNOWN;
        in.punkVal = &object;
        EXPECT_EQ(answers ? S_OK : DISP_E_TYPEMISMATCH, VariantChangeType(&out, &in, 0, VT_DISPATCH));
        EXPECT_EQ(answers ? 2u : 1u, object.refs);
        VariantClear(&out);
        EXPECT_EQ(1u, object.refs);
    }
}

TEST(ComLayerTest, ErrorObjectsArePerThread) {
    ICreateErrorInfo* created = nullptr;
    ASSERT_EQ(S_OK, CreateErrorInfo(&created));
    created->SetDescription(u"first thread");
    IErrorInfo* error = nullptr;
    ASSERT_EQ(S_OK, created->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error)));
    created->Release();
    ASSERT_EQ(S_OK, SetErrorInfo(0, error));
    error->Release();

    HRESULT seenElsewhere = E_FAIL;
    std::thread other([&] {
        IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
        seenElsewhere = GetErrorInfo(0, &none);
        if (none) seenElsewhere = E_UNEXPECTED;
    });
    other.join();
    EXPECT_EQ(S_FALSE, seenElsewhere);

    IErrorInfo* mine = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &mine));
    BSTR description = nullptr;
    mine->GetDescription(&description);
    EXPECT_EQ("first thread", BstrToUtf8(description));
    SysFreeString(description);
    mine->Release();
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &mine));  // taking it empties the slot
}

// Each thread enters on its own; nested entries count and need as many
// leaves; another model on an entered thread is refused without counting.
TEST(ComLayerTest, ThreadsEnterAndLeaveCom) {
    std::thread([] {
        EXPECT_EQ(S_OK, CoInitialize(nullptr));
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        std::thread([] { EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)); }).join();
        CoUninitialize();
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_MULTITHREADED)) << "one entry is left";
        CoUninitialize();
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED)) << "a left thread may choose again";
        CoUninitialize();
        CoUninitialize();  // one too many: nothing happens
        EXPECT_EQ(S_OK, CoInitialize(nullptr));
        CoUninitialize();
    }).join();
}

TEST(ComLayerTest, ActivationFailures) {
    TempDir dir;
    ScopedEnv sysconf("KELO_SYSCONF", dir.path().c_str());
    ScopedEnv home("HOME", dir.path().c_str());
    GUID clsid;
    ASSERT_TRUE(GuidFromString("{00000000-1111-2222-3333-444444444444}", &clsid));
    const std::string serverKey = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    struct Case {
        const char* name;
        const char* server;  // null: not registered
        HRESULT expected;
    };
    const std::vector<Case> cases = {
        {"not registered", nullptr, REGDB_E_CLASSNOTREG},
        {"a bare library name", "libkelocom.so", REGDB_E_CLASSNOTREG},
        {"a server that is not there", "/nonexistent/server.so", CO_E_DLLNOTFOUND},
        {"a library that is no server", KELOCOM_LAYER, CO_E_ERRORINDLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID");
        if (c.server) {
            HKEY key = nullptr;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CLASSES_ROOT, serverKey.c_str(), &key, nullptr));
            RegSetValueEx(key, nullptr, REG_SZ, reinterpret_cast<const uint8_t*>(c.server),
                          static_cast<uint32_t>(std::strlen(c.server) + 1));
            RegCloseKey(key);
        }
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.expected, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &object));
        EXPECT_EQ(nullptr, object);
    }
    EXPECT_EQ(static_cast<HRESULT>(0x80040154u), REGDB_E_CLASSNOTREG);
}

}  // namespace
