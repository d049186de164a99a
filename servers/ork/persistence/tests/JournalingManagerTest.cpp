#include "servers/ork/persistence/JournalingManager.h"

#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/persistence/tests/PersistenceDoubles.h"
#include "testing/StoreProfile.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

using persist_test::CallLog;
using persist_test::RecordingJournalable;

const char* const JOURNALING_MANAGER_TEST_LOGGER = "ork.paging.JournalingManager";
const std::vector<ACE_CString> JOURNALS = {"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"};

typedef std::chrono::steady_clock Clock;

// Opens once; waiters pass from then on.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

class JournalingManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    void TearDown() override {
        if (manager) manager->cleanup(true);
    }

    void make(const std::string& consumer = "ioRetryDelay=\"1\"") {
        manager = createJournalingManager(JOURNALS, store_test::profileWithStoresIn(folder.path(), {}, consumer));
    }
    Ref<RecordingJournalable> object(const std::string& name) { return new RecordingJournalable(calls, name); }

    testing_util::TempDir folder;
    CallLog calls;
    Ref<IJERequestAcceptor> manager;
};

TEST_F(JournalingManagerTest, WritesAndRemovalsAlternateAndCleanupWaitsForAllOfThem) {
    make();
    for (const char* name : {"w1", "w2", "w3", "w4", "w5"}) {
        Ref<RecordingJournalable> write = object(name);
        // Slow callbacks: cleanup must still wait for every one.
        write->during = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
        EXPECT_EQ(0, manager->queueRequest(write.get(), true));
    }
    for (const char* name : {"r1", "r2"}) EXPECT_EQ(0, manager->requestDelete(object(name).get(), true));
    testing_util::LogCollector log(JOURNALING_MANAGER_TEST_LOGGER, log4cxx::Level::getInfo());
    manager->startup();
    manager->cleanup(false);
    EXPECT_EQ((std::vector<std::string>{"write w1", "remove r1", "write w2", "remove r2", "write w3", "write w4",
                                        "write w5"}),
              calls.all());
    // The worker may log its start before startup logs it has started it.
    std::vector<std::string> info = log.messagesAt("INFO");
    const std::string started = "JournalingManager::startup " + std::string(vor::messageText(37012).c_str());
    auto startedLine = std::find(info.begin(), info.end(), started);
    ASSERT_NE(info.end(), startedLine);
    info.erase(startedLine);
    EXPECT_EQ((std::vector<std::string>{
                  "JournalingManager::process : " + std::string(vor::messageText(37016).c_str()),
                  "JournalingManager::process : " + std::string(vor::messageText(37014).c_str())}),
              info);
}

// A worker that had not yet begun to wait when cleanup asked it to stop must
// still stop (the request used to be missed, and cleanup waited for ever).
TEST_F(JournalingManagerTest, CleanupRightAfterStartupStopsAnIdleWorker) {
    for (int round = 0; round < 20; ++round) {
        make();
        manager->startup();
        manager->cleanup(false);
        manager = nullptr;
    }
}

TEST_F(JournalingManagerTest, ARemovalAtTheFrontComesBeforeTheRemovalsAlreadyQueued) {
    make();
    EXPECT_EQ(0, manager->requestDelete(object("r1").get(), true));
    EXPECT_EQ(0, manager->requestDelete(object("r2").get(), true));
    EXPECT_EQ(0, manager->requestDelete(object("first").get(), false));
    manager->startup();
    manager->cleanup(false);
    EXPECT_EQ((std::vector<std::string>{"remove first", "remove r1", "remove r2"}), calls.all());
}

TEST_F(JournalingManagerTest, OnceCleanupBeganJournalRequestsAreDroppedAndRemovalsStillHandled) {
    make();
    Gate release;
    Ref<RecordingJournalable> busy = object("w1");
    busy->during = [&] { release.pass(); };
    manager->queueRequest(busy.get(), true);
    manager->startup();
    ASSERT_TRUE(testing_util::eventually([&] { return calls.size() == 1; }));

    std::thread cleaner([this] { manager->cleanup(false); });
    // Cleanup has begun once dump reports the shutdown flag.
    testing_util::LogCollector log(JOURNALING_MANAGER_TEST_LOGGER, log4cxx::Level::getInfo());
    const std::string shuttingDown = vor::formatMessage(37013, "0", "0", "1").c_str();
    EXPECT_TRUE(testing_util::eventually([&] {
        manager->dump();
        return log.contains("INFO", shuttingDown);
    }));
    EXPECT_EQ(0, manager->queueRequest(object("late write").get(), true));
    EXPECT_EQ(0, manager->requestDelete(object("late removal").get(), true));
    release.open();
    cleaner.join();
    EXPECT_EQ((std::vector<std::string>{"write w1", "remove late removal"}), calls.all());

    // After the worker ended removals are still taken (nobody handles them).
    EXPECT_EQ(0, manager->queueRequest(object("w9").get(), true));
    EXPECT_EQ(0, manager->requestDelete(object("r9").get(), true));
    manager->dump();
    EXPECT_TRUE(log.contains("INFO", "JournalingManager::dump : " + std::string(vor::formatMessage(37013, "0", "1", "1").c_str())));
}

TEST_F(JournalingManagerTest, AFailedCallbackIsLoggedThenTheStoresAreResetAfterTheRetryDelay) {
    struct Case {
        const char* what;
        int32_t failure;
        const char* errorLine;
        bool delayed;  // by the profile's ioRetryDelay of 1 second
    };
    const Case cases[] = {
        {"a store without room: no delay", code(0x890088bc), "Code[S35004]", false},
        {"any other failure: the retry delay", code(0x890088c3), "Code[S35011]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::TempDir storeFolder;
        Ref<IJERequestAcceptor> journal = createJournalingManager(JOURNALS, store_test::profileWithStoresIn(storeFolder.path()));
        testing_util::LogCollector errors(JOURNALING_MANAGER_TEST_LOGGER, log4cxx::Level::getError());
        testing_util::LogCollector resets("ork.paging.SwapImageManager", log4cxx::Level::getDebug());
        CallLog log;
        Ref<RecordingJournalable> failing(new RecordingJournalable(log, "failing"));
        failing->failure = c.failure;
        Clock::time_point failedAt, nextAt;
        size_t resetsBeforeNext = 0;
        failing->during = [&] { failedAt = Clock::now(); };
        Ref<RecordingJournalable> next(new RecordingJournalable(log, "next"));
        next->during = [&] {
            nextAt = Clock::now();
            for (const auto& line : resets.lines())
                if (line.message.find("SwapImageManager::reset Finished") == 0) ++resetsBeforeNext;
        };
        journal->queueRequest(failing.get(), true);
        journal->queueRequest(next.get(), true);
        journal->startup();
        journal->cleanup(true);

        EXPECT_EQ((std::vector<std::string>{"write failing", "write next"}), log.all()) << "no retry";
        EXPECT_EQ(3u, resetsBeforeNext) << "every store is reset before the next callback";
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(nextAt - failedAt).count();
        if (c.delayed)
            EXPECT_GE(waited, 1000);
        else
            EXPECT_LT(waited, 900);
        const std::vector<std::string> logged = errors.messagesAt("ERROR");
        ASSERT_EQ(1u, logged.size());
        EXPECT_EQ(0u, logged[0].find(c.errorLine)) << logged[0];
    }
}

// A request that fails again and again (a full or read-only disk fails
// every retry) is logged at ERROR once a minute; the failures between go to
// DEBUG.
TEST_F(JournalingManagerTest, RepeatedFailuresAreLoggedAtErrorOnceAMinute) {
    testing_util::TempDir storeFolder;
    Ref<IJERequestAcceptor> journal =
        createJournalingManager(JOURNALS, store_test::profileWithStoresIn(storeFolder.path()));
    testing_util::LogCollector lines(JOURNALING_MANAGER_TEST_LOGGER, log4cxx::Level::getDebug());
    CallLog log;
    std::vector<Ref<RecordingJournalable>> failing;
    for (const char* name : {"first", "second", "third"}) {
        failing.emplace_back(new RecordingJournalable(log, name));
        // No room: no retry delay, so the test does not wait.
        failing.back()->failure = code(0x890088bc);
        journal->queueRequest(failing.back().get(), true);
    }
    journal->startup();
    journal->cleanup(true);
    EXPECT_EQ((std::vector<std::string>{"write first", "write second", "write third"}), log.all());
    const std::vector<std::string> errors = lines.messagesAt("ERROR");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].find("Code[S35004]")) << errors[0];
    size_t quiet = 0;
    for (const std::string& line : lines.messagesAt("DEBUG")) quiet += line.find("Code[S35004]") == 0;
    EXPECT_EQ(2u, quiet);
}

TEST_F(JournalingManagerTest, GetSwimFindsItsStoresAndAnswersAnyOtherNameWithoutALastError) {
    make();
    ISwimLookupService* lookup = dynamic_cast<ISwimLookupService*>(manager.get());
    ASSERT_NE(nullptr, lookup);
    for (const ACE_CString& name : JOURNALS) {
        Ref<ISwapImageManager> store;
        EXPECT_EQ(0, lookup->getSwim(name, store));
        EXPECT_TRUE(store);
    }
    testing_util::LogCollector log(JOURNALING_MANAGER_TEST_LOGGER, log4cxx::Level::getWarn());
    Ref<ISwapImageManager> store;
    EXPECT_EQ(code(0x890088d4), lookup->getSwim("PagingTasksInput", store));
    EXPECT_EQ(nullptr, vor::takeLastError());
    EXPECT_FALSE(store);
    const std::vector<std::string> warnings = log.messagesAt("WARN");
    ASSERT_EQ(2u, warnings.size());
    EXPECT_EQ("JournalingManager::getSwim" + std::string(vor::formatMessage(35035, "PagingTasksInput").c_str()),
              warnings[0]);
    EXPECT_EQ(0u, warnings[1].find("Code[S35028]")) << warnings[1];
}

TEST_F(JournalingManagerTest, DumpReportsTheQueuedRequestsAndTheShutdownFlag) {
    make();
    for (const char* name : {"a", "b", "c"}) manager->queueRequest(object(name).get(), true);
    testing_util::LogCollector log(JOURNALING_MANAGER_TEST_LOGGER, log4cxx::Level::getInfo());
    manager->dump();
    EXPECT_EQ(std::vector<std::string>{"JournalingManager::dump : " +
                                       std::string(vor::formatMessage(37013, "3", "0", "0").c_str())},
              log.messagesAt("INFO"));
}

TEST_F(JournalingManagerTest, AStoreNameTheProfileDoesNotHaveEndsTheConstruction) {
    testing_util::TempDir storeFolder;
    RaisedError raised = raisedBy([&] {
        createJournalingManager({"JournalingSessions", "Journal"}, store_test::profileWithStoresIn(storeFolder.path()));
    });
    EXPECT_EQ(code(0x89007d25), raised.code);
    EXPECT_EQ(std::vector<std::string>{"Journal"}, raised.arguments);
}

}  // namespace
