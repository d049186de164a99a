// A COM client as a new user writes one, against a director and a session
// manager on loopback (the cluster stand-ins; the manager echoes each task
// input as its output): register the server, initialise, connect with the
// default security callback, create a session, send three messages, fetch
// and walk the outputs, open the same session again, close, shut down.
// Once through the dual interfaces and once by names through IDispatch, as
// a script would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/clusterstandin/ClusterStandInProcess.h"
#include "SDK/COM/tests/ComClients.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/GuardUsers.h"
#include "SDK/COM/tests/MemberTestSupport.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "SDK/COM/TypeLibrary.h"

namespace kelocom {
namespace {

using namespace kelocom_test;

using StandIn = testing_util::ClusterStandIn;

// The stand-ins and the client's environment for one test.
class ComClientStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "alice", "alice-pw"));
        manager.reset(new StandIn({"manager"}));
        director.reset(new StandIn({"director", manager->address()}, {{"KELO_HOME", stack.path()}}));
        manager->tell("echo-tasks");
        ASSERT_NE("", manager->awaitLine("steered echo-tasks")) << manager->output();
        port = std::to_string(director->port());
        env.emplace_back(new testing_util::ScopedEnv("APIDEBUG_BYPASS_RUD", "true"));
        env.emplace_back(new testing_util::ScopedEnv("LUM_HOST", "127.0.0.1"));
        env.emplace_back(new testing_util::ScopedEnv("LUM_PORT", port.c_str()));
        env.emplace_back(new testing_util::ScopedEnv("KELOAPI_LOG_CONFIG_FILENAME", TEST_LOGGING));
        registerServer();
        ASSERT_EQ(S_OK, CoInitialize(nullptr));  // as a client's thread enters COM
    }

    void TearDown() override { CoUninitialize(); }

    // Each input echoed once, and the stand-ins saw the tag and the user.
    void expectEchoed(const std::multiset<std::string>& outputs) {
        EXPECT_EQ((std::multiset<std::string>{"1 \xC3\xA9-1", "2 \xC3\xA9-2", "3 \xC3\xA9-3"}), outputs);
        EXPECT_NE(std::string::npos, manager->output().find(";sessionTag=second ")) << manager->output();
        EXPECT_NE(std::string::npos, director->output().find(" app1 alice id=")) << director->output();
    }

    testing_util::TempDir stack;
    std::unique_ptr<StandIn> manager;
    std::unique_ptr<StandIn> director;
    std::string port;
    std::vector<std::unique_ptr<testing_util::ScopedEnv>> env;
};

template <class I>
I* create(const char* coclass) {
    void* object = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(findCoclass(coclass)->clsid, nullptr, CLSCTX_ALL,
                                     findInterface(findCoclass(coclass)->defaultInterface)->iid, &object));
    return static_cast<I*>(object);
}

VARIANT bstrVariant(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

VARIANT longVariant(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT objectVariant(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

// A message of an Int32 and a String, written and read through the dual interface.
TestMessage* pairMessage(LONG number, std::string* readBack) {
    auto* message = new TestMessage;
    message->write = [number](IKeloOutputStream* s) {
        BSTR text = Utf8ToBstr("\xC3\xA9-" + std::to_string(number));
        HRESULT hr = s->WriteInt32(longVariant(number));
        if (SUCCEEDED(hr)) hr = s->WriteString(bstrVariant(text));
        SysFreeString(text);
        return hr;
    };
    message->read = [readBack](IKeloInputStream* s) {
        VARIANT n;
        VARIANT t;
        VariantInit(&n);
        VariantInit(&t);
        HRESULT hr = s->ReadInt32(&n);
        if (SUCCEEDED(hr)) hr = s->ReadString(&t);
        if (SUCCEEDED(hr)) *readBack = std::to_string(n.intVal) + " " + BstrToUtf8(t.bstrVal);
        VariantClear(&t);
        return hr;
    };
    return message;
}

TEST_F(ComClientStackTest, AClientRunsASessionThroughTheDualInterfaces) {
    Held<IKeloAPI> api(create<IKeloAPI>("CKeloAPI"));
    ASSERT_EQ(S_OK, api->Initialize());
    Held<IDefaultConnectionSecurityCallback> defaults(
        create<IDefaultConnectionSecurityCallback>("CDefaultConnectionSecurityCallback"));
    BSTR user = Utf8ToBstr("alice");
    BSTR password = Utf8ToBstr("alice-pw");
    ASSERT_EQ(S_OK, defaults->Init(user, password));
    Held<IKeloConnectionSecurityCallback> callback;
    ASSERT_EQ(S_OK, defaults->QueryInterface(iidOf("IKeloConnectionSecurityCallback"), callback.out()));
    BSTR application = Utf8ToBstr("app1");
    Held<IKeloConnection> connection;
    ASSERT_EQ(S_OK, api->Connect(application, callback.get(), reinterpret_cast<IKeloConnection**>(connection.out())))
        << takeErrorDescription();

    Held<IKeloSessionCreationAttributes> attributes(
        create<IKeloSessionCreationAttributes>("CKeloSessionCreationAttributes"));
    BSTR first = Utf8ToBstr("first");
    BSTR second = Utf8ToBstr("second");
    EXPECT_EQ(S_OK, attributes->put_SessionTag(first));
    EXPECT_EQ(S_OK, attributes->put_SessionTag(second));
    Held<IKeloSession> session;
    ASSERT_EQ(S_OK, connection->CreateSession(attributes.get(), reinterpret_cast<IKeloSession**>(session.out())))
        << takeErrorDescription();

    std::vector<std::string> readBack(3);
    std::vector<TestMessage*> messages;
    for (LONG i = 1; i <= 3; ++i) {
        messages.push_back(pairMessage(i, &readBack[i - 1]));
        Held<IKeloTaskInputHandle> handle;
        EXPECT_EQ(S_OK, session->SendTaskInput(messages.back(), reinterpret_cast<IKeloTaskInputHandle**>(handle.out())))
            << takeErrorDescription();
    }
    Held<IKeloEnum> outputs;
    ASSERT_EQ(S_OK, session->FetchTaskOutput(3, reinterpret_cast<IKeloEnum**>(outputs.out())))
        << takeErrorDescription();
    LONG count = 0;
    EXPECT_EQ(S_OK, outputs->get_Count(&count));
    EXPECT_EQ(3, count);
    Held<IUnknown> newEnum;
    ASSERT_EQ(S_OK, outputs->get__NewEnum(reinterpret_cast<IUnknown**>(newEnum.out())));
    Held<IEnumVARIANT> walk;
    ASSERT_EQ(S_OK, newEnum->QueryInterface(IID_IEnumVARIANT, walk.out()));
    std::multiset<std::string> echoed;
    for (size_t i = 0;; ++i) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        if (walk->Next(1, &item, &fetched) != S_OK) break;
        ASSERT_LT(i, 3u);
        Held<IKeloTaskOutputHandle> handle;
        ASSERT_EQ(S_OK, item.pdispVal->QueryInterface(iidOf("IKeloTaskOutputHandle"), handle.out()));
        VariantClear(&item);
        VARIANT_BOOL successful = VARIANT_FALSE;
        EXPECT_EQ(S_OK, handle->get_IsSuccessful(&successful));
        EXPECT_EQ(VARIANT_TRUE, successful);
        IKeloMessage* target = messages[i];
        EXPECT_EQ(S_OK, handle->PopulateTaskOutput(&target)) << takeErrorDescription();
        echoed.insert(readBack[i]);
    }
    for (TestMessage* message : messages) {
        EXPECT_EQ(1, message->serializations.load());
        EXPECT_EQ(0, message->invokes.load());
        message->Release();
    }

    // The same session opened again by its id.
    BSTR id = nullptr;
    ASSERT_EQ(S_OK, session->get_Id(&id));
    Held<IKeloSessionOpenAttributes> openAttributes(create<IKeloSessionOpenAttributes>("CKeloSessionOpenAttributes"));
    EXPECT_EQ(S_OK, openAttributes->put_SessionId(id));
    Held<IKeloSession> opened;
    EXPECT_EQ(S_OK, connection->OpenSession(openAttributes.get(), reinterpret_cast<IKeloSession**>(opened.out())))
        << takeErrorDescription();
    ASSERT_NE(nullptr, opened.get());
    BSTR openedId = nullptr;
    EXPECT_EQ(S_OK, opened->get_Id(&openedId));
    EXPECT_EQ(text(id), text(openedId));

    // With the server unregistered no wrapper can be made: activation's HRESULT, no error object.
    ASSERT_EQ(S_OK, ServerModule::get().unregisterServer());
    IKeloConnection* noConnection = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, api->Connect(application, nullptr, &noConnection));
    EXPECT_EQ("<none>", takeErrorDescription());
    IKeloSession* noSession = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, connection->CreateSession(attributes.get(), &noSession));
    EXPECT_EQ("<none>", takeErrorDescription());
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());

    EXPECT_EQ(S_OK, session->Close());
    EXPECT_EQ(S_OK, connection->Close());
    EXPECT_EQ(S_OK, api->Uninitialize());
    expectEchoed(echoed);
    for (BSTR b : {user, password, application, first, second, id, openedId}) SysFreeString(b);
}

// Late binding by names, as a script calls the server.
class Script {
public:
    // The member's result; the call's HRESULT must be S_OK.
    static VARIANT call(IDispatch* object, const char* name, std::vector<VARIANT> args = {},
                        WORD flags = DISPATCH_METHOD) {
        std::u16string wide = Utf8ToOle(name);
        LPOLESTR names[] = {wide.data()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(S_OK, object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id)) << name;
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                          static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(S_OK, object->Invoke(id, GUID_NULL, 0, flags, &params, &result, nullptr, nullptr))
            << name << ": " << takeErrorDescription();
        return result;
    }
    static IDispatch* create(const char* coclass) {
        void* object = nullptr;
        EXPECT_EQ(S_OK, CoCreateInstance(findCoclass(coclass)->clsid, nullptr, CLSCTX_ALL, IID_IDispatch, &object));
        return static_cast<IDispatch*>(object);
    }
};

TEST_F(ComClientStackTest, AScriptRunsTheSameThroughIDispatch) {
    Held<IDispatch> api(Script::create("CKeloAPI"));
    Script::call(api.get(), "Initialize");
    Held<IDispatch> callback(Script::create("CDefaultConnectionSecurityCallback"));
    BSTR user = Utf8ToBstr("alice");
    BSTR password = Utf8ToBstr("alice-pw");
    BSTR application = Utf8ToBstr("app1");
    BSTR second = Utf8ToBstr("second");
    Script::call(callback.get(), "Init", {bstrVariant(user), bstrVariant(password)});
    VARIANT connection = Script::call(api.get(), "Connect", {bstrVariant(application), objectVariant(callback.get())});
    ASSERT_EQ(VT_DISPATCH, connection.vt);
    Held<IDispatch> attributes(Script::create("CKeloSessionCreationAttributes"));
    Script::call(attributes.get(), "SessionTag", {bstrVariant(second)}, DISPATCH_PROPERTYPUT);
    VARIANT session = Script::call(connection.pdispVal, "CreateSession", {objectVariant(attributes.get())});
    ASSERT_EQ(VT_DISPATCH, session.vt);

    // The script's messages use the streams by name too.
    std::vector<std::string> readBack(3);
    std::vector<TestMessage*> messages;
    for (LONG i = 1; i <= 3; ++i) {
        auto* message = new TestMessage;
        message->write = [i](IKeloOutputStream* s) {
            BSTR text = Utf8ToBstr("\xC3\xA9-" + std::to_string(i));
            Script::call(s, "WriteInt32", {longVariant(i)});
            Script::call(s, "WriteString", {bstrVariant(text)});
            SysFreeString(text);
            return S_OK;
        };
        std::string* into = &readBack[i - 1];
        message->read = [into](IKeloInputStream* s) {
            VARIANT n = Script::call(s, "ReadInt32");
            VARIANT t = Script::call(s, "ReadString");
            *into = std::to_string(n.intVal) + " " + BstrToUtf8(t.bstrVal);
            VariantClear(&t);
            return S_OK;
        };
        messages.push_back(message);
        VARIANT handle = Script::call(session.pdispVal, "SendTaskInput", {objectVariant(message)});
        VariantClear(&handle);
    }
    VARIANT outputs = Script::call(session.pdispVal, "FetchTaskOutput", {longVariant(3)});
    ASSERT_EQ(VT_DISPATCH, outputs.vt);
    EXPECT_EQ(3, Script::call(outputs.pdispVal, "Count", {}, DISPATCH_PROPERTYGET).lVal);
    // For Each: _NewEnum, then IEnumVARIANT.
    VARIANT newEnum = Script::call(outputs.pdispVal, "_NewEnum", {}, DISPATCH_PROPERTYGET);
    ASSERT_EQ(VT_UNKNOWN, newEnum.vt);
    Held<IEnumVARIANT> walk;
    ASSERT_EQ(S_OK, newEnum.punkVal->QueryInterface(IID_IEnumVARIANT, walk.out()));
    std::multiset<std::string> echoed;
    VARIANT item;
    VariantInit(&item);
    for (size_t i = 0; walk->Next(1, &item, nullptr) == S_OK; ++i) {
        ASSERT_LT(i, 3u);
        EXPECT_EQ(VARIANT_TRUE, Script::call(item.pdispVal, "IsSuccessful", {}, DISPATCH_PROPERTYGET).boolVal);
        IDispatch* target = messages[i];
        VARIANT reference;
        VariantInit(&reference);
        reference.vt = VT_BYREF | VT_DISPATCH;
        reference.ppdispVal = &target;
        Script::call(item.pdispVal, "PopulateTaskOutput", {reference});
        echoed.insert(readBack[i]);
        VariantClear(&item);
    }
    for (TestMessage* message : messages) {
        EXPECT_EQ(0, message->invokes.load());  // the server called the messages through their tables
        message->Release();
    }

    VARIANT id = Script::call(session.pdispVal, "Id", {}, DISPATCH_PROPERTYGET);
    Held<IDispatch> openAttributes(Script::create("CKeloSessionOpenAttributes"));
    Script::call(openAttributes.get(), "SessionId", {bstrVariant(id.bstrVal)}, DISPATCH_PROPERTYPUT);
    VARIANT opened = Script::call(connection.pdispVal, "OpenSession", {objectVariant(openAttributes.get())});
    ASSERT_EQ(VT_DISPATCH, opened.vt);
    VARIANT openedId = Script::call(opened.pdispVal, "Id", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(text(id.bstrVal), text(openedId.bstrVal));

    Script::call(session.pdispVal, "Close");
    Script::call(connection.pdispVal, "Close");
    Script::call(api.get(), "Uninitialize");
    expectEchoed(echoed);
    for (VARIANT* v : {&connection, &session, &outputs, &newEnum, &id, &opened, &openedId}) VariantClear(v);
    for (BSTR b : {user, password, application, second}) SysFreeString(b);
}

}  // namespace
}  // namespace kelocom
