// The administration manager as the director drives it: its settings, the
// port it binds and reports, its worker count, and its shut-down.
#include "servers/lum/registry/ConfigManager.h"
#include "messaging/core/FullHostName.h"
#include "base/KeloI18n.h"
#include "servers/lum/admin/LumAdminManager.h"
#include "servers/lum/support/LumErrors.h"
#include "base/VorException.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives an administration manager through init, startUp and shutDown with settings held in a
// local ConfigManager. TearDown shuts the member manager down after every test, including those
// that never initialise it or have already shut it down, so shutDown has to accept both.
class AdminManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void TearDown() override {
        // Deactivating the queue wakes the workers blocked on it, so wait() can join them; without
        // it, wait() could block for good. Both come before shutDown.
        if (started_) {
            manager.workers().msg_queue()->deactivate();
            manager.workers().wait();
        }
        manager.shutDown();
    }
    // Tests start the member manager through this wrapper: a direct manager.startUp() would leave
    // started_ false, and TearDown would not stop the threads.
    int32_t startUp() {
        const int32_t result = manager.startUp();
        started_ = result == 0;
        return result;
    }

    ConfigManager config;
    LumAdminManager manager;

private:
    bool started_ = false;
};

TEST_F(AdminManagerTest, PoolSizeBelowOneGivesFourWorkers) {
    struct Case {
        int32_t configured, workers;
    };
    // 0 and -3 both fall back to 4, while 1, the lowest value accepted, and 6 are kept.
    for (const Case& c : {Case{0, 4}, Case{-3, 4}, Case{1, 1}, Case{6, 6}}) {
        SCOPED_TRACE(c.configured);
        LumAdminManager candidate;
        config.set("LUM_ADMIN_THREAD_POOL_SIZE", c.configured);
        config.set("LUM_ADMIN_PORT", 0);
        ASSERT_EQ(0, candidate.init(&config, nullptr, nullptr));
        EXPECT_EQ(c.workers, candidate.getThreadCount());
        ASSERT_EQ(0, candidate.startUp());
        EXPECT_EQ(c.workers, static_cast<int32_t>(candidate.workers().thr_count()));
        // TearDown knows only the member manager, so each candidate's threads are joined here
        // before it goes out of scope.
        candidate.workers().msg_queue()->deactivate();
        candidate.workers().wait();
        EXPECT_EQ(0, candidate.shutDown());
    }
}

TEST_F(AdminManagerTest, PortZeroBindsAPortOfTheSystemsChoiceAndTheAddressReportsIt) {
    config.set("LUM_ADMIN_THREAD_POOL_SIZE", 1);
    config.set("LUM_ADMIN_PORT", 0);
    ASSERT_EQ(0, manager.init(&config, nullptr, nullptr));
    // The port is already known after init, without startUp, because init does the binding.
    const int32_t port = manager.getAdminPort();
    EXPECT_GT(port, 0);
    const char* host = tranzo::getFullHostName();
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(std::string(host) + ":" + std::to_string(port), manager.getAdminAddress().c_str());
}

TEST_F(AdminManagerTest, MissingKeysFailInitThreadCountFirst) {
    struct Case {
        const char* present;
        const char* missing;
    };
    // With no key set, the thread count is the one reported; with only that set, the port is.
    // Together they fix the order of the checks.
    for (const Case& c : {Case{"", "LUM_ADMIN_THREAD_POOL_SIZE"}, Case{"LUM_ADMIN_THREAD_POOL_SIZE", "LUM_ADMIN_PORT"}}) {
        SCOPED_TRACE(c.missing);
        ConfigManager partial;
        if (*c.present) partial.set(c.present, 1);
        LumAdminManager candidate;
        EXPECT_EQ(lum::CONFIG_KEY_MISSING, candidate.init(&partial, nullptr, nullptr));
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        ASSERT_TRUE(error);
        // An error without arguments compares as "", failing the check instead of indexing an
        // empty list.
        EXPECT_EQ(c.missing, std::string(error->getArguments().size() ? error->getArguments()[0].c_str() : ""));
    }
}

TEST_F(AdminManagerTest, PortInUseFailsInitWithItsError) {
    config.set("LUM_ADMIN_THREAD_POOL_SIZE", 1);
    config.set("LUM_ADMIN_PORT", 0);
    ASSERT_EQ(0, manager.init(&config, nullptr, nullptr));
    ASSERT_EQ(0, startUp());
    LumAdminManager second;
    // The first manager still holds its port, so asking for that number makes the second init
    // collide.
    config.set("LUM_ADMIN_PORT", manager.getAdminPort());
    EXPECT_EQ(lum::ADMIN_PORT_INVALID, second.init(&config, nullptr, nullptr));
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ASSERT_TRUE(error);
    // Stops the test before arguments 0 and 2 are read from a shorter list.
    ASSERT_EQ(3u, error->getArguments().size());
    EXPECT_EQ(std::to_string(manager.getAdminPort()), error->getArguments()[0].c_str());
    // Position 0 means the text starts with this prefix; what follows it is left open.
    EXPECT_EQ(0u, std::string(error->getArguments()[2].c_str()).find("Port is in use: "));
}

TEST_F(AdminManagerTest, ShutDownWithoutStartUpDoesNothing) {
    config.set("LUM_ADMIN_THREAD_POOL_SIZE", 1);
    config.set("LUM_ADMIN_PORT", 0);
    ASSERT_EQ(0, manager.init(&config, nullptr, nullptr));
    EXPECT_EQ(0, manager.shutDown());
}

}  // namespace
