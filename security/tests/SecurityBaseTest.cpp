#include "security/tests/FakePluginFixture.h"
#include "testing/LogCollector.h"
#include "security/SecurityErrors.h"
#include "testing/TempDir.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"
#include "security/VorSecurityServer.h"

namespace {

using BaseTest = FakePluginTest;
using testing_util::ScopedEnv;

// A plug-in name is a bare name from the library folder: no other file is
// loaded, and the configuration's text never shows in an error or a log.
TEST_F(BaseTest, OnlyBareNamesLoadAndTheConfigurationStaysHidden) {
    const struct {
        const char* name;
        const char* configuration;
        int32_t expected;
        std::vector<std::string> arguments;
    } cases[] = {
        {"../x", "secret", vor_security::LIBRARY_INITIALIZE_FAILED, {"../x.so", "(params provided)"}},
        {"/usr/lib/x", "secret", vor_security::LIBRARY_INITIALIZE_FAILED, {"/usr/lib/x.so", "(params provided)"}},
        {"missing", "", vor_security::LIBRARY_INITIALIZE_FAILED, {"missing.so", "(no params provided)"}},
        {"", "secret", vor_security::NO_PLUGIN_CONFIGURED, {}},
    };
    testing_util::LogCollector log(log4cxx::Logger::getRootLogger());
    for (const auto& c : cases) {
        ScopedEnv plugin("ANK_SEC_PLUGIN", c.name);
        ScopedEnv configuration("ANK_SEC_CONF", c.configuration);
        VorSecurityServer server;
        EXPECT_EQ(c.expected, server.initialize()) << c.name;
        const RaisedError error = lastError();
        EXPECT_EQ(c.expected, error.code) << c.name;
        EXPECT_EQ(c.arguments, error.arguments) << c.name;
        EXPECT_EQ(0, fake_plugin::loads()) << c.name;
        uint32_t handle = 0;
        EXPECT_EQ(SEC_NOT_INITIALIZED, sec_server_initialize(&handle, 0)) << "nothing was loaded";
    }
    for (const auto& line : log.lines()) EXPECT_EQ(std::string::npos, line.message.find("secret")) << line.message;
}

TEST_F(BaseTest, ConfigurationReachesThePlugin) {
    ScopedEnv configuration("ANK_SEC_CONF", "mode=1");
    VorSecurityServer server;
    ASSERT_EQ(0, server.initialize());
    EXPECT_TRUE(called("initialize:mode=1"));
    EXPECT_EQ(0, server.finalize());
    EXPECT_TRUE(called("finalize"));
}

TEST_F(BaseTest, OtherNameOfTheDefaultPluginLoadsIt) {
    // The default plug-in's server side wants a users folder.
    testing_util::TempDir users;
    std::string error;
    ASSERT_TRUE(ankdefault::storeUser(users.path(), "alice", "alice-pw", error)) << error;
    ScopedEnv configuration("ANK_SEC_CONF", users.path().c_str());
    ScopedEnv plugin("ANK_SEC_PLUGIN", "sec_kelo_default");
    VorSecurityServer server;
    ASSERT_EQ(0, server.initialize());
    EXPECT_EQ(0, fake_plugin::loads());
    VorData reply;
    std::string user;
    EXPECT_EQ(vor_security::TOKEN_REFUSED, server.start(VorData("not-a-token", 11), reply, user))
        << "the default plug-in's check answers";
    server.finalize();
}

TEST_F(BaseTest, BufferOperationsAskFirstWhetherTheyAreOffered) {
    using Operation = int32_t (VorSecurity::*)(const void*, int32_t, void**, int32_t*);
    const struct {
        const char* slot;
        int number;
        Operation operation;
        int32_t failure;
        std::vector<int> missing;
    } cases[] = {
        {"encrypt", 12, &VorSecurity::encrypt, vor_security::ENCRYPT_FAILED, {13}},
        {"decrypt", 13, &VorSecurity::decrypt, vor_security::DECRYPT_FAILED, {12}},
        {"sign", 14, &VorSecurity::sign, vor_security::SIGN_FAILED, {15}},
    };
    for (const auto& c : cases) {
        // Without the pair of slots: not offered, and the slot is never called.
        fake_plugin::Script script;
        script.emptySlots = c.missing;
        sec_finalize();
        fake_plugin::reset(script);
        VorSecurityServer server;
        ASSERT_EQ(0, server.initialize());
        void* out = nullptr;
        int32_t length = 0;
        EXPECT_EQ(vor_security::NOT_OFFERED, (server.*c.operation)("data", 4, &out, &length)) << c.slot;
        EXPECT_FALSE(called(c.slot)) << c.slot;

        // Offered: the slot's answer decides.
        sec_finalize();
        fake_plugin::reset();
        VorSecurityServer offered;
        ASSERT_EQ(0, offered.initialize());
        EXPECT_EQ(0, (offered.*c.operation)("data", 4, &out, &length)) << c.slot;
        EXPECT_STREQ("out", static_cast<char*>(out));
        sec_free(out);
        fake_plugin::setAnswer(c.number, 7);
        EXPECT_EQ(c.failure, (offered.*c.operation)("data", 4, &out, &length)) << c.slot;
        EXPECT_EQ(c.failure, lastError().code);
    }
}

}  // namespace
