// The wrappers on the default plug-in, against a users file made by the
// stack's own tool and tokens made the way the client API makes them.
#include "ErrorExpectations.h"
#include "GuardChecks.h"
#include "GuardUsers.h"
#include "ScopedEnv.h"
#include "SecurityErrors.h"
#include "TempDir.h"
#include "VorSecurityClient.h"
#include "VorSecurityServer.h"
#include "guard.h"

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
        ::unlink((user_.path() + "/.kelo.token").c_str());
    }

    // The user name the server accepts the token for, or the refusal's code.
    int32_t check(const std::string& token, std::string& user) {
        VorData reply;
        return server_.start(VorData(token.data(), static_cast<uint32_t>(token.size())), reply, user);
    }

    static TempDir* home_;
    TempDir user_;
    ScopedEnv keloHome_{"KELO_HOME", home_->path().c_str()};
    ScopedEnv homeFolder_{"HOME", user_.path().c_str()};
    ScopedEnv plugin_{"ANK_SEC_PLUGIN", nullptr};  // librud's answer: sec_kelo_default
    VorSecurityServer server_;
};

TempDir* DefaultPluginTest::home_ = nullptr;

TEST_F(DefaultPluginTest, TokensOfTheClientApiAreStillAccepted) {
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    std::string user;
    EXPECT_EQ(0, check(token, user));
    EXPECT_EQ("alice", user);

    std::string wrong;
    ASSERT_EQ(0, guard::makeToken("alice", "not-her-password", wrong));
    std::string refusedUser = "nobody";
    EXPECT_EQ(vor_security::TOKEN_REFUSED, check(wrong, refusedUser));
    EXPECT_EQ("nobody", refusedUser) << "a refused token names no user";
    int32_t reason = 0;
    ASSERT_EQ(SEC_OK, sec_failreason(server_.handle, &reason));
    EXPECT_EQ(guard::GUARD_ERR_CREDENTIAL_NOT_ACCEPTED, reason);
}

TEST_F(DefaultPluginTest, ClientMakesTokensFromItsTextsOrItsCredential) {
    VorSecurityClient client("alice", "alice-pw", "60");
    ASSERT_EQ(0, client.initialize());
    std::string token;
    ASSERT_EQ(0, client.start(token));
    EXPECT_EQ(std::string::npos, token.find("alice-pw"));
    std::string user;
    EXPECT_EQ(0, check(token, user));
    std::string local;
    EXPECT_EQ(0, client.getUserName(local));
    EXPECT_EQ("alice", local);

    // The director's road: a token from a credential (a token the client got).
    std::string regenerated;
    EXPECT_EQ(0, VorSecurityClient::generateToken(VorData(token.data(), static_cast<uint32_t>(token.size())),
                                                  regenerated));
    EXPECT_EQ(token, regenerated);
    // A credential that is no token makes none.
    std::string none;
    EXPECT_EQ(0, VorSecurityClient::generateToken(VorData("alice:alice-pw", 14), none));
    EXPECT_EQ("", none);
    client.finalizeClient();
}

TEST_F(DefaultPluginTest, LoggedOnCredentialIsCachedWithoutThePassword) {
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "alice-pw", token));
    {
        VorSecurityClient client("alice", "", "");
        ASSERT_EQ(0, client.initialize());
        ASSERT_EQ(0, client.logon(VorData(token.data(), static_cast<uint32_t>(token.size()))));
        client.finalizeClient();
    }
    const std::string cache = user_.path() + "/.kelo.token";
    struct stat info;
    ASSERT_EQ(0, ::stat(cache.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);

    // A client without texts takes the cached credential.
    VorSecurityClient cached;
    ASSERT_EQ(0, cached.initialize());
    std::string again;
    ASSERT_EQ(0, cached.start(again));
    EXPECT_EQ(token, again);
    EXPECT_EQ(0, cached.removeCredential());
    EXPECT_NE(0, ::access(cache.c_str(), F_OK));
    // Nothing left to remove is no failure; a cache that stays (here a
    // folder in its place) is.
    EXPECT_EQ(0, cached.removeCredential());
    ASSERT_EQ(0, ::mkdir(cache.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((cache + "/keep").c_str(), 0700));
    EXPECT_EQ(vor_security::CREDENTIAL_FAILED, cached.removeCredential());
    EXPECT_EQ(vor_security::CREDENTIAL_FAILED, lastError().code);
    ::rmdir((cache + "/keep").c_str());
    ::rmdir(cache.c_str());
    cached.finalizeClient();

    // Without a cache and without a credential file nothing can be loaded.
    VorSecurityClient empty;
    ASSERT_EQ(0, empty.initialize());
    EXPECT_EQ(vor_security::NO_SAVED_CREDENTIAL, lastError().code);
    std::string missing = "kept";
    EXPECT_EQ(vor_security::TOKEN_REFUSED, empty.start(missing));
    EXPECT_EQ("kept", missing);
    empty.finalizeClient();

    // The client credential file (user and password) serves as the cache too.
    testing_util::writeClientCredential(user_.path() + "/.kelo.credential", "alice", "alice-pw");
    VorSecurityClient fromFile;
    ASSERT_EQ(0, fromFile.initialize());
    std::string made;
    ASSERT_EQ(0, fromFile.start(made));
    std::string user;
    EXPECT_EQ(0, check(made, user));
    EXPECT_EQ("alice", user);
    fromFile.finalizeClient();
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
