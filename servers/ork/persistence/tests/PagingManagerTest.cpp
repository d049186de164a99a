/*
 * Drives a paging manager whose worker serves queued read, write and delete requests against two
 * stores. Most tests queue recording items first and call startup afterwards, so the worker meets
 * a full queue and the order of service can be compared exactly. Callbacks of the items raise
 * memory events, note times or queue again, and the test waits until the expected calls are
 * logged. Other tests cover store lookup, size checks, cleanup and the return of freed memory. The
 * boundary manager belongs to the whole process, so its levels are set back between managers.
 */
#include "servers/ork/persistence/PagingManager.h"

#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "testing/ProcessMemory.h"
#include "servers/ork/persistence/tests/PersistenceDoubles.h"
#include "testing/StoreProfile.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using persist_test::CallLog;
using persist_test::RecordingPagable;

const char* const PAGING_MANAGER_TEST_LOGGER = "ork.paging.PagingManager";
const std::vector<ACE_CString> TASK_STORES = {"PagingTasksInput", "PagingTasksOutput"};

typedef std::chrono::steady_clock Clock;


struct Event {
    const char* element;
    int32_t level;
};

class PagingManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
    // Both elements of the process's boundary manager start at level 1 and
    // move by its collection ticks.
    void SetUp() override {
        // The levels come first: both elements must stand at 1 before the manager is made, so that
        // it starts in its normal mode whatever an earlier test left behind.
        levels.reset(new boundary_test::LevelDriver(*boundary_test::processManager(),
                                                    {"AvailableMemory", "AvailableVirtualAddressSpace"}));
        manager = createPagingManager(TASK_STORES, store_test::profileWithStoresIn(folder.path(), stores));
    }
    void TearDown() override {
        // Tests that have already cleaned up set manager to null to skip this second cleanup. The
        // manager goes before the level driver, so it no longer listens when the driver is taken
        // down.
        if (manager) manager->cleanup(true);
        levels.reset();
    }

    // Queues the requests of the text ("R1 W1 D1 ^W0": read, write, delete by
    // the first letter; "^" puts it at the head of its queue) before startup,
    // with the events each one raises from its callback; the calls served.
    std::vector<std::string> serve(const std::string& requests,
                                   const std::map<std::string, std::vector<Event>>& events = {}) {
        std::istringstream words(requests);
        size_t count = 0;
        for (std::string word; words >> word; ++count) {
            // For "^W0" the item goes to the head of the queue and its name is "W0". The first
            // letter of the name, not of the word, then selects the queue.
            const bool atBack = word[0] != '^';
            const std::string name = atBack ? word : word.substr(1);
            Ref<RecordingPagable> item(new RecordingPagable(calls, name));
            auto raised = events.find(name);
            if (raised != events.end()) {
                // Copied into the callback, because the callback runs later and should not depend
                // on the caller's map.
                const std::vector<Event> toRaise = raised->second;
                item->during = [this, toRaise] {
                    for (const Event& event : toRaise) {
                        const std::string element = event.element;
                        // The driver can bring an element of the boundary manager to levels 1 to
                        // 5. Level 0, level 6 and the element "AvailableSwap" go straight to the
                        // handler, which has to ignore them.
                        if (event.level >= 1 && event.level <= 5 && element != "AvailableSwap") {
                            levels->drive(element, event.level);
                        } else {
                            // What no element of the manager raises is told to the handler directly.
                            Ref<boundary_test::NamedElement> other(new boundary_test::NamedElement(event.element));
                            handler()->onEventTriggered(event.level, other.get());
                        }
                    }
                };
            }
            // Starts at 7 so that the 0 expected below must have been written by the request.
            int64_t id = 7;
            const int32_t queued = name[0] == 'R'   ? manager->requestRead(item.get(), id, atBack)
                                   : name[0] == 'W' ? manager->requestWrite(item.get(), id, atBack)
                                                    : manager->requestDelete(item.get(), id, atBack);
            EXPECT_EQ(0, queued);
            EXPECT_EQ(0, id);
        }
        EXPECT_EQ(0, manager->startup());
        EXPECT_TRUE(testing_util::eventually([&] { return calls.size() == count; }));
        return calls.all();
    }
    boundaryManager::IBoundaryEventHandler* handler() {
        // The acceptor interface does not offer the event handler, so this casts across to the
        // other interface of the same object. The pointer is valid only as long as manager holds
        // that object.
        return dynamic_cast<boundaryManager::IBoundaryEventHandler*>(manager.get());
    }
    static std::vector<std::string> words(const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> found;
        // Reads the text in pairs, so "R R1 W W1" gives "R R1" and "W W1". Extra spaces are
        // skipped: the double ones in the expected texts mark the passes for the reader and are
        // not compared.
        for (std::string kind, name; in >> kind >> name;) found.push_back(kind + " " + name);
        return found;
    }

    testing_util::TempDir folder;
    std::map<std::string, std::string> stores;
    CallLog calls;
    std::unique_ptr<boundary_test::LevelDriver> levels;
    Ref<IPERequestAcceptor> manager;
};

TEST_F(PagingManagerTest, MemoryEventsSetThePagingModeAppliedAfterEachPass) {
    struct Case {
        const char* what;
        const char* requests;
        std::map<std::string, std::vector<Event>> events;  // raised in the named item's callback
        const char* served;
    };
    const char* const EIGHTEEN = "R1 R2 R3 W1 W2 W3 W4 W5 W6 W7 W8 W9 W10 W11 W12 D1 D2 D3";
    // An event raised within a pass takes effect from the next one. In the third case R1 raises
    // levels 3 and 2, yet W1 and D1 still follow singly. The larger mode then gives R2, D2 and ten
    // writes, W2 to W11. R2 has meanwhile put memory back to 1, but the other element is still at
    // 2, so the pass after it has R3, D3 and five writes, W12 to W16. The last pass takes the four
    // that remain.
    const Case cases[] = {
        {"level 2 in the first callback: fast from the next pass on, up to five writes after read and delete",
         EIGHTEEN,
         {{"R1", {{"AvailableMemory", 2}}}},
         "R R1 W W1 D D1  R R2 D D2 W W2 W W3 W W4 W W5 W W6  R R3 D D3 W W7 W W8 W W9 W W10 W W11  W W12"},
        {"a later level 1 brings back weight 1 in the order read, delete, write",
         EIGHTEEN,
         {{"R1", {{"AvailableMemory", 2}}}, {"R2", {{"AvailableMemory", 1}}}},
         "R R1 W W1 D D1  R R2 D D2 W W2 W W3 W W4 W W5 W W6  R R3 D D3 W W7  W W8  W W9  W W10  W W11  W W12"},
        {"the largest element mode wins: fastest, then fast",
         "R1 R2 R3 W1 W2 W3 W4 W5 W6 W7 W8 W9 W10 W11 W12 W13 W14 W15 W16 W17 W18 W19 W20 D1 D2 D3",
         {{"R1", {{"AvailableMemory", 3}, {"AvailableVirtualAddressSpace", 2}}}, {"R2", {{"AvailableMemory", 1}}}},
         "R R1 W W1 D D1  R R2 D D2 W W2 W W3 W W4 W W5 W W6 W W7 W W8 W W9 W W10 W W11  "
         "R R3 D D3 W W12 W W13 W W14 W W15 W W16  W W17 W W18 W W19 W W20"},
        {"other elements and levels 0 and 6 change nothing",
         "R1 R2 W1 W2 W3 D1 D2",
         {{"R1", {{"AvailableSwap", 3}, {"AvailableMemory", 0}, {"AvailableVirtualAddressSpace", 6}}}},
         "R R1 W W1 D D1  R R2 W W2 D D2  W W3"},
        {"an item put at the head of its queue comes first", "W1 W2 ^W0 R1", {}, "R R1 W W0  W W1  W W2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::TempDir caseFolder;
        // serve waits until the number of calls equals the number of requests, so calls left from
        // the previous case would end that wait too early.
        calls.clear();
        // The old manager is cleaned up before the levels are driven back, so it does not react to
        // them, and the new one is made after that, so it starts from normal levels.
        manager->cleanup(true);
        // The next manager starts where the first did: both elements normal.
        levels->drive("AvailableMemory", 1);
        levels->drive("AvailableVirtualAddressSpace", 1);
        manager = createPagingManager(TASK_STORES, store_test::profileWithStoresIn(caseFolder.path()));
        EXPECT_EQ(words(c.served), serve(c.requests, c.events));
    }
}

TEST_F(PagingManagerTest, AFailedRequestIsLoggedThenTheStoresAreResetAfterTheRetryDelay) {
    struct Case {
        const char* what;
        int32_t failure;
        const char* errorLine;
        bool delayed;  // by the profile's ioRetryDelay of 1 second
    };
    const Case cases[] = {
        {"a store without room: a short pause", code(0x890088bc), "Code[S35004]", false},
        {"any other failure: the retry delay", code(0x890088c3), "Code[S35011]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_util::TempDir caseFolder;
        manager->cleanup(true);
        manager = createPagingManager(TASK_STORES, store_test::profileWithStoresIn(caseFolder.path()));
        testing_util::LogCollector errors(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getError());
        // Attached once the manager exists, so reset lines from the making of the stores are not
        // counted.
        testing_util::LogCollector resets("ork.paging.SwapImageManager", log4cxx::Level::getDebug());
        CallLog log;
        Ref<RecordingPagable> failing(new RecordingPagable(log, "failing"));
        failing->failure = c.failure;
        Clock::time_point failedAt, nextAt;
        size_t resetsBeforeNext = 0;
        failing->during = [&] { failedAt = Clock::now(); };
        Ref<RecordingPagable> next(new RecordingPagable(log, "next"));
        // Runs when the worker reaches the second request. Counting the finished resets at this
        // moment, and not at the end of the test, proves that they came between the two requests.
        next->during = [&] {
            nextAt = Clock::now();
            for (const auto& line : resets.lines())
                if (line.message.find("SwapImageManager::reset Finished") == 0) ++resetsBeforeNext;
        };
        int64_t id = 0;
        manager->requestWrite(failing.get(), id, true);
        manager->requestWrite(next.get(), id, true);
        manager->startup();
        ASSERT_TRUE(testing_util::eventually([&] { return log.size() == 2; }));

        // The upper limit of 900 ms for the short pause lies below the retry delay of 1000 ms, so
        // the two cases cannot be mistaken for each other.
        EXPECT_EQ(2u, resetsBeforeNext) << "both stores are reset before the next request";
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

// A write that a full store refuses is queued again at once (as a task's
// output is): the worker pauses between the attempts, longer after each
// failure in a row, instead of trying again at full speed.
TEST_F(PagingManagerTest, AWriteRefusedByAFullStoreIsTriedAgainAfterPausesThatGrow) {
    const size_t attempts = 6;
    CallLog log;
    Ref<RecordingPagable> refused(new RecordingPagable(log, "refused"));
    refused->failure = code(0x890088bc);
    std::vector<Clock::time_point> tried;
    std::atomic<bool> done{false};
    // Each refused attempt queues the same item again from its own callback, so the worker always
    // has the next attempt waiting. The sixth clears the failure and does not queue again, which
    // ends the chain. The time is stored before done is set, so the test can read the vector once
    // it sees done.
    refused->during = [&] {
        tried.push_back(Clock::now());
        if (tried.size() == attempts) {
            refused->failure = 0;
            done = true;
            return;
        }
        int64_t id = 0;
        EXPECT_EQ(0, manager->requestWrite(refused.get(), id, true));
    };
    int64_t id = 0;
    ASSERT_EQ(0, manager->requestWrite(refused.get(), id, true));
    ASSERT_EQ(0, manager->startup());
    ASSERT_TRUE(testing_util::eventually([&] { return done.load(); }, 60000));
    // Six attempts have five pauses between them, of at least 50, 100, 200, 400 and 800 ms. Only
    // lower limits are checked: a busy machine can stretch a pause but not shorten it.
    long expected = 50;
    for (size_t i = 1; i < attempts; ++i, expected *= 2) {
        const auto paused = std::chrono::duration_cast<std::chrono::milliseconds>(tried[i] - tried[i - 1]).count();
        EXPECT_GE(paused, expected) << "before attempt " << i + 1;
    }
}

TEST_F(PagingManagerTest, APagingRequestIsCheckedAgainstTheStoresWholeUsableSpace) {
    manager->cleanup(true);
    testing_util::TempDir small;
    // Ten blocks of 64 bytes, 96 on disk: 960 usable bytes.
    manager = createPagingManager(TASK_STORES, store_test::profileWithStoresIn(
                                                   small.path(), {{"PagingTasksInput", "blockSize=\"64\" diskSpace=\"960\""}}));
    struct Case {
        uint32_t size;
        bool fits;
    };
    for (const Case& c : {Case{960, true}, Case{961, false}, Case{0, true}}) {
        // Preset to the wrong answer, so the check passes only if the call wrote the value. A size
        // that does not fit still returns 0; the answer is in fits, not in the code.
        bool fits = !c.fits;
        EXPECT_EQ(0, manager->preValidatePagingRequest("PagingTasksInput", c.size, fits));
        EXPECT_EQ(c.fits, fits) << c.size;
    }
    testing_util::LogCollector log(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getWarn());
    bool fits = true;
    // "PagingCommonData" is not among the two stores this manager was made with. The call then
    // returns a code, sets fits to false and logs two warnings, but leaves no last error.
    EXPECT_EQ(code(0x890088d4), manager->preValidatePagingRequest("PagingCommonData", 1, fits));
    EXPECT_FALSE(fits);
    EXPECT_EQ(nullptr, vor::takeLastError());
    EXPECT_EQ(2u, log.messagesAt("WARN").size());
}

TEST_F(PagingManagerTest, StoresAreFoundByNameAndAnUnknownNameIsRefused) {
    ISwimLookupService* lookup = dynamic_cast<ISwimLookupService*>(manager.get());
    ASSERT_NE(nullptr, lookup);
    Ref<ISwapImageManager> input, output;
    EXPECT_EQ(0, lookup->getSwim("PagingTasksInput", input));
    EXPECT_EQ(0, lookup->getSwim("PagingTasksOutput", output));
    EXPECT_TRUE(input && output && input.get() != output.get());

    testing_util::LogCollector log(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getWarn());
    // Holds a real store beforehand, so that a lookup that cleared or replaced the reference on
    // failure would be noticed.
    Ref<ISwapImageManager> kept = input;
    EXPECT_EQ(code(0x890088d4), lookup->getSwim("PagingCommonData", kept));
    EXPECT_EQ(input.get(), kept.get()) << "the out reference is left alone";
    EXPECT_EQ(nullptr, vor::takeLastError());
    EXPECT_EQ("PagingManager::getSwim" + std::string(vor::formatMessage(35035, "PagingCommonData").c_str()),
              log.messagesAt("WARN").at(0));

    // Unlike getSwim, recover raises the same code as an error, with the store's name as its
    // argument.
    RaisedError raised = raisedBy([&] { manager->recover("PagingCommonData", {1}); });
    EXPECT_EQ(code(0x890088d4), raised.code);
    EXPECT_EQ(std::vector<std::string>{"PagingCommonData"}, raised.arguments);
}

TEST_F(PagingManagerTest, CleanupBeforeStartupLeavesTheRequestsAndCleansUpTheStores) {
    const std::string element = folder.file("App1.G7.task.input.paging.0.0");
    ASSERT_TRUE(testing_util::fileExists(element));
    int64_t id = 0;
    manager->requestWrite(new RecordingPagable(calls, "W1"), id, true);
    // The worker has not been started, so the queued write is not served. Cleaning up with true
    // deletes the store's file, which existed as soon as the manager was made, but the request
    // stays in its queue and still shows in the counts of dump.
    manager->cleanup(true);
    EXPECT_FALSE(testing_util::fileExists(element));
    testing_util::LogCollector log(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getInfo());
    manager->dump();
    EXPECT_EQ(std::vector<std::string>{"PagingManager::dump : " +
                                       std::string(vor::formatMessage(35031, "0", "1", "0", "1").c_str())},
              log.messagesAt("INFO"));
    EXPECT_EQ(0u, calls.size());
    manager = nullptr;
}

TEST_F(PagingManagerTest, CancelRequestCancelsNothing) {
    testing_util::LogCollector log(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getWarn());
    int64_t id = 5;
    manager->requestRead(new RecordingPagable(calls, "R1"), id, true);
    // Returns 0 although the request stays queued and is served after startup. The id could not
    // single out a request anyway: serve shows that requests get 0 as their id.
    EXPECT_EQ(0, manager->cancelRequest(id));
    EXPECT_EQ(std::vector<std::string>{"PagingManager::cancelRequest() : not implemented"}, log.messagesAt("WARN"));
    manager->startup();
    EXPECT_TRUE(testing_util::eventually([&] { return calls.size() == 1; }));
}

TEST_F(PagingManagerTest, TheManagerHearsMemoryEventsUntilCleanup) {
    auto heard = [](const testing_util::LogCollector& log, const std::string& element, int32_t level) {
        // Matches the text just as the manager logs it, spelling included, up to the digits of the
        // level.
        return log.contains("DEBUG", "Received Boundry Event: <" + element + "> with level <" + std::to_string(level));
    };
    {
        testing_util::LogCollector log(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getDebug());
        levels->drive("AvailableMemory", 3);
        levels->drive("AvailableVirtualAddressSpace", 2);
        EXPECT_TRUE(heard(log, "AvailableMemory", 3));
        EXPECT_TRUE(heard(log, "AvailableVirtualAddressSpace", 2));
    }
    manager->cleanup(false);
    testing_util::LogCollector log(PAGING_MANAGER_TEST_LOGGER, log4cxx::Level::getDebug());
    // Memory stands at 3 from the block above, so going to 1 is a real change that a listening
    // manager would log. Silence here means that cleanup has ended the listening.
    levels->drive("AvailableMemory", 1);
    EXPECT_FALSE(heard(log, "AvailableMemory", 1));
    manager = nullptr;
}

// Writes that waited in a backlog held their messages in memory: once the
// requests have stopped, the heap's free pages go back to the system even
// where small blocks that stay sit between them.
TEST_F(PagingManagerTest, TheFreedHeapGoesBackOnceABacklogIsWritten) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory back in its quarantine, not in the heap";
#endif
    constexpr int WRITES = 10000;
    constexpr size_t MESSAGE = 8192;
    // These 32-byte blocks are allocated between the messages and live until the test ends. They
    // keep the freed messages from joining into one large free range, so giving back just the top
    // of the heap would not be enough.
    std::vector<std::unique_ptr<char[]>> staying;
    for (int i = 0; i < WRITES; ++i) {
        std::shared_ptr<char> message(new char[MESSAGE], std::default_delete<char[]>());
        // Writing to the message makes its pages resident; untouched memory might not count in the
        // figure taken below.
        std::memset(message.get(), 1, MESSAGE);
        staying.emplace_back(new char[32]);
        Ref<RecordingPagable> item(new RecordingPagable(calls, "W"));
        // The callback holds the last reference once this round of the loop ends, so the message
        // is freed when its write is served. The lambda is mutable because it resets its own copy.
        item->during = [message]() mutable { message.reset(); };
        int64_t id = 0;
        ASSERT_EQ(0, manager->requestWrite(item.get(), id, true));
    }
    const uint64_t filled = testing_util::processMemory(getpid()).resident;
    ASSERT_EQ(0, manager->startup());
    ASSERT_TRUE(testing_util::eventually([&] { return calls.size() == size_t(WRITES); }));
    // At least a page of each freed message lies clear of its neighbours.
    const uint64_t given = WRITES * 4096 / 2;
    // Waits, since the memory goes back some time after the last request. The drop asked for is
    // 10000 * 4096 / 2 = 20,480,000 bytes, half a page for each message of 8192 bytes, which
    // leaves room for other memory the process takes meanwhile.
    EXPECT_TRUE(testing_util::eventually(
        [&] { return testing_util::processMemory(getpid()).resident + given < filled; }))
        << "resident " << testing_util::processMemory(getpid()).resident << " bytes, " << filled << " when filled";
}

}  // namespace
