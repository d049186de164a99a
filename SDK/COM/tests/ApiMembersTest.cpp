// The connection over a recording kelobase connection, the session
// attribute objects, the default security callback and the proxy kelobase
// calls for credentials.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SDK/COM/ApiObjects.h"
#include "SDK/COM/tests/ComClients.h"
#include "SDK/COM/tests/KeloFakes.h"
#include "SDK/COM/tests/MemberTestSupport.h"
#include "SDK/COM/SecurityCallbackProxy.h"

namespace kelocom {
namespace {

using namespace kelocom_test;

class ComConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CKeloConnection* impl = activate<CKeloConnection>(connection);
        ASSERT_NE(nullptr, impl);
        ASSERT_EQ(S_OK, impl->Attach(fake.get()));
    }
    Held<IKeloConnection> connection;
    Fake<FakeConnection> fake;
};

TEST_F(ComConnectionTest, CreateSessionPassesTheAttributes) {
    // kelobase checks attribute values against its configuration, which Initialize loads.
    Held<IKeloAPI> api;
    ASSERT_NE(nullptr, activate<CKeloAPI>(api));
    ASSERT_EQ(S_OK, api->Initialize());
    Held<IKeloSessionCreationAttributes> attributes;
    ASSERT_NE(nullptr, activate<CKeloSessionCreationAttributes>(attributes));
    Held<IKeloSession> session;
    ASSERT_EQ(S_OK, connection->CreateSession(attributes.get(), reinterpret_cast<IKeloSession**>(session.out())));
    ASSERT_EQ(1u, fake->created.size());
    const CreateSessionCall fresh = fake->created[0];  // a copy: the next call may move the recorded ones
    EXPECT_EQ("", fresh.name);
    EXPECT_EQ("", fresh.type);
    EXPECT_EQ(5u, fresh.flags);
    EXPECT_FALSE(fresh.callback);
    EXPECT_EQ(emptyStreamSize(), fresh.commonDataSize);
    EXPECT_NE(nullptr, fresh.attributes);
    BSTR id = nullptr;
    EXPECT_EQ(S_OK, session->get_Id(&id));
    EXPECT_EQ("12", text(id));
    SysFreeString(id);

    auto* common = new TestMessage;
    common->write = [](IKeloOutputStream* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        return s->WriteInt32(v);
    };
    BSTR name = Utf8ToBstr("n\xC3\xA9");
    BSTR type = Utf8ToBstr("Recoverable");
    BSTR tag = Utf8ToBstr("first");
    EXPECT_EQ(S_OK, attributes->put_SessionName(name));
    EXPECT_EQ(S_OK, attributes->put_SessionType(type));
    EXPECT_EQ(S_OK, attributes->put_SessionFlags(9));  // kept as given; kelobase judges it
    EXPECT_EQ(S_OK, attributes->put_CommonData(common));
    EXPECT_EQ(S_OK, attributes->put_SessionTag(tag));
    EXPECT_EQ(S_OK, attributes->put_SessionTag(tag));
    Held<IKeloSession> second;
    ASSERT_EQ(S_OK, connection->CreateSession(attributes.get(), reinterpret_cast<IKeloSession**>(second.out())));
    ASSERT_EQ(2u, fake->created.size());
    EXPECT_EQ("n\xC3\xA9", fake->created[1].name);
    EXPECT_EQ("Recoverable", fake->created[1].type);
    EXPECT_EQ(9u, fake->created[1].flags);
    EXPECT_GT(fake->created[1].commonDataSize, emptyStreamSize());
    EXPECT_EQ(fresh.attributes, fake->created[1].attributes);  // the object's own attribute set
    EXPECT_EQ(1, common->serializations.load());

    // Common data set back to none.
    EXPECT_EQ(S_OK, attributes->put_CommonData(nullptr));
    EXPECT_EQ(1u, common->refs());
    common->Release();
    SysFreeString(name);
    SysFreeString(type);
    SysFreeString(tag);
    EXPECT_EQ(S_OK, api->Uninitialize());
}

// Only the server's own attribute objects are read.
TEST_F(ComConnectionTest, ForeignAttributesAreRefused) {
    class ForeignAttributes final : public ClientObject<IKeloSessionCreationAttributes> {
    public:
        ForeignAttributes() : ClientObject(iidOf("IKeloSessionCreationAttributes")) {}
        HRESULT put_CommonData(IKeloMessage*) override { return S_OK; }
        HRESULT put_SessionTag(BSTR) override { return S_OK; }
        HRESULT put_SessionFlags(LONG) override { return S_OK; }
        HRESULT put_SessionType(BSTR) override { return S_OK; }
        HRESULT put_SessionName(BSTR) override { return S_OK; }
    };
    class ForeignOpenAttributes final : public ClientObject<IKeloSessionOpenAttributes> {
    public:
        ForeignOpenAttributes() : ClientObject(iidOf("IKeloSessionOpenAttributes")) {}
        HRESULT put_SessionId(BSTR) override { return S_OK; }
        HRESULT put_SessionFlags(SessionFlags) override { return S_OK; }
    };
    auto* foreign = new ForeignAttributes;
    auto* foreignOpen = new ForeignOpenAttributes;
    IKeloSession* session = nullptr;
    EXPECT_EQ(E_INVALIDARG, connection->CreateSession(foreign, &session));
    EXPECT_EQ(E_INVALIDARG, connection->CreateSession(nullptr, &session));
    EXPECT_EQ(E_INVALIDARG, connection->OpenSession(foreignOpen, &session));
    EXPECT_EQ(E_INVALIDARG, connection->OpenSession(nullptr, &session));
    EXPECT_EQ(nullptr, session);
    EXPECT_TRUE(fake->created.empty());
    EXPECT_TRUE(fake->opened.empty());
    EXPECT_EQ(1u, foreign->refs());
    foreign->Release();
    foreignOpen->Release();
}

// OpenSession attaches the named session through kelobase.
TEST_F(ComConnectionTest, OpenSessionAttachesTheSession) {
    Held<IKeloSessionOpenAttributes> attributes;
    ASSERT_NE(nullptr, activate<CKeloSessionOpenAttributes>(attributes));
    BSTR id = Utf8ToBstr("12");
    EXPECT_EQ(S_OK, attributes->put_SessionId(id));
    Held<IKeloSession> session;
    ASSERT_EQ(S_OK, connection->OpenSession(attributes.get(), reinterpret_cast<IKeloSession**>(session.out())));
    ASSERT_NE(nullptr, session.get());
    ASSERT_EQ(1u, fake->opened.size());
    EXPECT_EQ("12", fake->opened[0].id);
    EXPECT_EQ(-1, fake->opened[0].second);
    EXPECT_EQ(5u, fake->opened[0].flags);
    EXPECT_FALSE(fake->opened[0].callback);
    SysFreeString(id);

    BSTR connectionId = nullptr;
    EXPECT_EQ(S_OK, connection->get_Id(&connectionId));
    EXPECT_EQ("conn-1", text(connectionId));
    SysFreeString(connectionId);
    EXPECT_EQ(S_OK, connection->Close());
}

// With the server no longer registered the session wrapper cannot be made:
// activation's own HRESULT, no error object.
TEST_F(ComConnectionTest, UnregisteredServerGivesTheActivationResult) {
    Held<IKeloSessionCreationAttributes> attributes;
    ASSERT_NE(nullptr, activate<CKeloSessionCreationAttributes>(attributes));
    ASSERT_EQ(S_OK, ServerModule::get().unregisterServer());
    IKeloSession* session = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, connection->CreateSession(attributes.get(), &session));
    EXPECT_EQ("<none>", takeErrorDescription());
    EXPECT_EQ(nullptr, session);
    EXPECT_EQ(1u, fake->created.size());
    ASSERT_EQ(S_OK, ServerModule::get().registerServer());
}

TEST(ComSecurityCallbackTest, DefaultCallbackAnswersWhatItWasGiven) {
    Held<IDefaultConnectionSecurityCallback> defaults;
    ASSERT_NE(nullptr, activate<CDefaultConnectionSecurityCallback>(defaults));
    Held<IKeloConnectionSecurityCallback> callback;
    ASSERT_EQ(S_OK, defaults->QueryInterface(iidOf("IKeloConnectionSecurityCallback"), callback.out()));
    auto ask = [&](HRESULT (IKeloConnectionSecurityCallback::*member)(BSTR*)) {
        BSTR out = nullptr;
        EXPECT_EQ(S_OK, (callback.get()->*member)(&out));
        std::string answer = text(out);
        SysFreeString(out);
        return answer;
    };
    EXPECT_EQ("(null)", ask(&IKeloConnectionSecurityCallback::OnGetUsername));
    EXPECT_EQ("(null)", ask(&IKeloConnectionSecurityCallback::OnGetPassword));
    EXPECT_EQ("", ask(&IKeloConnectionSecurityCallback::OnGetAuthname));
    EXPECT_EQ("", ask(&IKeloConnectionSecurityCallback::OnGetTTL));
    BSTR user = Utf8ToBstr("alice");
    BSTR password = Utf8ToBstr("pw");
    EXPECT_EQ(S_OK, defaults->Init(user, password));
    EXPECT_EQ(S_OK, defaults->Init(password, user));  // replaces the first
    EXPECT_EQ("pw", ask(&IKeloConnectionSecurityCallback::OnGetUsername));
    EXPECT_EQ("alice", ask(&IKeloConnectionSecurityCallback::OnGetPassword));
    EXPECT_EQ("", ask(&IKeloConnectionSecurityCallback::OnGetAuthname));
    SysFreeString(user);
    SysFreeString(password);
}

TEST(ComSecurityCallbackTest, ProxyCopiesTheUtf8BytesOrFails) {
    auto* client = new TestSecurityCallback;
    client->answers = {{"OnGetUsername", {S_OK, "\xC3\xA9"}},
                       {"OnGetPassword", {S_OK, "pw"}},
                       {"OnGetAuthname", {S_OK, ""}},
                       {"OnGetTTL", {E_FAIL, "ignored"}}};
    const int32_t failed = static_cast<int32_t>(0x80000001u);
    struct Case {
        int32_t kind;
        int32_t result;
        std::string credential;
        int calls;  // of the client
        std::string keloText;
    };
    const std::vector<Case> cases = {
        {1, 0, "\xC3\xA9", 1, "<none>"},
        {3, 0, "pw", 1, "<none>"},
        {2, 0, "", 1, "<none>"},
        {4, failed, "", 1, "The connection security callback's OnGetTTL failed with 0x80004005."},
        {5, failed, "", 0, "<none>"},
        {0, failed, "", 0, "<none>"},
    };
    CKeloConnectionSecurityCallbackProxy proxy(client);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        keloSetException(nullptr);
        client->calls = 0;
        void* buffer = nullptr;
        int32_t length = -5;
        EXPECT_EQ(c.result, proxy.supplyCredential(c.kind, &buffer, &length));
        EXPECT_EQ(c.calls, client->calls.load());
        EXPECT_EQ(c.keloText, takeKeloDescription());
        if (c.result == 0) {
            ASSERT_NE(nullptr, buffer);
            EXPECT_EQ(static_cast<int32_t>(c.credential.size()), length);
            EXPECT_EQ(c.credential, std::string(static_cast<char*>(buffer), length));
            keloFreeSecurityBuffer(buffer);
        } else {
            EXPECT_EQ(nullptr, buffer);
        }
    }
    EXPECT_EQ(0, client->invokes.load());
    client->Release();
}

// The proxy kelobase calls for credentials goes with the connection object
// only when the client closed the connection; one never closed may still be
// asked by kelobase, so it stays.
TEST(ComSecurityCallbackTest, ProxyOutlivesAConnectionNeverClosed) {
    auto* client = new TestSecurityCallback;
    for (bool close : {true, false}) {
        SCOPED_TRACE(close);
        Fake<FakeConnection> fake;
        {
            Held<IKeloConnection> connection;
            CKeloConnection* impl = activate<CKeloConnection>(connection);
            ASSERT_NE(nullptr, impl);
            ASSERT_EQ(S_OK, impl->Attach(fake.get()));
            impl->keepSecurityCallback(std::make_unique<CKeloConnectionSecurityCallbackProxy>(client));
            EXPECT_EQ(2u, client->refs());
            if (close) { EXPECT_EQ(S_OK, connection->Close()); }
        }
        EXPECT_EQ(1, fake->refs());  // the wrapper let go of the connection either way
        EXPECT_EQ(close ? 1u : 2u, client->refs());
    }
    client->Release();
}

}  // namespace
}  // namespace kelocom
