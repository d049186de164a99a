#include "security/tests/FakePluginFixture.h"
#include "testing/FakeRud.h"
#include "security/SecurityErrors.h"
#include "security/VorSecurityClient.h"
#include "security/VorSecurityServer.h"

#include <atomic>
#include <thread>

namespace {

using ServerTest = FakePluginTest;

TEST_F(ServerTest, StartJudgesTheLibrarysAnswer) {
    const struct {
        int answer;
        const char* reply;
        int32_t expected;
    } cases[] = {
        {SEC_DONE, "", 0},
        {SEC_DONE, "R", 0},
        {SEC_REFUSED, "", vor_security::TOKEN_REFUSED},
        {SEC_REFUSED, "R", vor_security::TOKEN_REFUSED},
        {SEC_NO_CREDENTIAL, "", vor_security::TOKEN_NOT_ACCEPTED},
        {SEC_NO_CREDENTIAL, "R", vor_security::TOKEN_NOT_ACCEPTED},
        {SEC_CONTINUE, "", vor_security::TOKEN_NOT_ACCEPTED},
        {SEC_CONTINUE, "R", vor_security::TOKEN_NOT_ACCEPTED},
    };
    fake_plugin::Script script;
    script.remoteUser = "alice";
    fake_plugin::reset(script);
    VorSecurityServer server;
    ASSERT_EQ(0, server.initialize());
    for (const auto& c : cases) {
        script.answers = {{7, c.answer}};
        script.reply = c.reply;
        fake_plugin::reset(script);
        VorData reply("caller", 6);
        std::string user = "before";
        EXPECT_EQ(c.expected, server.start(VorData("token", 5), reply, user)) << c.answer << " " << c.reply;
        // The reply is replaced only by one of at least one byte; the name
        // is filled whatever the answer.
        EXPECT_STREQ(*c.reply ? c.reply : "caller", reply.data()) << c.answer;
        EXPECT_EQ("alice", user) << c.answer;
        const RaisedError error = lastError();
        EXPECT_EQ(c.expected, error.code) << c.answer;
    }
    EXPECT_EQ(0, server.finalize());
    EXPECT_EQ(0u, server.handle);
}

TEST_F(ServerTest, MissingUserNameOfAnAcceptedTokenStaysTheLastError) {
    fake_plugin::reset();  // no remote user: sec_remote_username fails
    VorSecurityServer server;
    ASSERT_EQ(0, server.initialize());
    VorData reply;
    std::string user = "unchanged";
    EXPECT_EQ(0, server.start(VorData("token", 5), reply, user));
    EXPECT_EQ("unchanged", user);
    EXPECT_EQ(vor_security::NO_USER_NAME, lastError().code);
    std::string name;
    EXPECT_EQ(vor_security::NO_USER_NAME, server.getUserName(name));
}

TEST_F(ServerTest, FailuresCarryTheUnitAndLineAndNoTexts) {
    fake_plugin::Script script;
    script.answers = {{6, 1}};
    fake_plugin::reset(script);
    VorSecurityServer server;
    EXPECT_EQ(vor_security::SERVER_INITIALIZE_FAILED, server.initialize());
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_NE(nullptr, error);
    const std::string location = error->getLocation().c_str();
    EXPECT_EQ(0u, location.rfind("VorSecurityServer:", 0)) << location;
    EXPECT_GT(std::stoi(location.substr(location.find(':') + 1)), 0);
    EXPECT_STREQ("", error->getName().c_str());
    EXPECT_STREQ("", error->getDetail().c_str());
}

TEST_F(ServerTest, NoPluginConfiguredOpensNothing) {
    if (!testing_util::FakeRud::loaded()) GTEST_SKIP() << "needs the fake orchestration library";
    testing_util::ScopedEnv unset("ANK_SEC_PLUGIN", nullptr);
    testing_util::FakeRud rud;
    rud.script("default rud_getconfparam 0 0");  // no answer for any parameter
    VorSecurityServer server;
    EXPECT_EQ(vor_security::NO_PLUGIN_CONFIGURED, server.initialize());
    EXPECT_EQ(0, fake_plugin::loads());
    EXPECT_FALSE(called("server_initialize"));
}

// Token makers and token checkers at once, each checker on its own handle:
// the plug-in is loaded once and no handle sees another's state.
TEST_F(ServerTest, ConcurrentTokensAndChecksShareNothing) {
    fake_plugin::Script script;
    script.remoteUser = "alice";
    script.token = "made";
    fake_plugin::reset(script);
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 10000 / THREADS;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                std::string token;
                VorSecurityClient::generateToken(VorData("cred", 4), token);
                if (token != "made") ++wrong;
            }
        });
        threads.emplace_back([&] {
            VorSecurityServer server;
            if (server.initialize() != 0) {
                ++wrong;
                return;
            }
            for (int i = 0; i < ROUNDS; ++i) {
                VorData reply;
                std::string user;
                if (server.start(VorData("token", 5), reply, user) != 0 || user != "alice") ++wrong;
            }
            sec_server_finalize(&server.handle);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(1, fake_plugin::loads());
    EXPECT_EQ(size_t(THREADS * ROUNDS), fake_plugin::count("client_finalize"));
    EXPECT_FALSE(called("finalize")) << "generateToken never closes the library";
}

}  // namespace
