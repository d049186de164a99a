// One registered application: the order of its refusals of client connects,
// its status texts, its administrative lock, its handle and its accessors
// under concurrent use.
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/ErrorExpectations.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using lum_test::RecordingOrk;

Ref<IApplication> makeApp(const char* status, bool corrupted = false) {
    Ref<IApplication> application(new Application());
    application->setName("app");
    application->setStatus(status);
    application->setCorrupted(corrupted);
    return application;
}

class ApplicationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
};

TEST_F(ApplicationTest, RequestOrkRefusesDisabledThenCorruptedThenLocked) {
    struct Case {
        const char* status;
        bool corrupted;
        const char* lockReason;
        int32_t code;
        std::vector<std::string> arguments;
        size_t requests;
    } cases[] = {
        {"disabledsaveworkload", true, "r", lum::APPLICATION_NOT_SERVED, {"app", "disabled"}, 0},
        {"enabled", true, "r", lum::APPLICATION_CORRUPTED, {"app", "enabled"}, 0},
        {"enabled", false, "r", lum::APPLICATION_LOCKED_FOR_CONNECT, {"app", "r"}, 0},
        {"enabledsaveworkload", false, "", 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + std::string(c.corrupted ? " corrupted " : " ") + c.lockReason);
        Ref<IApplication> application = makeApp(c.status, c.corrupted);
        Ref<RecordingOrk> ork(new RecordingOrk("ork-1", "/app"));
        ASSERT_EQ(0, application->setOrk(Ref<IOrk>(ork.get())));
        ASSERT_EQ(0, application->lock(c.lockReason));
        EXPECT_EQ(c.code, application->requestOrk(Ref<ISdkConnectionContext>()));
        RaisedError error = lastError();
        EXPECT_EQ(c.code, error.code);
        EXPECT_EQ(c.arguments, error.arguments);
        EXPECT_EQ(c.requests, ork->events().size());
    }
    // Without a handle nothing is called and nothing fails.
    EXPECT_EQ(0, makeApp("enabled")->requestOrk(Ref<ISdkConnectionContext>()));
}

TEST_F(ApplicationTest, AFailingHandlePassesItsErrorBack) {
    Ref<IApplication> application = makeApp("enabled");
    Ref<RecordingOrk> ork(new RecordingOrk("ork-1", "/app"));
    ork->failWith("request", static_cast<int32_t>(0xc80061c8));
    application->setOrk(Ref<IOrk>(ork.get()));
    EXPECT_EQ(static_cast<int32_t>(0xc80061c8), application->requestOrk(Ref<ISdkConnectionContext>()));
    EXPECT_EQ(static_cast<int32_t>(0xc80061c8), lastError().code);
}

TEST_F(ApplicationTest, OnlyTheTwoEnabledStatusesCountAsEnabled) {
    for (const auto& [status, enabled] : std::vector<std::pair<const char*, bool>>{{"enabled", true},
                                                                                  {"enabledsaveworkload", true},
                                                                                  {"Enabled", false},
                                                                                  {"", false},
                                                                                  {"disabled", false},
                                                                                  {"disabledsaveworkload", false},
                                                                                  {"disablednotsaveworkload", false}})
        EXPECT_EQ(enabled, makeApp(status)->isEnabled()) << status;
    Ref<IApplication> fresh(new Application());
    EXPECT_TRUE(fresh->isEnabled());
    EXPECT_EQ(ACE_CString("disabled"), fresh->getDisabledStatus());
    EXPECT_EQ(ACE_CString("enabled"), fresh->getEnabledStatus());
}

TEST_F(ApplicationTest, TheLockKeepsItsFirstReasonUntilUnlocked) {
    Ref<IApplication> application = makeApp("enabled");
    EXPECT_EQ(0, application->lock(""));
    EXPECT_FALSE(application->isLocked());
    EXPECT_EQ(0, application->lock("registering"));
    EXPECT_EQ(lum::APPLICATION_LOCKED, application->lock("disabling"));
    RaisedError error = lastError();
    EXPECT_EQ(lum::APPLICATION_LOCKED, error.code);
    EXPECT_EQ((std::vector<std::string>{"app", "registering"}), error.arguments);
    EXPECT_EQ(ACE_CString("registering"), application->getLockReason());

    application->setDisabling(true);
    EXPECT_EQ(0, application->unlock());
    EXPECT_FALSE(application->isLocked());
    EXPECT_FALSE(application->isDisabling());
    EXPECT_EQ(0, application->unlock());
    EXPECT_EQ(0, application->lock("disabling"));
}

TEST_F(ApplicationTest, TheFirstHandleStaysAndReleaseKeepsIt) {
    Ref<IApplication> application = makeApp("enabled");
    {
        testing_util::LogCollector log("lum.configManager.Application", log4cxx::Level::getDebug());
        EXPECT_EQ(0, application->releaseOrk());
        EXPECT_TRUE(log.lines().empty());
    }
    Ref<IOrk> first(new RecordingOrk("ork-1", "/app"));
    Ref<IOrk> second(new RecordingOrk("ork-2", "/app"));
    application->setOrk(first);
    application->setOrk(second);
    EXPECT_EQ(first.get(), application->getOrk().get());
    testing_util::LogCollector log("lum.configManager.Application", log4cxx::Level::getDebug());
    EXPECT_EQ(0, application->releaseOrk());
    EXPECT_EQ(first.get(), application->getOrk().get());
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_NE(std::string::npos, log.lines()[0].message.find("Application::releaseOrk(): ORK(ork-1) released by app: app"));
}

// Writers and readers of every accessor at once, with a connect that holds
// the data mutex while it reads the lock: run under the thread sanitizer,
// this shows no race and no lock-order inversion.
TEST_F(ApplicationTest, AccessorsMayRunOnEveryThreadAtOnce) {
    Ref<IApplication> application = makeApp("enabled");
    application->setOrk(Ref<IOrk>(new RecordingOrk("ork-1", "/app")));
    application->setConsumerId("/a");
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
            application->setConsumerId(i % 2 ? "/a" : "/b");
            application->setProfileGuid(i % 2 ? "g1" : "g2");
            application->setStatus(i % 2 ? "enabled" : "enabledsaveworkload");
            application->setDisabling(i % 2 == 0);
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
            ACE_CString text;
            application->getProfileGuid(text);
            const ACE_CString consumerId = application->consumerId();
            EXPECT_TRUE(consumerId == "/a" || consumerId == "/b") << consumerId.c_str();
            application->isDisabling();
            application->getOrk();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
            if (application->lock("x") == 0) application->unlock();
            delete vor::takeLastError();
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 500; ++i)
            if (application->requestOrk(Ref<ISdkConnectionContext>()) < 0) delete vor::takeLastError();
    });
    for (std::thread& thread : threads) thread.join();
}

}  // namespace
