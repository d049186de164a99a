/*
 * Checks how the token for an application is put together from credential files in the user's home
 * and in the stack folder. One test builds both folders, points HOME and KELO_HOME at them and
 * adds the files step by step. Each token is verified against the users registered in the stack
 * folder, so the user's name shows which file was read. The steps build on each other and must
 * keep their order.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/ClientCredential.h"
#include "platform/guard/GuardChecks.h"
#include "SDK/base/connections/KeloSecurityWrapper.h"

#include "testing/GuardUsers.h"
#include "testing/RunInChild.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Which credential file a client's token is made from, and which ones it refuses.
// In a child, from a closed security library: once loaded it keeps the
// users file it was given for the process.
TEST(ClientCredentialTest, TheTokenComesFromTheFirstCredentialFileThere) {
    testing_util::runInChild([] {
        kelo::KeloSecurityWrapper::fini();
        testing_util::TempDir stack;
        testing_util::TempDir home;
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "alice", "alice-pw"));
        ASSERT_TRUE(testing_util::addGuardUser(KELOGUARD, stack.path(), "bob", "bob-pw"));
        testing_util::ScopedEnv homeVariable("HOME", home.path().c_str());
        testing_util::ScopedEnv stackVariable("KELO_HOME", stack.path().c_str());
        const std::string own = home.file(".kelo.credential");
        const std::string named = stack.file("conf/app1.credential");
        // A valid credential that "../conf/x" would reach as a path, so the empty token expected
        // for that name comes from the name and not from a missing file.
        testing_util::writeClientCredential(stack.file("conf/x.credential"), "bob", "bob-pw");
        // Turns a token into the name of its user, or "refused" if it does not verify.
        auto userOf = [](const std::string& token) {
            std::string user;
            return guard::verifyToken(token.data(), token.size(), user) == 0 ? user : "refused";
        };

        EXPECT_EQ("", kelo::clientCredentialToken("app1")) << "no credential file: an empty credential";
        testing_util::writeClientCredential(named, "bob", "bob-pw");
        EXPECT_EQ("bob", userOf(kelo::clientCredentialToken("app1")));
        EXPECT_EQ("", kelo::clientCredentialToken("app2"));
        // An application name is never a way out of the folder.
        EXPECT_EQ("", kelo::clientCredentialToken("../conf/x"));
        // The file for app1 is still there, so alice in place of bob shows that the one in the
        // home folder goes first.
        testing_util::writeClientCredential(own, "alice", "alice-pw");
        EXPECT_EQ("alice", userOf(kelo::clientCredentialToken("app1")));

        ::chmod(own.c_str(), 0644);
        // Mode 0644 lets others read the file. That raises an error; it does not fall back to
        // bob's file.
        const kelo_test::ErrorView open = kelo_test::raisedBy([] { kelo::clientCredentialToken("app1"); });
        EXPECT_EQ(guard::GUARD_ERR_CLIENT_CREDENTIAL_OPEN, open.code);
        testing_util::writeClientCredential(own, "alice", "");
        const kelo_test::ErrorView malformed = kelo_test::raisedBy([] { kelo::clientCredentialToken("app1"); });
        EXPECT_EQ(guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE, malformed.code);
        EXPECT_EQ(std::string::npos, malformed.description.find("alice-pw"));
    });
}

}  // namespace
