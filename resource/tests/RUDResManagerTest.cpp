// The resource manager against the fake orchestration library: registration
// and removal, lookups, housekeeping period, credential refresh, clean-up.
#include "resource/DummyResConsumer.h"
#include "testing/LogCollector.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"
#include "testing/ScopedEnv.h"

#include <cstdlib>
#include <thread>

namespace {

using resource_test::FakeRudTest;
using resource_test::TestResManager;
using resource_test::texts;
using testing_util::FakeRudCall;
using testing_util::LogCollector;
using testing_util::ScopedEnv;

class RUDResManagerTest : public FakeRudTest {
protected:
    int32_t registerConsumer(TestResManager& manager, const char* id, uint32_t interval = 0, bool useValue = false) {
        return manager.registerConsumer(new DummyResConsumer(), id, (std::string("consumer ") + id).c_str(), interval,
                                        0, useValue);
    }

    ScopedEnv credential_{"ANK_SERVICE_CREDENTIAL", "c0"};
};

TEST_F(RUDResManagerTest, RegistrationOpensLogsOnAndRegistersEachConsumer) {
    fake_.script("answer rud_logon 0 0 text=c1");
    TestResManager manager;
    manager.init("LUM_SDK", true, true);

    std::vector<FakeRudCall> calls = fake_.calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("rud_open", calls[0].function);
    EXPECT_EQ("rud_logon", calls[1].function);
    EXPECT_EQ("(null)", calls[1].get("user"));
    EXPECT_EQ("none", calls[1].get("password"));
    EXPECT_EQ("passed", calls[1].get("credential"));
    EXPECT_EQ("rud_register2", calls[2].function);
    EXPECT_EQ("LUM_SDK_/KeepAlive", calls[2].get("name"));
    EXPECT_EQ("/KeepAlive", calls[2].get("description"));
    EXPECT_EQ("6", calls[2].get("options"));
    EXPECT_EQ("0", calls[2].get("value"));
    EXPECT_STREQ("c1", std::getenv("ANK_SERVICE_CREDENTIAL"));
    EXPECT_NE(nullptr, manager.getRudHandle("/KeepAlive"));
    // The keep-alive consumer's housekeeping every 5 seconds, the refresh every 7200.
    EXPECT_EQ(std::vector<uint32_t>{5}, manager.periods(true));
    EXPECT_EQ(std::vector<uint32_t>{7200}, manager.periods(false));

    EXPECT_EQ(0, registerConsumer(manager, "app1"));
    FakeRudCall app1 = fake_.calls("rud_register2").back();
    EXPECT_EQ("LUM_SDK_app1", app1.get("name"));
    EXPECT_EQ("4", app1.get("options"));
    EXPECT_EQ("0", app1.get("value"));
    rud_handle* first = manager.getRudHandle("app1");
    ASSERT_NE(nullptr, first);

    // The name is in use: refused, the first registration stays, and the
    // handle opened for the refused one is closed.
    fake_.script("answer rud_register2 -1 24");
    EXPECT_EQ(resmngr::RES_REGISTER_REFUSED, registerConsumer(manager, "app1"));
    std::unique_ptr<IVorErrorInfo> error = lastError();
    EXPECT_EQ((std::vector<std::string>{"LUM_SDK", "app1", "consumer app1", "", "fake rud error 24"}),
              texts(error->getArguments()));
    EXPECT_EQ(first, manager.getRudHandle("app1"));
    const std::string refusedHandle = fake_.calls("rud_open").back().get("handle");
    std::vector<FakeRudCall> closes = fake_.calls("rud_close");
    ASSERT_EQ(1u, closes.size());
    EXPECT_EQ(refusedHandle, closes[0].get("handle"));
}

TEST_F(RUDResManagerTest, ArgumentErrorsMakeNoOrchestrationCall) {
    TestResManager manager;
    manager.init("ORK", false, false);
    struct Case {
        bool consumer;
        const char* id;
        std::vector<std::string> arguments;
    } cases[] = {
        {false, "app1",
         {"resConsumer", "RUDResManager::registerConsumer() : ", "resConsumer", "NULL", "a valid object"}},
        {true, "",
         {"consumerId", "RUDResManager::registerConsumer() : ", "consumerId", "a empty string", "a string with content"}},
    };
    for (const Case& c : cases) {
        Ref<IResourceConsumer> consumer = c.consumer ? new DummyResConsumer() : nullptr;
        EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, manager.registerConsumer(consumer, c.id, "d", 30, 0, false));
        EXPECT_EQ(c.arguments, texts(lastError()->getArguments()));
    }
    EXPECT_TRUE(fake_.calls().empty());
    // The interval asked for is taken all the same.
    EXPECT_EQ(std::vector<uint32_t>{30}, manager.periods(true));

    TestResManager uninitialised;
    try {
        uninitialised.init("", true, true);
        ADD_FAILURE() << "no error raised";
    } catch (VorException* e) {
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, e->getCode());
        EXPECT_EQ((std::vector<std::string>{"clientName", "RUDResManager::init() : ", "clientName", "a empty string",
                                            "a string with content"}),
                  texts(error->getArguments()));
        delete e;
    }
    EXPECT_TRUE(uninitialised.scheduled().empty());
}

TEST_F(RUDResManagerTest, UnknownIds) {
    TestResManager manager;
    manager.init("ORK", false, false);
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager.unregisterConsumer("nobody"));
    EXPECT_EQ((std::vector<std::string>{"nobody", "RUDResManager::unregisterConsumer", "nobody"}),
              texts(lastError()->getArguments()));

    EXPECT_EQ(nullptr, manager.getRudHandle("nobody"));
    EXPECT_EQ(nullptr, vor::takeLastError());

    Ref<RUDConsumer> state = new RUDConsumer(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager.getResConsumer("nobody", state));
    EXPECT_FALSE(state);
    EXPECT_EQ((std::vector<std::string>{"nobody", "RUDResManager::getResConsumer() : ", "nobody"}),
              texts(lastError()->getArguments()));
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(RUDResManagerTest, UnregistrationRemovesTheConsumer) {
    TestResManager manager;
    manager.init("ORK", false, false);
    ASSERT_EQ(0, registerConsumer(manager, "app1"));
    Ref<RUDConsumer> state;
    ASSERT_EQ(0, manager.getResConsumer("app1", state));
    state->setReallocReq(2);

    // A failed unregistration keeps the entry.
    fake_.script("answer rud_unregister -1 19");
    EXPECT_EQ(resmngr::RES_UNREGISTER_FAILED, manager.unregisterConsumer("app1"));
    EXPECT_EQ((std::vector<std::string>{"app1", "fake rud error 19"}), texts(lastError()->getArguments()));
    EXPECT_NE(nullptr, manager.getRudHandle("app1"));

    EXPECT_EQ(0, manager.unregisterConsumer("app1"));
    EXPECT_EQ(nullptr, manager.getRudHandle("app1"));
    EXPECT_FALSE(state->hasReallocReq());
    EXPECT_EQ(1u, fake_.calls("rud_close").size());
}

TEST_F(RUDResManagerTest, HousekeepingPeriodOnlyShrinks) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getDebug());
    TestResManager manager;
    manager.init("ORK", false, false);
    const char* ids[] = {"a", "b", "c", "d"};
    const uint32_t intervals[] = {0, 30, 60, 10};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, registerConsumer(manager, ids[i], intervals[i]));
    EXPECT_EQ((std::vector<uint32_t>{30, 10}), manager.periods(true));
    // Each change cancels the running registration.
    EXPECT_EQ(std::vector<long>{manager.scheduled()[0].id}, manager.cancelled());
    EXPECT_EQ(1u, manager.liveHousekeepingTimers());
    std::vector<std::string> changes;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("Change ResourceBalanceInterval") != std::string::npos) changes.push_back(line);
    EXPECT_EQ((std::vector<std::string>{
                  "RUDResManager::registerConsumer() :  Change ResourceBalanceInterval from '0' to '30'.",
                  "RUDResManager::registerConsumer() :  Change ResourceBalanceInterval from '30' to '10'."}),
              changes);

    // After a clean-up the period starts again from none.
    manager.cleanup();
    EXPECT_EQ(0u, manager.liveHousekeepingTimers());
    EXPECT_EQ(0, registerConsumer(manager, "e", 60));
    EXPECT_EQ((std::vector<uint32_t>{30, 10, 60}), manager.periods(true));
    EXPECT_EQ(1u, manager.liveHousekeepingTimers());
}

// The first registration holds its timer registration open; the second,
// asking for a shorter period, comes while it does. Done under one lock, the
// second cancels the first one's timer: exactly one stays.
TEST_F(RUDResManagerTest, RegistrationsAtOnceLeaveOneHousekeepingTimer) {
    TestResManager manager;
    manager.init("ORK", false, false);
    manager.holdFirstHousekeeping(300);
    std::thread first([&] { EXPECT_EQ(0, registerConsumer(manager, "first", 2)); });
    ASSERT_TRUE(manager.waitUntilHeld());
    std::thread second([&] { EXPECT_EQ(0, registerConsumer(manager, "second", 1)); });
    first.join();
    second.join();
    EXPECT_EQ(1u, manager.liveHousekeepingTimers());
    EXPECT_EQ((std::vector<uint32_t>{2, 1}), manager.periods(true));
    manager.cleanup();
    EXPECT_EQ(0u, manager.liveHousekeepingTimers());
}

TEST_F(RUDResManagerTest, RefreshRetriesEvery600SecondsUntilItSucceeds) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getWarn());
    TestResManager manager;
    manager.init("ORK", true, false);
    ASSERT_EQ(0, registerConsumer(manager, "app1"));
    for (int i = 0; i < 3; ++i) fake_.script("answer rud_logon -1 25");
    std::vector<std::vector<uint32_t>> periods;
    for (int pass = 0; pass < 4; ++pass) {
        manager.refreshCredentials();
        periods.push_back(manager.periods(false));
    }
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{
                  {7200, 600}, {7200, 600}, {7200, 600}, {7200, 600, 7200}}),
              periods);
    // Each change cancelled the one before.
    EXPECT_EQ(2u, manager.cancelled().size());
    EXPECT_EQ(3u, log.messagesAt("WARN").size());
    EXPECT_TRUE(log.contains("WARN", "Can not logon to ANK when refreshing credentilals(call rud_logon failed)."));
    // The successful pass renewed the consumer's credential and checked the
    // logon; every temporary handle was closed.
    EXPECT_EQ(1u, fake_.calls("rud_refreshcredential").size());
    EXPECT_EQ(5u, fake_.calls("rud_close").size());
}

TEST_F(RUDResManagerTest, ARefreshWithoutTextKeepsTheCredential) {
    TestResManager manager;
    manager.init("ORK", true, false);
    // No consumer: the credential read at the start.
    EXPECT_STREQ("c0", manager.getCredential().c_str());
    ASSERT_EQ(0, registerConsumer(manager, "app1"));
    ASSERT_EQ(0, registerConsumer(manager, "app2"));

    // Unscripted, the refresh succeeds without a text.
    EXPECT_STREQ("c0", manager.getCredential().c_str());
    fake_.script("answer rud_refreshcredential 0 0 text=c2");
    EXPECT_STREQ("c2", manager.getCredential().c_str());
    // Through the first consumer in key order.
    std::vector<FakeRudCall> refreshes = fake_.calls("rud_refreshcredential");
    ASSERT_EQ(2u, refreshes.size());
    EXPECT_EQ(refreshes[0].get("handle"), refreshes[1].get("handle"));

    ACE_CString credential("mine");
    fake_.script("answer rud_refreshcredential -1 23");
    EXPECT_EQ(0, manager.refreshCredential("app2", credential));
    EXPECT_STREQ("mine", credential.c_str());
    std::unique_ptr<IVorErrorInfo> error = lastError();
    EXPECT_EQ(resmngr::RES_REFRESH_FAILED, error->getCode());
    EXPECT_EQ((std::vector<std::string>{"RUDResManager::refreshCredential", "fake rud error 23"}),
              texts(error->getArguments()));
    EXPECT_EQ(0, manager.refreshCredential("nobody", credential));
    EXPECT_STREQ("mine", credential.c_str());
}

TEST_F(RUDResManagerTest, CleanupUnregistersAndStopsTimersOnlyWhenItHadAny) {
    TestResManager idle;
    idle.init("ORK", false, false);
    idle.cleanup();
    EXPECT_EQ(0, idle.stops());

    TestResManager busy;
    busy.init("ORK", true, false);
    ASSERT_EQ(0, registerConsumer(busy, "app1", 30));
    ASSERT_EQ(0, registerConsumer(busy, "app2"));
    // Refused by the library, yet dropped from the map all the same.
    fake_.script("answer rud_unregister -1 19");
    busy.cleanup();
    EXPECT_EQ(1, busy.stops());
    EXPECT_EQ(nullptr, busy.getRudHandle("app1"));
    EXPECT_EQ(nullptr, busy.getRudHandle("app2"));
    EXPECT_EQ(2u, fake_.calls("rud_unregister").size());
    // The refresh timer had id 0, the housekeeping timer 1: both cancelled.
    std::vector<long> cancelled = busy.cancelled();
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ((std::vector<long>{0, 1}), cancelled);
    EXPECT_EQ(0u, busy.liveHousekeepingTimers());
}

TEST_F(RUDResManagerTest, ConnectionCallbacksAndSmallOperations) {
    LogCollector log("servers.common.resmngr");
    EXPECT_EQ(0, RUDResManager::connectionLost(nullptr));
    EXPECT_TRUE(log.lines().empty());
    char name[] = "ORK_app1";
    EXPECT_EQ(0, RUDResManager::connectionLost(name));
    EXPECT_TRUE(log.contains("WARN", "The connection of orchestration client ORK_app1 was lost."));
    EXPECT_EQ(0, RUDResManager::connectionOk(name));
    EXPECT_TRUE(log.contains("INFO", "The connection of orchestration client ORK_app1 is back."));

    struct Case {
        int32_t state;
        const char* name;
    } states[] = {{0, "HOST_OK"},      {1, "HOST_UNAVAIL"}, {2, "HOST_CLOSE"}, {3, "HOST_REMOVED"},
                  {4, "HOST_INACTIVE"}, {5, "UNKNOWN"},      {-1, "UNKNOWN"}};
    for (const Case& c : states) EXPECT_STREQ(c.name, RUDResManager::hostStateName(c.state));

    TestResManager manager;
    bool ready = false;
    EXPECT_EQ(0, manager.notifyAboutShutdown(ready));
    EXPECT_TRUE(ready);
    EXPECT_EQ(0, manager.shutdownRollBack());
}

}  // namespace
