// The collection: the tick with its providers and handlers, the timer that
// runs it, and the shutdown of the manager's clients.
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace {

using boundary_test::boundaryDefinition;
using boundary_test::elementDefinition;
using boundary_test::RecordingHandler;
using boundary_test::ScriptedProvider;
using boundaryManager::BoundaryManager;
using boundaryManager::IBoundaryElement;
using testing_util::LogCollector;

class BoundaryCollectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    void SetUp() override { manager.init("T"); }

    // A descending element (boundaries 50, 40, 25, 15, no damping) or, with
    // ascending set, one from 0 to 100; its scripted provider.
    Ref<ScriptedProvider> element(const char* name, bool ascending = false) { return elementOf(manager, name, ascending); }
    static Ref<ScriptedProvider> elementOf(BoundaryManager& manager, const char* name, bool ascending) {
        EXPECT_EQ(0, manager.addElementDefinition(ascending ? elementDefinition(name, "0", "100")
                                                            : elementDefinition(name, "100", "0")));
        EXPECT_EQ(0, manager.addBoundaryDefinition(ascending ? boundaryDefinition(name, {"50", "60", "75", "85"})
                                                             : boundaryDefinition(name, {"50", "40", "25", "15"})));
        Ref<ScriptedProvider> provider(new ScriptedProvider());
        uint64_t handle = 0;
        EXPECT_EQ(0, manager.registerDataProvider(name, provider.get(), handle));
        return provider;
    }
    static double current(BoundaryManager& manager, const char* name) {
        Ref<IBoundaryElement> found;
        EXPECT_EQ(0, manager.getElementDefinition(name, found));
        double value = -1;
        found->getCurrent(&value);
        return value;
    }

    BoundaryManager manager;
};

TEST_F(BoundaryCollectionTest, ATickServesEveryElementWhateverOneOfThemDoes) {
    struct Case {
        const char* what;
        double value;
        int32_t result;
        double current;           // of A afterwards
        const char* warning;      // a WARN line of the manager holding this, or none
    };
    const Case cases[] = {
        {"a failing provider costs one value", 30, -5, 45, "A"},
        {"no figures cost one value silently", 30, 1, 45, nullptr},
        {"a value out of range is refused", 150, 0, 45, "Code[S20534]"},
        {"a value in range is taken", 30, 0, 30, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoundaryManager own;
        own.init("T");
        Ref<ScriptedProvider> a = elementOf(own, "A", true), b = elementOf(own, "B", false);
        Ref<RecordingHandler> handler(new RecordingHandler());
        uint64_t handle = 0;
        ASSERT_EQ(0, own.registerEventHandler(handler.get(), {"A", "B"}, handle));
        a->set(45);
        b->set(100);
        own.scheduleDataCollection();
        // A: 45 on the ascending scale is still normal; the readings now change.
        a->set(c.value, c.result);
        b->set(30);
        LogCollector warnings("kelo.common.BoundaryManager", log4cxx::Level::getWarn());
        own.scheduleDataCollection();
        EXPECT_EQ(c.current, current(own, "A"));
        // B is served after A whatever became of A, and its level is evaluated.
        EXPECT_EQ(30, current(own, "B"));
        EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"A", 1}, {"B", 1}, {"B", 3}}), handler->events());
        const std::vector<std::string> lines = warnings.messagesAt("WARN");
        if (c.warning) {
            ASSERT_EQ(1u, lines.size());
            EXPECT_NE(std::string::npos, lines[0].find(c.warning)) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
        if (c.result < 0) { EXPECT_EQ(std::string(vor::formatMessage(20540, "A").c_str()), lines[0]); }
    }
}

TEST_F(BoundaryCollectionTest, AnElementWithoutANewValueIsStillEvaluated) {
    Ref<ScriptedProvider> provider = element("A");
    Ref<RecordingHandler> handler(new RecordingHandler());
    uint64_t handle = 0;
    ASSERT_EQ(0, manager.registerEventHandler(handler.get(), {"A"}, handle));
    provider->set(45);
    manager.scheduleDataCollection();
    // New boundaries put the same samples at level 3; the provider has no figures.
    ASSERT_EQ(0, manager.addBoundaryDefinition(boundaryDefinition("A", {"100", "100", "0", "0"})));
    provider->set(0, 1);
    manager.scheduleDataCollection();
    EXPECT_EQ(45, current(manager, "A"));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), handler->levels());
}

TEST_F(BoundaryCollectionTest, AFailingHandlerIsReportedAndTheOthersAreStillTold) {
    Ref<ScriptedProvider> provider = element("A");
    Ref<RecordingHandler> withError(new RecordingHandler()), without(new RecordingHandler()),
        after(new RecordingHandler());
    withError->result = -1;
    withError->failure = code(0xB4005036);
    without->result = -1;
    LogCollector info("kelo.common.BoundaryElement", log4cxx::Level::getInfo());
    uint64_t handle = 0;
    // Handles 1002 to 1004: the provider took 1001.
    for (RecordingHandler* handler : {withError.get(), without.get(), after.get()})
        ASSERT_EQ(0, manager.registerEventHandler(handler, {"A"}, handle));
    provider->set(30);
    manager.scheduleDataCollection();
    EXPECT_EQ((std::vector<int32_t>{1, 3}), after->levels());
    // The level told at each registration failed as well.
    const std::vector<std::string> failures = info.messagesAt("INFO");
    ASSERT_EQ(4u, failures.size());
    EXPECT_NE(std::string::npos, failures[2].find("Code[S20534]: Handler.cpp:1")) << failures[2];
    EXPECT_NE(std::string::npos, failures[2].find("1002")) << failures[2];
    EXPECT_EQ(std::string(vor::formatMessage(20541, "A", "1003", "no further details available").c_str()),
              failures[3]);
}

TEST_F(BoundaryCollectionTest, TheTimerTicksOnlyWhileCollectionIsEnabledAfterStartup) {
    Ref<ScriptedProvider> provider = element("A");
    // Before startup an interval starts nothing.
    EXPECT_EQ(0, manager.addConfigValue("dataCollectionInterval", "1"));
    manager.startup();
    // Only the exact text "true" disables: "TRUE" starts the timer.
    EXPECT_EQ(0, manager.addConfigValue("disableDataCollection", "TRUE"));
    ASSERT_TRUE(testing_util::eventually([&] { return provider->calls.load() >= 2; }, 20000));
    EXPECT_EQ(0, manager.addConfigValue("disableDataCollection", "true"));
    // A tick already under way may still finish; none follows it.
    const int stopped = provider->calls.load();
    Ref<RecordingHandler> handler(new RecordingHandler());
    uint64_t handle = 0;
    ASSERT_EQ(0, manager.registerEventHandler(handler.get(), {"A"}, handle));
    provider->set(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_LE(provider->calls.load(), stopped + 1);
    EXPECT_EQ(std::vector<int32_t>{1}, handler->levels());
    manager.cleanup();
}

TEST_F(BoundaryCollectionTest, AConfigurationValueBeforeStartupRegistersNoTimer) {
    Ref<ScriptedProvider> provider = element("A");
    EXPECT_EQ(0, manager.addConfigValue("dataCollectionInterval", "1"));
    EXPECT_EQ(0, manager.addConfigValue("disableDataCollection", "false"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(0, provider->calls.load());
}

TEST_F(BoundaryCollectionTest, CleanupWaitsForARunningTickThenSignalsAndUnregistersTheRest) {
    manager.startup();
    Ref<ScriptedProvider> provider = element("A");
    std::mutex lock;
    std::condition_variable changed;
    bool inTick = false, release = false;
    provider->during = [&] {
        std::unique_lock<std::mutex> guard(lock);
        inTick = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    Ref<RecordingHandler> first(new RecordingHandler()), second(new RecordingHandler()), third(new RecordingHandler());
    std::vector<int> order;
    uint64_t handles[3] = {0, 0, 0};
    RecordingHandler* handlers[3] = {first.get(), second.get(), third.get()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, manager.registerEventHandler(handlers[i], {"A"}, handles[i]));
        handlers[i]->onShutdown = [&, i](boundaryManager::IBoundaryManager* caller) {
            order.push_back(i);
            // The second unregisters itself.
            return i == 1 ? caller->unregister(handles[1]) : 0;
        };
    }
    EXPECT_EQ(0, manager.addConfigValue("dataCollectionInterval", "1"));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return inTick; }));
    }
    std::atomic<bool> cleaned{false};
    LogCollector warnings("kelo.common.BoundaryManager", log4cxx::Level::getWarn());
    std::thread cleaner([&] {
        manager.cleanup();
        cleaned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(cleaned.load());
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
        changed.notify_all();
    }
    cleaner.join();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_EQ(0u, manager.reservedBlockSize());
    // Every registration is gone, the self-removed one without a complaint.
    EXPECT_TRUE(warnings.messagesAt("WARN").empty());
    EXPECT_EQ(code(0xB4005035), manager.unregister(handles[0]));
    // No timer service is left to tick.
    provider->during = nullptr;
    const int calls = provider->calls.load();
    EXPECT_EQ(0, manager.addConfigValue("disableDataCollection", "false"));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(calls, provider->calls.load());
}

}  // namespace
