// The wrappers on the default plug-in, against users made by the stack's
// own tool and tokens made the way the client API makes them.
#include "testing/ErrorExpectations.h"
#include "platform/guard/GuardChecks.h"
#include "testing/GuardUsers.h"
#include "testing/ScopedEnv.h"
#include "security/SecurityErrors.h"
#include "testing/TempDir.h"
#include "security/VorSecurityClient.h"
#include "security/VorSecurityServer.h"
#include "platform/guard/guard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_util::ScopedEnv;
using testing_util::TempDir;

class DefaultPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new TempDir();
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, home_->path(), "alice", "alice-pw", {"2=/Apps"}));
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        sec_finalize();
        ASSERT_EQ(0, server_.initialize());
    }
    void TearDown() override {
        server_.finalize();
        ::unlink(cache().c_str());
    }
    std::string cache() const { return user_.file("secankcc"); }

    // The user name the server accepts the token for, or the refusal's code;
    // the server's reply in `reply`.
    int32_t check(const std::string& token, std::string& user, VorData* reply = nullptr) {
        VorData answer;
        const int32_t result = server_.start(VorData(token.data(), static_cast<uint32_t>(token.size())), answer, user);
        if (reply) *reply = answer;
        return result;
    }

    static TempDir* home_;
    TempDir user_;
    ScopedEnv keloHome_{"KELO_HOME", home_->path().c_str()};
    ScopedEnv conf_{"ANK_SEC_CONF", nullptr};  // the stack folder's users
    ScopedEnv cacheFile_{"ANKCC_FILE", cache().c_str()};
    ScopedEnv plugin_{"ANK_SEC_PLUGIN", nullptr};  // librud's answer: sec_kelo_default
    VorSecurityServer server_;
};

TempDir* DefaultPluginTest::home_ = nullptr;

TEST_F(DefaultPluginTest, TokensOfTheClientApiAreAccepted) {
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    std::string user;
    EXPECT_EQ(0, check(token, user));
    EXPECT_EQ("alice", user);

    std::string wrong;
    ASSERT_EQ(0, guard::makeToken("alice", "not-her-password", wrong));
    std::string refusedUser = "nobody";
    VorData reply;
    EXPECT_EQ(vor_security::TOKEN_REFUSED, check(wrong, refusedUser, &reply));
    EXPECT_EQ("nobody", refusedUser) << "a refused token names no user";
    EXPECT_EQ("F", std::string(reply.data(), reply.length()));
    const std::string oldForm = "kg1:alice:1700000000:0123456789abcdef0123456789abcdef:" + std::string(64, 'a');
    EXPECT_EQ(vor_security::TOKEN_REFUSED, check(oldForm, refusedUser)) << "the stand-in's form is gone";
}

// A log-on with a lifetime gets a credential in the reply; the client keeps
// it, and a later token made from that credential alone is accepted.
TEST_F(DefaultPluginTest, CredentialOfTheReplyMakesLaterTokens) {
    VorSecurityClient client("alice", "alice-pw", "60");
    ASSERT_EQ(0, client.initialize());
    std::string token;
    ASSERT_EQ(0, client.start(token));
    EXPECT_EQ(std::string::npos, token.find("alice-pw"));
    std::string user;
    VorData reply;
    ASSERT_EQ(0, check(token, user, &reply));
    ASSERT_GT(reply.length(), 1u) << "a credential reply";
    EXPECT_EQ(std::string::npos, std::string(reply.data(), reply.length()).find("alice-pw"));
    std::string local;
    EXPECT_EQ(0, client.getUserName(local));
    EXPECT_EQ("alice", local);
    ASSERT_EQ(0, client.logon(reply));

    // The director's road: a token from the credential the client holds.
    VorData credential;
    ASSERT_EQ(0, client.getCredential(credential));
    std::string regenerated;
    EXPECT_EQ(0, VorSecurityClient::generateToken(credential, regenerated));
    ASSERT_FALSE(regenerated.empty());
    EXPECT_NE(token, regenerated);
    std::string second;
    EXPECT_EQ(0, check(regenerated, second));
    EXPECT_EQ("alice", second);
    // A credential that is none makes only a token of no user, which the
    // server refuses.
    std::string none;
    EXPECT_EQ(0, VorSecurityClient::generateToken(VorData("alice:alice-pw", 14), none));
    EXPECT_EQ(vor_security::TOKEN_REFUSED, check(none, second));
    client.finalizeClient();
}

TEST_F(DefaultPluginTest, LoggedOnCredentialIsCachedWithoutThePassword) {
    {
        VorSecurityClient client("alice", "alice-pw", "60");
        ASSERT_EQ(0, client.initialize());
        std::string token;
        ASSERT_EQ(0, client.start(token));
        std::string user;
        VorData reply;
        ASSERT_EQ(0, check(token, user, &reply));
        ASSERT_EQ(0, client.logon(reply));
        client.finalizeClient();
    }
    struct stat info;
    ASSERT_EQ(0, ::stat(cache().c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_EQ(std::string::npos, testing_util::readFile(cache()).find("alice-pw"));

    // A client without texts takes the cached credential.
    VorSecurityClient cached;
    ASSERT_EQ(0, cached.initialize());
    std::string again;
    ASSERT_EQ(0, cached.start(again));
    std::string user;
    EXPECT_EQ(0, check(again, user));
    EXPECT_EQ("alice", user);
    EXPECT_EQ(0, cached.removeCredential());
    EXPECT_NE(0, ::access(cache().c_str(), F_OK));
    EXPECT_EQ(0, cached.removeCredential()) << "nothing left to remove is no failure";
    cached.finalizeClient();

    // Without a cache nothing can be loaded: the token names no user and
    // is refused.
    VorSecurityClient empty;
    ASSERT_EQ(0, empty.initialize());
    EXPECT_EQ(vor_security::NO_SAVED_CREDENTIAL, lastError().code);
    std::string nobody;
    ASSERT_EQ(0, empty.start(nobody));
    EXPECT_EQ(vor_security::TOKEN_REFUSED, check(nobody, user));
    empty.finalizeClient();
}

TEST_F(DefaultPluginTest, LogonReasonsOfTheStatusByte) {
    VorSecurityClient client;
    ASSERT_EQ(0, client.initialize(false));
    const struct {
        const char* reply;
        int32_t expected;
    } cases[] = {
        {"O", 0},
        {"2", vor_security::LOGON_REASON_2},
        {"3", vor_security::LOGON_REASON_3},
        {"5", vor_security::TOKEN_REFUSED},
        {"Z", vor_security::TOKEN_REFUSED},
        {"", vor_security::TOKEN_REFUSED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, client.logon(VorData(c.reply, static_cast<uint32_t>(std::strlen(c.reply))))) << c.reply;
    client.finalizeClient();
}

}  // namespace
