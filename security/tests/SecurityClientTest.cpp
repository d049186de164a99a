#include "security/tests/FakePluginFixture.h"
#include "security/SecurityErrors.h"
#include "security/VorSecurityClient.h"

#include <cstdlib>

namespace {

using ClientTest = FakePluginTest;

// The calls of one slot in order, with what was given to them.
std::vector<std::string> callsOf(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : fake_plugin::calls())
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
}

TEST_F(ClientTest, CredentialIsSetAndSavedOnlyWhenLongerThanOneByte) {
    const struct {
        const char* credential;
        std::vector<std::string> setCalls;
        size_t saves;
    } cases[] = {
        {"", {}, 0},
        {"c", {}, 0},
        // Handed on with its zero byte: the plug-in reads up to it.
        {"cd", {std::string("set_cred:cd\0", 12)}, 1},
    };
    for (const auto& c : cases) {
        fake_plugin::reset();
        const VorData credential(c.credential, static_cast<uint32_t>(std::strlen(c.credential)));
        VorSecurityClient client("user", "", "");  // a text set: no cached credential asked for
        ASSERT_EQ(0, client.initialize(false, credential)) << c.credential;
        EXPECT_EQ(c.setCalls, callsOf("set_cred")) << c.credential;
        EXPECT_FALSE(called("read_cred")) << "a credential was given or the flag is clear";
        EXPECT_EQ(0, client.logon(credential)) << c.credential;
        EXPECT_EQ(std::vector<std::string>{"client_step:" + std::string(c.credential)}, callsOf("client_step"));
        EXPECT_EQ(c.saves, fake_plugin::count("save_cred")) << c.credential;
        client.finalizeClient();
    }
}

TEST_F(ClientTest, RefusedLogonTellsTheReason) {
    const struct {
        int32_t reason;
        int32_t expected;
    } cases[] = {
        {2, vor_security::LOGON_REASON_2},
        {3, vor_security::LOGON_REASON_3},
        {5, vor_security::TOKEN_REFUSED},
    };
    VorSecurityClient client;
    ASSERT_EQ(0, client.initialize(false));
    for (const auto& c : cases) {
        fake_plugin::Script script;
        script.answers = {{4, SEC_REFUSED}};
        script.failReason = c.reason;
        fake_plugin::reset(script);
        EXPECT_EQ(c.expected, client.logon(VorData("credential", 10))) << c.reason;
        EXPECT_EQ(c.expected, lastError().code);
        EXPECT_EQ(0u, fake_plugin::count("save_cred")) << c.reason;
    }
    fake_plugin::Script unsaved;
    unsaved.answers = {{18, 1}};
    fake_plugin::reset(unsaved);
    EXPECT_EQ(vor_security::CREDENTIAL_FAILED, client.logon(VorData("credential", 10)));
}

TEST_F(ClientTest, CachedCredentialOnlyWhenAllTextsAreEmpty) {
    const struct {
        const char* user;
        const char* password;
        const char* ttl;
        bool asks;
    } texts[] = {{"", "", "", true}, {"u", "", "", false}, {"", "p", "", false}, {"", "", "60", false}};
    for (const auto& t : texts) {
        sec_finalize();
        fake_plugin::reset();
        VorSecurityClient client(t.user, t.password, t.ttl);
        ASSERT_EQ(0, client.initialize());
        EXPECT_EQ(t.asks, called("read_cred")) << t.user << t.password << t.ttl;
        // A cached credential is stepped with "O".
        EXPECT_EQ(t.asks, called("client_step:O"));
        client.finalize();
    }
}

TEST_F(ClientTest, UnreadableCachedCredentialDoesNotFailInitialize) {
    fake_plugin::Script script;
    script.answers = {{19, 1}};
    fake_plugin::reset(script);
    VorSecurityClient client;
    EXPECT_EQ(0, client.initialize());
    EXPECT_EQ(vor_security::NO_SAVED_CREDENTIAL, lastError().code);
    EXPECT_FALSE(called("client_step:O"));
}

TEST_F(ClientTest, StartFailsOnlyForTenAndEleven) {
    const struct {
        int answer;
        const char* token;
        int32_t expected;
        const char* made;
    } cases[] = {
        {SEC_CONTINUE, "tok", 0, "tok"},
        {SEC_OK, "tok", 0, "tok"},
        {SEC_DONE, "", 0, ""},
        {SEC_NO_CREDENTIAL, "tok", vor_security::TOKEN_REFUSED, "kept"},
        {SEC_REFUSED, "tok", vor_security::TOKEN_REFUSED, "kept"},
    };
    VorSecurityClient client;
    ASSERT_EQ(0, client.initialize(false));
    for (const auto& c : cases) {
        fake_plugin::Script script;
        script.answers = {{3, c.answer}};
        script.token = c.token;
        fake_plugin::reset(script);
        std::string token = "kept";
        EXPECT_EQ(c.expected, client.start(token)) << c.answer;
        EXPECT_EQ(c.made, token) << c.answer;
    }
}

// The items the library asks for, in the table's order 1, 3, 2, 4.
TEST_F(ClientTest, CallbackAnswersTheItems) {
    fake_plugin::Script script;
    script.askItems = true;
    fake_plugin::reset(script);
    VorSecurityClient client("alice", "pw", "60");
    ASSERT_EQ(0, client.initialize());
    std::string token;
    ASSERT_EQ(0, client.start(token));
    EXPECT_EQ((std::vector<std::string>{"item1:alice", "item3:pw", "item2:", "item4:60"}), callsOf("item"));

    void* data = reinterpret_cast<void*>(0x1);
    int32_t length = 7;
    EXPECT_EQ(1, VorSecurityClient::securityCallback(5, &client, &data, &length));
    EXPECT_EQ(reinterpret_cast<void*>(0x1), data) << "nothing allocated";
    EXPECT_EQ(1, VorSecurityClient::securityCallback(1, &client, &data, nullptr));
    EXPECT_EQ(1, VorSecurityClient::securityCallback(1, &client, nullptr, &length));
    EXPECT_EQ(1, VorSecurityClient::securityCallback(1, nullptr, &data, &length));
    EXPECT_EQ(reinterpret_cast<void*>(0x1), data);
    EXPECT_EQ(0, VorSecurityClient::securityCallback(2, &client, &data, &length));
    EXPECT_EQ(0, length);
    sec_free(data);
    EXPECT_EQ(0, VorSecurityClient::securityCallback(3, &client, &data, &length));
    EXPECT_EQ("pw", std::string(static_cast<char*>(data), static_cast<size_t>(length)));
    sec_free(data);
}

TEST_F(ClientTest, GenerateTokenLeavesTheLibraryLoaded) {
    fake_plugin::Script script;
    script.token = "from-credential";
    fake_plugin::reset(script);
    std::string token;
    EXPECT_EQ(0, VorSecurityClient::generateToken(VorData("cred", 4), token));
    EXPECT_EQ("from-credential", token);
    EXPECT_EQ((std::vector<std::string>{std::string("set_cred:cred\0", 14)}), callsOf("set_cred"));
    EXPECT_FALSE(called("read_cred"));
    EXPECT_TRUE(called("client_finalize"));
    EXPECT_FALSE(called("finalize"));
    // A failure leaves the token as it was and says why.
    fake_plugin::setAnswer(3, SEC_REFUSED);
    token = "as-before";
    EXPECT_EQ(0, VorSecurityClient::generateToken(VorData("cred", 4), token));
    EXPECT_EQ("as-before", token);
    EXPECT_EQ(vor_security::TOKEN_REFUSED, lastError().code);
}

TEST_F(ClientTest, UserNameAndCredentialCalls) {
    fake_plugin::Script script;
    script.localUser = "bob";
    script.credential = "held";
    fake_plugin::reset(script);
    VorSecurityClient client;
    ASSERT_EQ(0, client.initialize(false));
    std::string name;
    EXPECT_EQ(0, client.getUserName(name));
    EXPECT_EQ("bob", name);
    VorData credential;
    EXPECT_EQ(0, client.getCredential(credential));
    EXPECT_STREQ("held", credential.data());
    EXPECT_EQ(4u, credential.length()) << "the text's length, not the library's";
    EXPECT_EQ(0, client.removeCredential());
    EXPECT_TRUE(called("remove_cred"));
    fake_plugin::setAnswer(10, 1);
    EXPECT_EQ(vor_security::NO_USER_NAME, client.getUserName(name));
    fake_plugin::setAnswer(16, 1);
    EXPECT_EQ(vor_security::CREDENTIAL_FAILED, client.getCredential(credential));
    fake_plugin::setAnswer(17, 1);
    EXPECT_EQ(vor_security::CREDENTIAL_FAILED, client.setCredential(VorData("xy", 2)));
    EXPECT_EQ(0, client.setCredential(VorData("x", 1))) << "ignored at one byte";
    EXPECT_EQ(0, client.finalize());
    EXPECT_TRUE(called("finalize"));
}

}  // namespace
