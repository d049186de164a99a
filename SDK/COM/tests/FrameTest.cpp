#include <gtest/gtest.h>

#include <stdexcept>

#include "SDK/COM/ApiObjects.h"
#include "SDK/COM/ClassFactory.h"
#include "SDK/COM/ComError.h"
#include "SDK/base/public/IException.h"
#include "SDK/COM/tests/ServerTestSupport.h"
#include "SDK/COM/StreamObjects.h"
#include "SDK/COM/WrapObject.h"

namespace kelocom {
namespace {

using kelocom_test::Held;
using kelocom_test::takeErrorDescription;

// A new object of class T, made by its class factory, and T itself.
template <class T>
T* create(Held<typename T::DefaultInterface>& holder) {
    IClassFactory* factory = classFactoryFor(T::coclassDesc().clsid);
    EXPECT_NE(nullptr, factory);
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, T::defaultDesc().iid, holder.out()));
    return dynamic_cast<T*>(holder.get());
}

// A kelobase object that answers no interface and leaves no exception behind.
class SilentObject : public kelo::IObjectUnknown {
public:
    int32_t AddRef() override { return 1; }
    int32_t Release() override { return 1; }
    int32_t QueryInterface(const char*, void** out) override {
        *out = nullptr;
        return -1;
    }
};

TEST(ComFrameTest, AttachReportsKelobaseFailures) {
    Held<IKeloConnection> connection;
    CKeloConnection* impl = create<CKeloConnection>(connection);
    ASSERT_NE(nullptr, impl);

    // An object without the wrapped interface: E_FAIL with kelobase's description.
    KeloObjectUnknown* attributes = nullptr;
    ASSERT_EQ(0, keloAllocateNamedAttributes(&attributes));
    EXPECT_EQ(E_FAIL, impl->Attach(attributes));
    EXPECT_EQ(std::string("Interface not supported - ") + __uuidofIConnection3(), takeErrorDescription());
    attributes->Release();

    // No last exception in kelobase: the fallback text.
    keloSetException(nullptr);
    SilentObject silent;
    EXPECT_EQ(E_FAIL, impl->Attach(&silent));
    EXPECT_EQ("no exception detail available", takeErrorDescription());

    // The next call starts afresh: its own error object replaces the last one.
    EXPECT_EQ(E_FAIL, impl->Attach(&silent));
    EXPECT_EQ(E_UNEXPECTED, connection->Close());
    EXPECT_EQ(kNotAttachedText, takeErrorDescription());

    // A matching object attaches.
    Held<IKeloOutputStream> stream;
    CKeloOutputStream* streamImpl = create<CKeloOutputStream>(stream);
    KeloObjectUnknown* output = nullptr;
    ASSERT_EQ(0, keloAllocateOutputStream(&output));
    EXPECT_EQ(S_OK, streamImpl->Attach(output));
    output->Release();  // the wrapper keeps its own reference
    EXPECT_EQ("<none>", takeErrorDescription());
}

TEST(ComFrameTest, MethodFrameLetsNothingEscape) {
    struct Case {
        const char* name;
        std::function<HRESULT()> body;
        HRESULT expected;
        std::string description;
    };
    const std::vector<Case> cases = {
        {"C++ exception", []() -> HRESULT { throw std::runtime_error("boom"); }, E_FAIL, kUnexpectedExceptionText},
        {"anything thrown", []() -> HRESULT { throw 42; }, E_FAIL, kUnexpectedExceptionText},
        {"COM error", []() -> HRESULT { KELOCOM_RAISE_COM_ERROR(E_INVALIDARG, "bad value"); }, E_INVALIDARG,
         "bad value"},
        {"kelobase error",
         []() -> HRESULT {
             kelo::IException* exception = nullptr;
             keloCreateException(static_cast<int32_t>(0x86004E35u), "Parameter : connection", "here", 1, &exception);
             keloSetException(exception);
             KELOCOM_RAISE_KELO_ERROR(-1);
         },
         E_FAIL, "Parameter : connection"},
        {"plain result", []() -> HRESULT { return S_FALSE; }, S_FALSE, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetErrorInfo(0, kelocom::makeErrorInfo("left from before"));  // cleared first by the frame
        EXPECT_EQ(c.expected, comMethod(c.body));
        EXPECT_EQ(c.description, takeErrorDescription());
    }
}

// A wrapper of the test's own that reads an id through the shared cached-id getter.
class IdReader : public KeloWrapper<kelo::IConnection3, __uuidofIConnection3> {
public:
    ~IdReader() { SysFreeString(cache_); }
    HRESULT fromWrapped(BSTR* out) {
        return comMethod([&] {
            *out = readCachedId(lock_, cache_, [this](const char** text) { return wrapped()->getId(text); });
            return S_OK;
        });
    }
    HRESULT fromGetter(BSTR* out, const std::function<int32_t(const char**)>& getter) {
        return comMethod([&] {
            *out = readCachedId(lock_, cache_, getter);
            return S_OK;
        });
    }

private:
    BSTR cache_ = nullptr;
};

TEST(ComFrameTest, CachedIdAndUnattachedWrapper) {
    IdReader reader;
    BSTR id = nullptr;
    EXPECT_EQ(E_UNEXPECTED, reader.fromWrapped(&id));
    EXPECT_EQ(kNotAttachedText, takeErrorDescription());

    int calls = 0;
    auto failing = [&](const char**) {
        ++calls;
        keloSetException(nullptr);
        return -1;
    };
    EXPECT_EQ(E_FAIL, reader.fromGetter(&id, failing));
    EXPECT_EQ("no exception detail available", takeErrorDescription());

    auto getter = [&](const char** text) {
        ++calls;
        *text = "conn-\xC3\xA9";
        return 0;
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(S_OK, reader.fromGetter(&id, getter));
        EXPECT_EQ("conn-\xC3\xA9", BstrToUtf8(id));
        SysFreeString(id);
    }
    EXPECT_EQ(2, calls);  // the failed call and the first successful one
}

TEST(ComFrameTest, WrappingNeedsTheServerRegistered) {
    KeloObjectUnknown* output = nullptr;
    ASSERT_EQ(0, keloAllocateOutputStream(&output));
    IKeloOutputStream* wrapper = reinterpret_cast<IKeloOutputStream*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, wrapKeloObject<CKeloOutputStream>(output, &wrapper));
    EXPECT_EQ(nullptr, wrapper);
    output->Release();
}

}  // namespace
}  // namespace kelocom
