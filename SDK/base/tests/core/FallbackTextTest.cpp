#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/core/Ank.h"
#include "SDK/base/core/AnkLibParamsArrayIPV4.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/support/ConfigTestSupport.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/connections/PhysicalConnection.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

// This program never makes the API root, so the message catalogue stays
// closed and every text is its fallback.
namespace {

class FallbackTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ACE_CString text;
        ASSERT_NE(0, KeloI18n::instance()->i18n(kelo::messageIdOf(kelo::KELO_E_CLUSTER_URL), text))
            << "the catalogue must stay closed in this program";
        delete vor::takeLastError();
    }
};

TEST_F(FallbackTextTest, DirectorLocationErrors) {
    const struct {
        const char* url;
        int32_t code;
        const char* text;
    } cases[] = {
        {"tcp://x", kelo::KELO_E_CLUSTER_URL, "Invalid cluster URL specified."},
        {"file:///no/such/file", kelo::KELO_E_CLUSTER_FILE, "Invalid cluster file specified."},
        {"master_list://", kelo::KELO_E_CLUSTER_URL, "Invalid cluster URL specified."},
        {"master_list://hostA", kelo::KELO_E_CLUSTER_URL, "No port associated with host entry."},
        {"master_list://:7870", kelo::KELO_E_CLUSTER_URL, "No host associated with port."},
        {"master_list://host A:7870", kelo::KELO_E_CLUSTER_URL, "Invalid host name specified."},
        {"master_list://hostA:x", kelo::KELO_E_CLUSTER_URL, "Invalid port number specified."},
        {"master_list://hostA:0", kelo::KELO_E_CLUSTER_URL, "Port out of range."},
    };
    for (const auto& c : cases) {
        kelo_test::ErrorView raised = kelo_test::raisedBy([&] {
            kelo::Ank locator(c.url);
            locator.init();
        });
        EXPECT_EQ(c.code, raised.code) << c.url;
        EXPECT_EQ(c.text, raised.description) << c.url;
    }
}

TEST_F(FallbackTextTest, HandleOpenedAndClosed) {
    testing_util::LogCollector log("api.base.AnkAPIWrapper", log4cxx::Level::getInfo());
    {
        kelo::Ank locator("");
        locator.init();
    }
    const std::vector<std::string> expected = {"rud handle opened with success", "rud handle closed with success"};
    EXPECT_EQ(expected, log.messagesAt("INFO"));
}

TEST_F(FallbackTextTest, ConfigurationWarnings) {
    const struct {
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> warnings;
    } cases[] = {
        {{{"CONNECTION_RETRY_LIMIT", "abc"}}, {"invalid config param", "invalid config param"}},
        {{{"CONNECTION_RETRY_LIMIT", "7"}, {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "9"}},
         {"CONNECTION_RETRY_LIMIT parameter ignored."}},
        {{{"CONNECTION_RETRY_INTERVAL", "2"}, {"KELO_RECONNECTION_RETRY_LIMIT", ""}},
         {"CONNECTION_RETRY_INTERVAL parameter ignored."}},
    };
    for (const auto& c : cases) {
        kelo_test::ConfigEnvironment environment(c.environment);
        testing_util::LogCollector log("api.base.ConfigManager", log4cxx::Level::getWarn());
        kelo_test::ConfigHolder config;
        ASSERT_EQ(0, config->initializeComponent(0));
        std::vector<std::string> warnings;
        for (const std::string& line : log.messagesAt("WARN")) warnings.push_back(line.substr(line.find(") ... ") + 6));
        EXPECT_EQ(c.warnings, warnings);
    }
}

TEST_F(FallbackTextTest, AssertionReport) {
    testing_util::LogCollector log("api.base");
    EXPECT_EQ(0, keloAssert(false, "x > 0", "Unit.cpp", 31, KELO_ASSERT_LOG));
    const std::vector<std::string> expected = {
        "file : Unit.cpp, line : 31, x > 0 {(0x86004e99:1, 6, 20121)@(Unit.cpp : 31)}"};
    EXPECT_EQ(expected, log.messagesAt("ERROR"));
}

// A physical connection whose reconnection failed for good: its actions
// fail with the fallback text, after a warning that names the code.
TEST_F(FallbackTextTest, ActionsOfAPhysicalConnectionLostForGood) {
    kelo::ConnectionManager* manager = new kelo::ConnectionManager(kelo::ApiManagers::process());
    ASSERT_EQ(0, manager->initializeComponent(0));
    {
        kelo::InterfaceSmartPtr<kelo::IPhysicalConnection> physical =
            kelo_test::makePhysicalConnection("127.0.0.1:1", kelo::PhysicalConnection::PEER_SESSION_MANAGER, manager);
        kelo_test::QuietAction* action = new kelo_test::QuietAction(physical.get());
        kelo::InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = manager->submit(action, true);
        kelo::InterfaceSmartPtr<kelo::IReconnectHost> host;
        ASSERT_EQ(0, physical->QueryInterface(kelo::IID_IReconnectHost, reinterpret_cast<void**>(&host)));
        testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getWarn());
        manager->reconnectFailed(host.get(), nullptr);
        const std::vector<std::string> warnings = log.messagesAt("WARN");
        ASSERT_EQ(1u, warnings.size());
        EXPECT_EQ(0u, warnings[0].rfind("Couldn't resolve I18N error description for [HR:-2046800272, CODE:20080]. "
                                        "Substituting harcoded error string. - {ConnectionManager:",
                                        0))
            << warnings[0];
        EXPECT_EQ(kelo::ACTION_FAILED, action->getState());
        const kelo_test::ErrorView failure = kelo_test::lastExceptionOf(action);
        EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, failure.code);
        EXPECT_EQ("Client disconnected from system", failure.description);
        EXPECT_EQ(0, kelo_test::raisedBy([&] { waitHandle->wait(0); }).code);
        EXPECT_TRUE(manager->pendingContexts().empty());
        action->Release();
    }
    manager->shutdownComponent();
    manager->uninitializeComponent();
    manager->Release();
}

}  // namespace
