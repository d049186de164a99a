#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/connections/SecurityManager.h"

#include "testing/FakeRud.h"
#include "SDK/base/connections/KeloSecurityWrapper.h"
#include "testing/LogCollector.h"
#include "testing/RunInChild.h"
#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

using testing_util::FakeRud;

// Whether a test of this program has initialised a security manager: the
// security library is initialised once per process.
bool libraryInitialised = false;

class SecurityManagerTest : public ::testing::Test {
protected:
    SecurityManagerTest() : manager_(new kelo::SecurityManager()) {}
    ~SecurityManagerTest() override { manager_->Release(); }
    void SetUp() override {
        ASSERT_TRUE(FakeRud::loaded());
        kelo_test::takeLastException();
    }

    int32_t initialise(kelo::SecurityManager* manager) {
        const int32_t result = manager->initializeComponent(0);
        // The library is initialised with the plug-in the orchestration layer names.
        if (result == 0) libraryInitialised = true;
        return result;
    }

    // How often the library was initialised during this test: each time the
    // plug-in name is read.
    size_t libraryInitialisations() const {
        size_t count = 0;
        for (const auto& call : fake_.calls("rud_getconfparam"))
            if (call.get("name") == "ANK_SEC_PLUGIN") ++count;
        return count;
    }

    FakeRud fake_;
    // The plug-in librud names when the variable is unset.
    testing_util::ScopedEnv plugin_{"ANK_SEC_PLUGIN", "sec_kelo_default"};
    kelo::SecurityManager* manager_;
};

TEST_F(SecurityManagerTest, InitialisesOnceUntilUninitialised) {
    const bool initialisedBefore = libraryInitialised;
    ASSERT_EQ(0, initialise(manager_));
    EXPECT_EQ(initialisedBefore ? 0u : 1u, libraryInitialisations());
    EXPECT_TRUE(manager_->isInitialized());

    EXPECT_EQ(kelo::KELO_E_ALREADY_INITIALIZED, initialise(manager_));
    kelo_test::ErrorView last = kelo_test::takeLastException();
    EXPECT_EQ(kelo::KELO_E_ALREADY_INITIALIZED, last.code);
    EXPECT_EQ("SecurityManager.Already Init", last.description);

    EXPECT_EQ(0, manager_->shutdownComponent());
    EXPECT_TRUE(manager_->isInitialized());
    EXPECT_EQ(0, manager_->uninitializeComponent());
    EXPECT_FALSE(manager_->isInitialized());
    ASSERT_EQ(0, initialise(manager_));

    kelo::SecurityManager* another = new kelo::SecurityManager();
    EXPECT_EQ(0, initialise(another));
    another->Release();
    // Neither the second initialisation nor a second manager initialises the library again.
    EXPECT_EQ(initialisedBefore ? 0u : 1u, libraryInitialisations());
}

TEST_F(SecurityManagerTest, FreeTokenOnlyForgetsThePointer) {
    char token[] = "kg1:token";
    void* held = token;
    manager_->freeToken(held, sizeof token);
    EXPECT_EQ(nullptr, held);
    EXPECT_STREQ("kg1:token", token);
}

TEST_F(SecurityManagerTest, AnswersForItsComponentInterface) {
    void* out = nullptr;
    ASSERT_EQ(0, manager_->QueryInterface(kelo::IID_IApiComponent, &out));
    static_cast<kelo::IApiComponent*>(out)->Release();
    ASSERT_EQ(0, manager_->QueryInterface(kelo::IID_IObjectUnknown, &out));
    static_cast<kelo::IObjectUnknown*>(out)->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, manager_->QueryInterface(kelo::IID_IWaitHandle, &out));
    EXPECT_EQ(nullptr, out);
}

// The plug-in is a bare name with the library suffix: a path or no name
// loads nothing. The configuration's text never reaches an error or a log
// line, only whether there is one.
TEST_F(SecurityManagerTest, OnlyBarePluginNamesAreLoadedAndTheConfigurationIsNeverShown) {
    // In a child, from a closed library: once loaded it stays the process's.
    testing_util::runInChild([] {
        kelo::KeloSecurityWrapper::fini();
        const struct {
            const char* plugin;
            const char* configuration;
            int32_t expected;
            const char* arguments;
        } cases[] = {
            {"../x", "secret", static_cast<int32_t>(0x91015F9D), "../x.so could not be initialised (params provided)"},
            {"/usr/lib/x", "secret", static_cast<int32_t>(0x91015F9D),
             "/usr/lib/x.so could not be initialised (params provided)"},
            {"", "", static_cast<int32_t>(0x91015F9D), ".so could not be initialised (no params provided)"},
            {"sec_kelo_default", "secret", 0, nullptr},
            {"sec_ank_default", "", 0, nullptr},
        };
        for (const auto& c : cases) {
            testing_util::ScopedEnv plugin("ANK_SEC_PLUGIN", c.plugin);
            testing_util::ScopedEnv configuration("ANK_SEC_CONF", c.configuration);
            testing_util::LogCollector everything(log4cxx::Logger::getRootLogger(), log4cxx::Level::getAll());
            EXPECT_EQ(c.expected, kelo::KeloSecurityWrapper::init()) << c.plugin;
            const kelo_test::ErrorView last = kelo_test::takeLastException();
            if (c.arguments) {
                EXPECT_NE(std::string::npos, last.description.find(c.arguments)) << last.description;
                EXPECT_TRUE(everything.contains("ERROR", c.arguments)) << c.plugin;
            }
            for (const auto& line : everything.lines())
                EXPECT_EQ(std::string::npos, line.message.find("secret")) << line.message;
        }
    });
}

}  // namespace
