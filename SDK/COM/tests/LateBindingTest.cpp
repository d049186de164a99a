#include <gtest/gtest.h>

#include "platform/com/Bstr.h"
#include "SDK/COM/ClassFactory.h"
#include "SDK/COM/KeloInterfaces.h"
#include "SDK/COM/tests/ServerTestSupport.h"
#include "SDK/COM/TypeLibrary.h"

namespace kelocom {
namespace {

using kelocom_test::Held;

// A new object of the named class as IDispatch.
IDispatch* createDispatch(const char* coclassName) {
    IClassFactory* factory = classFactoryFor(findCoclass(coclassName)->clsid);
    void* object = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, &object));
    return static_cast<IDispatch*>(object);
}

const IID& iidOf(const char* name) { return findInterface(name)->iid; }

TEST(ComLateBindingTest, NamesToNumbers) {
    struct Case {
        const char* coclass;
        const char* name;
        HRESULT hr;
        DISPID id;
    };
    const std::vector<Case> cases = {
        {"CKeloAPI", "connect", S_OK, 4},
        {"CKeloAPI", "CONNECT", S_OK, 4},
        {"CKeloAPI", "applicationName", S_OK, 0},
        {"CKeloAPI", "CALLBACK", S_OK, 1},
        {"CKeloAPI", "nothing", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {"CKeloConnection", "get_Id", S_OK, 4},
        {"CKeloConnection", "Id", S_OK, 4},
        {"CKeloConnection", "put_Id", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {"CKeloSessionCreationAttributes", "put_sessionname", S_OK, 5},
        {"CKeloEnum", "_NewEnum", S_OK, DISPID_NEWENUM},
        {"CKeloOutputStream", "length", S_OK, 2},
        {"CKeloException", "What", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.coclass) + " " + c.name);
        Held<IDispatch> object(createDispatch(c.coclass));
        std::u16string name = Utf8ToOle(c.name);
        LPOLESTR names[] = {name.data()};
        DISPID id = 12345;
        EXPECT_EQ(c.hr, object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
        EXPECT_EQ(c.id, id);
    }
}

// Arguments of one late-bound call, first argument first.
struct Call {
    std::vector<VARIANT> args;
    HRESULT invoke(IDispatch* object, DISPID id, WORD flags = DISPATCH_METHOD, VARIANT* result = nullptr) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        return object->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
    }
};

VARIANT variantOf(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

TEST(ComLateBindingTest, InvokeChecksBeforeTheMember) {
    Held<IDispatch> api(createDispatch("CKeloAPI"));
    Held<IDispatch> otherApi(createDispatch("CKeloAPI"));
    Held<IDispatch> callback(createDispatch("CDefaultConnectionSecurityCallback"));
    BSTR name = Utf8ToBstr("app");

    VARIANT text = variantOf(VT_BSTR);
    text.bstrVal = name;
    VARIANT byRefText = variantOf(VT_BYREF | VT_BSTR);
    byRefText.pbstrVal = &name;
    VARIANT real = variantOf(VT_R8);
    real.dblVal = 1.5;
    VARIANT noObject = variantOf(VT_DISPATCH);
    VARIANT wrongObject = variantOf(VT_DISPATCH);
    wrongObject.pdispVal = otherApi.get();
    VARIANT goodObject = variantOf(VT_DISPATCH);
    goodObject.pdispVal = callback.get();
    VARIANT shortInt = variantOf(VT_I2);
    shortInt.iVal = 3;

    EXPECT_EQ(DISP_E_BADVARTYPE, api->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr));
    // The reserved riid must be IID_NULL, for the call and for the names.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, api->Invoke(2, IID_IUnknown, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
    LPOLESTR anyName = nullptr;
    DISPID anyId = 0;
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, api->GetIDsOfNames(IID_IUnknown, &anyName, 1, 0, &anyId));

    struct Case {
        const char* name;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;
        HRESULT expected;
    };
    const std::vector<Case> cases = {
        {"no member 3", 3, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND},
        {"too few", 4, DISPATCH_METHOD, {text}, DISP_E_BADPARAMCOUNT},
        {"too many", 1, DISPATCH_METHOD, {text}, DISP_E_BADPARAMCOUNT},
        {"double for a text", 4, DISPATCH_METHOD, {real, noObject}, DISP_E_TYPEMISMATCH},
        {"short for a text", 4, DISPATCH_METHOD, {shortInt, noObject}, DISP_E_TYPEMISMATCH},
        {"object of another interface", 4, DISPATCH_METHOD, {text, wrongObject}, DISP_E_TYPEMISMATCH},
        // The checks pass: the member runs (Uninitialize of an API never
        // initialised does nothing; Connect before Initialize fails in kelobase).
        {"no arguments", 2, DISPATCH_METHOD, {}, S_OK},
        {"text and no callback", 4, DISPATCH_METHOD, {text, noObject}, E_FAIL},
        {"text by reference and a callback", 4, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {byRefText, goodObject},
         E_FAIL},
        {"a put as a method", 4, DISPATCH_PROPERTYPUT, {text, noObject}, DISP_E_MEMBERNOTFOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call call{c.args};
        EXPECT_EQ(c.expected, call.invoke(api.get(), c.id, c.flags));
    }

    // Integer kinds convert to long; plain out parameters need the caller's variable.
    Held<IDispatch> session(createDispatch("CKeloSession"));
    // (an unattached wrapper's member answers E_UNEXPECTED once it runs)
    EXPECT_EQ(E_UNEXPECTED, (Call{{shortInt}}).invoke(session.get(), 2));
    Held<IDispatch> exception(createDispatch("CKeloCOMException"));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, (Call{{text}}).invoke(exception.get(), 1));
    EXPECT_EQ(E_UNEXPECTED, (Call{{byRefText}}).invoke(exception.get(), 1));
    Held<IDispatch> attributes(createDispatch("CKeloSessionCreationAttributes"));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, (Call{{text}}).invoke(attributes.get(), 5, DISPATCH_METHOD));
    EXPECT_EQ(S_OK, (Call{{text}}).invoke(attributes.get(), 5, DISPATCH_PROPERTYPUT));
    // Named arguments: only the value of a property put may be named.
    DISPID putName = DISPID_PROPERTYPUT;
    DISPID otherName = 7;
    VARIANT value = text;
    DISPPARAMS namedPut{&value, &putName, 1, 1};
    EXPECT_EQ(S_OK, attributes->Invoke(5, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &namedPut, nullptr, nullptr, nullptr));
    DISPPARAMS otherNamed{&value, &otherName, 1, 1};
    EXPECT_EQ(DISP_E_NONAMEDARGS,
              attributes->Invoke(5, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &otherNamed, nullptr, nullptr, nullptr));
    VARIANT shortValue = shortInt;
    DISPPARAMS namedMethodArg{&shortValue, &otherName, 1, 1};
    EXPECT_EQ(DISP_E_NONAMEDARGS,
              session->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &namedMethodArg, nullptr, nullptr, nullptr));
    SysFreeString(name);
}

// The default callback's second interface binds late to its own members:
// its member 1 is OnGetUsername there, while member 1 of the default
// interface is Init; each interface names its own members.
TEST(ComLateBindingTest, TheCallbacksSecondInterfaceReachesItsOwnMembers) {
    Held<IDispatch> callback(createDispatch("CDefaultConnectionSecurityCallback"));
    BSTR user = Utf8ToBstr("alice");
    BSTR password = Utf8ToBstr("secret");
    VARIANT init[2];
    VariantInit(&init[0]);
    VariantInit(&init[1]);
    init[0].vt = VT_BSTR;  // the last argument comes first
    init[0].bstrVal = password;
    init[1].vt = VT_BSTR;
    init[1].bstrVal = user;
    DISPPARAMS initParams{init, nullptr, 2, 0};
    ASSERT_EQ(S_OK, callback->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &initParams, nullptr, nullptr, nullptr));

    Held<IDispatch> second;
    ASSERT_EQ(S_OK, callback->QueryInterface(iidOf("IKeloConnectionSecurityCallback"), second.out()));
    struct Case {
        DISPID id;
        const char* name;
        std::string expected;
    };
    for (const Case& c : {Case{1, "OnGetUsername", "alice"}, Case{2, "OnGetPassword", "secret"}}) {
        SCOPED_TRACE(c.name);
        BSTR answer = nullptr;
        VARIANT out;
        VariantInit(&out);
        out.vt = VT_BYREF | VT_BSTR;
        out.pbstrVal = &answer;
        DISPPARAMS params{&out, nullptr, 1, 0};
        EXPECT_EQ(S_OK, second->Invoke(c.id, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
        EXPECT_EQ(c.expected, BstrToUtf8(answer));
        SysFreeString(answer);

        LPOLESTR name = Utf8ToBstr(c.name);
        DISPID id = 0;
        EXPECT_EQ(S_OK, second->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id));
        EXPECT_EQ(c.id, id);
        EXPECT_EQ(DISP_E_UNKNOWNNAME, callback->GetIDsOfNames(GUID_NULL, &name, 1, 0, &id));
        SysFreeString(name);
    }
    // One identity: both interfaces answer the same IUnknown.
    Held<IUnknown> fromDefault, fromSecond;
    ASSERT_EQ(S_OK, callback->QueryInterface(IID_IUnknown, fromDefault.out()));
    ASSERT_EQ(S_OK, second->QueryInterface(IID_IUnknown, fromSecond.out()));
    EXPECT_EQ(fromDefault.get(), fromSecond.get());
    SysFreeString(user);
    SysFreeString(password);
}

TEST(ComLateBindingTest, ExceptionClassRefusesEverything) {
    Held<IDispatch> object(createDispatch("CKeloException"));
    VARIANT number = variantOf(VT_I4);
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, (Call{{}}).invoke(object.get(), 1));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, (Call{{}}).invoke(object.get(), 0));
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, (Call{{number}}).invoke(object.get(), 1));
    void* none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_ISupportErrorInfo, &none));
}

TEST(ComLateBindingTest, TypeInformationAndErrorSupport) {
    Held<IDispatch> api(createDispatch("CKeloAPI"));
    UINT count = 0;
    EXPECT_EQ(S_OK, api->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    ITypeInfo* none = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(DISP_E_BADINDEX, api->GetTypeInfo(1, 0, &none));
    EXPECT_EQ(nullptr, none);

    Held<ITypeInfo> typeInfo;
    ASSERT_EQ(S_OK, api->GetTypeInfo(0, 0, reinterpret_cast<ITypeInfo**>(typeInfo.out())));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, typeInfo->GetTypeAttr(&attributes));
    EXPECT_TRUE(attributes->guid == iidOf("IKeloAPI"));
    EXPECT_EQ(3, attributes->cFuncs);
    typeInfo->ReleaseTypeAttr(attributes);
    BSTR name = nullptr, help = nullptr;
    ASSERT_EQ(S_OK, typeInfo->GetDocumentation(4, &name, &help, nullptr, nullptr));
    EXPECT_EQ("Connect", BstrToUtf8(name));
    EXPECT_EQ("Initializes a connection object and starts up the connection to Voralis.", BstrToUtf8(help));
    SysFreeString(name);
    SysFreeString(help);
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, typeInfo->GetDocumentation(3, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, typeInfo->GetFuncDesc(0, nullptr));

    // ISupportErrorInfo: the default interface only.
    Held<ISupportErrorInfo> support;
    ASSERT_EQ(S_OK, api->QueryInterface(IID_ISupportErrorInfo, support.out()));
    EXPECT_EQ(S_OK, support->InterfaceSupportsErrorInfo(iidOf("IKeloAPI")));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(iidOf("IKeloConnection")));
    EXPECT_EQ(S_FALSE, support->InterfaceSupportsErrorInfo(IID_IDispatch));

    // Class information; the session alone names its source interface.
    Held<IProvideClassInfo> classInfo;
    ASSERT_EQ(S_OK, api->QueryInterface(IID_IProvideClassInfo, classInfo.out()));
    Held<ITypeInfo> coclassInfo;
    ASSERT_EQ(S_OK, classInfo->GetClassInfo(reinterpret_cast<ITypeInfo**>(coclassInfo.out())));
    ASSERT_EQ(S_OK, coclassInfo->GetTypeAttr(&attributes));
    EXPECT_TRUE(attributes->guid == findCoclass("CKeloAPI")->clsid);
    EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
    coclassInfo->ReleaseTypeAttr(attributes);
    void* classInfo2 = nullptr;
    EXPECT_EQ(E_NOINTERFACE, api->QueryInterface(IID_IProvideClassInfo2, &classInfo2));

    Held<IDispatch> session(createDispatch("CKeloSession"));
    Held<IProvideClassInfo2> sessionInfo;
    ASSERT_EQ(S_OK, session->QueryInterface(IID_IProvideClassInfo2, sessionInfo.out()));
    GUID source;
    ASSERT_EQ(S_OK, sessionInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
    EXPECT_TRUE(source == iidOf("_IKeloSessionEvents"));
}

TEST(ComLateBindingTest, EveryClassAnswersItsInterfacesWithOneIdentity) {
    for (const CoclassDesc& coclass : coclasses()) {
        SCOPED_TRACE(coclass.name);
        Held<IDispatch> object(createDispatch(coclass.name));
        std::vector<IID> answered = {IID_IUnknown, IID_IDispatch, iidOf(coclass.defaultInterface),
                                     IID_IProvideClassInfo};
        for (const char* other : coclass.otherInterfaces) answered.push_back(iidOf(other));
        Held<IUnknown> identity;
        ASSERT_EQ(S_OK, object->QueryInterface(IID_IUnknown, identity.out()));
        for (const IID& iid : answered) {
            Held<IUnknown> asked;
            ASSERT_EQ(S_OK, object->QueryInterface(iid, asked.out())) << GuidToString(iid);
            Held<IUnknown> back;
            ASSERT_EQ(S_OK, asked->QueryInterface(IID_IUnknown, back.out()));
            EXPECT_EQ(identity.get(), back.get());
        }
        void* none = nullptr;
        EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(iidOf("IKeloMessage"), &none));
    }
}

}  // namespace
}  // namespace kelocom
