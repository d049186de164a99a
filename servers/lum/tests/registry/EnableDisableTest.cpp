// Enabling and disabling: where the profile file goes, what the
// session-manager registry is asked, what a refusal leaves, and one enabled
// application per consumer under concurrent enables.
#include "servers/lum/registry/ConfigManager.h"
#include "testing/ErrorExpectations.h"
#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/tests/registry/RegistryTestSupport.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

using lum_test::registryProfile;
using testing_util::fileExists;
using testing_util::writeFile;

class EnableDisableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    void store(const std::string& status, const std::string& name, const std::string& consumer) {
        mkdir(profiles.c_str(), 0755);
        mkdir((profiles + "/" + status).c_str(), 0755);
        writeFile(profiles + "/" + status + "/" + name + ".xml", registryProfile(name, consumer));
    }
    void start(ConfigManager& registry) {
        registry.setOrkManager(&orkManager);
        ASSERT_EQ(0, registry.init(profiles.c_str(), ""));
    }
    std::string status(ConfigManager& registry, const char* name) {
        Ref<IApplication> application;
        registry.getApplication(name, application);
        ACE_CString text;
        application->getStatus(text);
        return text.c_str();
    }
    bool storedIn(const std::string& status, const std::string& name) {
        return fileExists(profiles + "/" + status + "/" + name + ".xml");
    }

    testing_util::TempDir dir;
    testing_util::ScopedEnv home{"KELO_HOME", dir.path().c_str()};
    std::string profiles = dir.file("profiles");
    testing_util::FakeRud rud;
    lum_test::RecordingOrkManager orkManager;
    ConfigManager config;
};

TEST_F(EnableDisableTest, DisableKeepingTheWorkloadThenEnableRequestsTheManager) {
    store("enabled", "a1", "/A");
    start(config);
    Ref<IApplication> application;
    ASSERT_EQ(0, config.disableApp("a1", application, true));
    EXPECT_EQ("disabledsaveworkload", status(config, "a1"));
    EXPECT_TRUE(application->isSaveWorkload());
    EXPECT_FALSE(storedIn("enabled", "a1"));
    EXPECT_TRUE(storedIn("disabledsaveworkload", "a1"));
    EXPECT_EQ(lum::APPLICATION_DISABLED_ALREADY, raisedBy([&] { config.disableApp("a1", application, false); }).code);
    {
        // A restarted director finds it where it was left.
        ConfigManager restarted;
        start(restarted);
        EXPECT_EQ("disabledsaveworkload", status(restarted, "a1"));
    }
    ASSERT_EQ(0, config.enableApp("a1", application));
    EXPECT_EQ("enabledsaveworkload", status(config, "a1"));
    EXPECT_TRUE(storedIn("enabledsaveworkload", "a1"));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer a1", "requestOrk a1 no context"}), orkManager.calls());
    EXPECT_EQ(lum::APPLICATION_ENABLED_ALREADY, raisedBy([&] { config.enableApp("a1", application); }).code);
    EXPECT_EQ(lum::APPLICATION_NOT_FOUND, raisedBy([&] { config.enableApp("none", application); }).code);
    EXPECT_EQ(lum::APPLICATION_NOT_FOUND, raisedBy([&] { config.disableApp("none", application, true); }).code);
}

TEST_F(EnableDisableTest, EnablingAnAppWhoseWorkloadWasDroppedRequestsNothing) {
    store("disablednotsaveworkload", "a1", "/A");
    start(config);
    Ref<IApplication> application;
    ASSERT_EQ(0, config.enableApp("a1", application));
    EXPECT_EQ("enabled", status(config, "a1"));
    EXPECT_TRUE(storedIn("enabled", "a1"));
    EXPECT_EQ(std::vector<std::string>{"registerConsumer a1"}, orkManager.calls());
}

TEST_F(EnableDisableTest, AConsumerHeldByAnotherEnabledAppRefusesAndChangesNothing) {
    store("enabled", "holder", "/A");
    store("disablednotsaveworkload", "a1", "/A");
    start(config);
    Ref<IApplication> application;
    RaisedError raised = raisedBy([&] { config.enableApp("a1", application); });
    EXPECT_EQ(lum::CONSUMER_ENABLED_ELSEWHERE, raised.code);
    EXPECT_EQ((std::vector<std::string>{"holder", "/A"}), raised.arguments);
    EXPECT_TRUE(application);
    EXPECT_TRUE(storedIn("disablednotsaveworkload", "a1"));
    EXPECT_TRUE(orkManager.calls().empty());
}

TEST_F(EnableDisableTest, AFailedMoveOrConsumerRegistrationLeavesTheStatus) {
    store("disablednotsaveworkload", "a1", "/A");
    lum_test::ReadOnlyFolder target(profiles + "/enabled");
    if (!target.usable()) GTEST_SKIP() << "cannot make a read-only folder here";
    target.lock();
    start(config);
    Ref<IApplication> application;
    // The target folder cannot take the file (60002 or 25033, by who checks
    // first); the consumer registered for it is given up again.
    EXPECT_LT(raisedBy([&] { config.enableApp("a1", application); }).code, 0);
    EXPECT_EQ("disablednotsaveworkload", status(config, "a1"));
    EXPECT_TRUE(storedIn("disablednotsaveworkload", "a1"));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer a1", "unregisterConsumer a1"}), orkManager.calls());

    orkManager.failCode = static_cast<int32_t>(0xc80061cc);
    EXPECT_EQ(static_cast<int32_t>(0xc80061cc), raisedBy([&] { config.enableApp("a1", application); }).code);
    EXPECT_EQ("disablednotsaveworkload", status(config, "a1"));
}

// Two enables of two applications of one consumer at once: exactly one wins.
TEST_F(EnableDisableTest, TwoEnablesOfOneConsumerLetExactlyOneWin) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        testing_util::TempDir roundDir;
        profiles = roundDir.file("profiles");
        store("disablednotsaveworkload", "p", "/A");
        store("disablednotsaveworkload", "q", "/A");
        ConfigManager registry;
        start(registry);
        int32_t results[2] = {0, 0};
        std::thread first([&] {
            Ref<IApplication> application;
            results[0] = raisedBy([&] { registry.enableApp("p", application); }).code;
        });
        std::thread second([&] {
            Ref<IApplication> application;
            results[1] = raisedBy([&] { registry.enableApp("q", application); }).code;
        });
        first.join();
        second.join();
        EXPECT_EQ(1, (results[0] == 0) + (results[1] == 0));
        EXPECT_EQ(lum::CONSUMER_ENABLED_ELSEWHERE, results[0] == 0 ? results[1] : results[0]);
        IConfig::ApplicationMap enabled;
        registry.queryApplications("", {"/A"}, "enabled", enabled);
        EXPECT_EQ(1u, enabled.size());
    }
}

}  // namespace
