#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/tests/sessions/DeliveryTestSupport.h"
#include "SDK/base/tests/support/OperationTestSupport.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/actions/OperationManager.h"
#include "SDK/base/sessions/DirectFetchDelivery.h"
#include "SDK/base/core/ObjectLock.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

// Results coming back to a client session from the session-manager
// stand-in on loopback, in the three delivery modes, with the confirmations
// the manager receives.
namespace {

using kelo::BaseSession;
using kelo_test::DeliveryFixture;
using kelo_test::RecordingCallback;
using testing_util::LogCollector;
using testing_util::eventually;
using Ids = std::vector<std::string>;

const int32_t OUT_OF_RANGE = static_cast<int32_t>(0x86004E7E);
const int32_t ASYNC_FETCH = static_cast<int32_t>(0x86004E77);
const int32_t RESULT_DELIVERY_TEST_SESSION_INVALID = static_cast<int32_t>(0x86004E73);
const int32_t WAIT_TIMEOUT = static_cast<int32_t>(0x86004E7C);
const auto RESULT_DELIVERY_TEST_GENEROUS = std::chrono::seconds(60);

std::string resultDeliveryTestContextOf(const std::string& line) {
    testing_util::RegexMatch match;
    return testing_util::regexSearch(line, match, testing_util::Regex("^\\S+ (\\S+)")) ? match[1].str() : "";
}

// Flags 0 give a queued-fetch session: the three pushed results come back
// in arrival order, and one confirmation carries their ids ascending.
TEST_F(DeliveryFixture, QueuedFetchReturnsPushedResultsAndConfirmsThemOnce) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    for (uint32_t id : {12u, 10u, 11u}) push(session, id);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 3; }));
    const Fetched fetched = fetch(session, 5, 0);
    ASSERT_EQ(0, fetched.code) << fetched.error.description;
    EXPECT_EQ((Ids{"12", "10", "11"}), fetched.ids);
    EXPECT_EQ((Ids{"10,11,12"}), awaitConfirmations(session, 1));
    EXPECT_TRUE(session->tasksToConfirm().empty()) << "the sent confirmation completed";
    EXPECT_EQ(3, session->__counters_getTasksDelivered());
    EXPECT_EQ(3, session->__counters_getTasksConfirmed());
    EXPECT_TRUE(managerLines("askTaskResults ").empty());
}

// A callback session: each result reaches the callback on the operation
// thread, one call at a time, each followed by its own confirmation. A
// callback that answers -1 or throws counts the task as delivered and
// failed, and it is confirmed all the same; only -1 leaves the callback
// error at ERROR. A fetch there is refused and sends nothing.
TEST_F(DeliveryFixture, CallbackDeliveryOneAtATimeWithOneConfirmationEach) {
    RecordingCallback callback;
    callback.failing = {"22"};
    callback.throwing = {"23"};
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session));
    LogCollector errors("api.base.operations.OpTaskCallback", log4cxx::Level::getError());
    for (uint32_t id : {21u, 22u, 23u, 24u}) push(session, id);
    ASSERT_TRUE(eventually([&] { return confirmations(session).size() == 4; }, 60000));
    Ids delivered;
    for (const RecordingCallback::Event& event : callback.events()) {
        EXPECT_EQ(1, event.type);
        delivered.push_back(event.what);
    }
    EXPECT_EQ((Ids{"21", "22", "23", "24"}), delivered);
    EXPECT_EQ((Ids{"21", "22", "23", "24"}), confirmations(session)) << "one confirmation after each callback";
    EXPECT_TRUE(callback.allOnOperationThread);
    EXPECT_EQ(1, callback.mostAtOnce);
    EXPECT_EQ(4, session->__counters_getTasksDelivered());
    EXPECT_EQ(2, session->__counters_getTasksDeliveryFailed());
    const std::vector<std::string> logged = errors.messagesAt("ERROR");
    ASSERT_EQ(1u, logged.size()) << "only the callback that answered -1";
    EXPECT_NE(std::string::npos, logged[0].find("(0x86004e6f:1, 6, 20079)")) << logged[0];
    EXPECT_NE(std::string::npos, logged[0].find("ResponseRecieved")) << logged[0];

    const Fetched refused = fetch(session, 1, 0);
    EXPECT_EQ(ASYNC_FETCH, refused.code);
    EXPECT_NE(std::string::npos, refused.error.description.find("no fetch allowed on Async Session"));
    EXPECT_TRUE(managerLines("askTaskResults ").empty());
    EXPECT_EQ(4u, confirmations(session).size());
}

// The time-out's range, and count 0, which returns at once and still
// confirms what is pending.
TEST_F(DeliveryFixture, FetchArguments) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    struct Case {
        int32_t timeout;
        int32_t code;
    } cases[] = {{-1, 0}, {0, 0}, {31556926, 0}, {-2, OUT_OF_RANGE}, {31556927, OUT_OF_RANGE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        const Fetched fetched = fetch(session, 0, c.timeout);
        EXPECT_EQ(c.code, fetched.code);
        EXPECT_TRUE(fetched.ids.empty());
        if (c.code != 0) {
            EXPECT_NE(std::string::npos, fetched.error.description.find("timeoutInSeconds"))
                << fetched.error.description;
        }
    }
    {
        kelo::ObjectLock lock(session->objectLock(), "test", __LINE__);
        session->confirmDelivery(99);
    }
    EXPECT_EQ(0, fetch(session, 0, 5).code);
    EXPECT_EQ((Ids{"99"}), awaitConfirmations(session, 1));
    EXPECT_TRUE(session->tasksToConfirm().empty());
}

// A fetch whose time runs out returns what it has without error; a later
// result stays queued for the next fetch. A poll with a count above
// 2147483647 returns what is queued (the count is held unsigned).
TEST_F(DeliveryFixture, FetchTimeOutAndLargeCount) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    push(session, 1);
    push(session, 2);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 2; }));
    // Time enough for the operation thread to hand over the two queued ones
    // on a loaded machine.
    const Fetched partial = fetch(session, 5, 5);
    ASSERT_EQ(0, partial.code) << partial.error.description;
    EXPECT_EQ((Ids{"1", "2"}), partial.ids);
    push(session, 3);
    EXPECT_TRUE(eventually([&] { return session->queuedTaskIds() == std::vector<uint32_t>{3}; }));
    EXPECT_TRUE(eventually([&] { return session->waitingFetches() == 0; })) << "the timed-out request left the list";

    push(session, 4);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 2; }));
    std::future<Fetched> large = std::async(std::launch::async, [&] { return fetch(session, 3000000000u, 0); });
    ASSERT_EQ(std::future_status::ready, large.wait_for(RESULT_DELIVERY_TEST_GENEROUS)) << "a poll with a large count never finished";
    const Fetched all = large.get();
    EXPECT_EQ(0, all.code);
    EXPECT_EQ((Ids{"3", "4"}), all.ids);
}

// Concurrent fetches: a poll behind a waiting fetch returns at once, empty,
// and results go to the waiting one; two waiting fetches are served oldest
// first.
TEST_F(DeliveryFixture, ConcurrentFetchesServeTheOldestFirstAndPollsNeverWait) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(session, 2, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    std::future<Fetched> poll = std::async(std::launch::async, [&] { return fetch(session, 5, 0); });
    ASSERT_EQ(std::future_status::ready, poll.wait_for(RESULT_DELIVERY_TEST_GENEROUS)) << "a poll waited behind another fetch";
    const Fetched polled = poll.get();
    EXPECT_EQ(0, polled.code);
    EXPECT_TRUE(polled.ids.empty());
    push(session, 5);
    push(session, 6);
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ((Ids{"5", "6"}), waiting.get().ids);

    std::future<Fetched> first = std::async(std::launch::async, [&] { return fetch(session, 2, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    std::future<Fetched> second = std::async(std::launch::async, [&] { return fetch(session, 1, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 2; }));
    for (uint32_t id : {7u, 8u, 9u}) push(session, id);
    ASSERT_EQ(std::future_status::ready, first.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    ASSERT_EQ(std::future_status::ready, second.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ((Ids{"7", "8"}), first.get().ids);
    EXPECT_EQ((Ids{"9"}), second.get().ids);
}

// Results that arrive while a fetch waits and the operation thread is busy
// queue one fetch delivery between them, not one each: the one queued finds
// them all when it runs. One that arrives once it has begun queues the next.
TEST_F(DeliveryFixture, ResultsArrivingBeforeTheirDeliveryRunsShareIt) {
    if (kelo::directFetchDelivery()) GTEST_SKIP() << "results reach a waiting fetch without the operation thread";
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    kelo::OperationManager* operations = kelo::KeloAPI::getOperationManager();
    const size_t idle = operations->queue().size();
    kelo_test::OperationLog log;
    kelo_test::Gate gate;
    std::future<Fetched> waiting;
    // The thread is let go however the test ends, before the fetch is waited for.
    struct Opened {
        kelo_test::Gate& gate;
        ~Opened() { gate.open(); }
    } opened{gate};
    kelo_test::queueOperation(operations, log, "hold", false, [&] { gate.wait(); });
    ASSERT_TRUE(log.waitForRuns(1));
    waiting = std::async(std::launch::async, [&] { return fetch(session, 4, 120); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    for (uint32_t id : {21u, 22u, 23u}) push(session, id);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 3; }));
    EXPECT_EQ(idle + 1, operations->queue().size()) << "one fetch delivery for the three results";
    gate.open();
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().empty(); }));
    push(session, 24);
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ((Ids{"21", "22", "23", "24"}), waiting.get().ids);
}

// One delivery that finds more results queued than the oldest fetch wants
// fills it, and the rest go to the next fetch, which waits on for what it
// still lacks.
TEST_F(DeliveryFixture, OneDeliveryFillsTheWaitingFetchesInTurn) {
    if (kelo::directFetchDelivery()) GTEST_SKIP() << "results reach a waiting fetch without the operation thread";
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    kelo::OperationManager* operations = kelo::KeloAPI::getOperationManager();
    kelo_test::OperationLog log;
    kelo_test::Gate gate;
    std::future<Fetched> first, second;
    struct Opened {
        kelo_test::Gate& gate;
        ~Opened() { gate.open(); }
    } opened{gate};
    kelo_test::queueOperation(operations, log, "hold", false, [&] { gate.wait(); });
    ASSERT_TRUE(log.waitForRuns(1));
    first = std::async(std::launch::async, [&] { return fetch(session, 2, 120); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    second = std::async(std::launch::async, [&] { return fetch(session, 2, 120); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 2; }));
    for (uint32_t id : {31u, 32u, 33u}) push(session, id);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 3; }));
    gate.open();
    ASSERT_EQ(std::future_status::ready, first.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ((Ids{"31", "32"}), first.get().ids);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().empty(); }));
    EXPECT_EQ(1u, session->waitingFetches()) << "the second fetch has one of its two";
    push(session, 34);
    ASSERT_EQ(std::future_status::ready, second.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ((Ids{"33", "34"}), second.get().ids);
}

// A recoverable session: a result pushed between taskSubmitted and
// taskPersisted waits with the submission and is queued only once the task
// is kept; a second taskPersisted finds no waiter.
TEST_F(DeliveryFixture, ResultBeforePersistenceWaitsForIt) {
    steer("session-attributes recoverable=true");
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    ASSERT_TRUE(session->getIsRecoverable());
    LogCollector debug("api.base.BaseSession", log4cxx::Level::getDebug());
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> input = message();
    kelo::IObjectUnknown* handle = nullptr;
    std::future<int32_t> sending =
        std::async(std::launch::async, [&] { return session->sendTaskInput(input.get(), &handle); });
    const std::string context = resultDeliveryTestContextOf(manager_->awaitLine("submitTask "));
    manager_->tell("taskSubmitted " + context + " 500");
    // Calls of one channel may be handled side by side: the result follows
    // once the submission's answer was taken.
    ASSERT_TRUE(debug.waitFor("DEBUG", "task submitted in Session with ID <1> for task with ID <500>", nullptr, 60000));
    push(session, 500);
    ASSERT_TRUE(debug.waitFor("DEBUG", "task delivered but will hold it for now : -[500]", nullptr, 60000));
    EXPECT_TRUE(session->queuedTaskIds().empty());
    EXPECT_EQ(std::future_status::timeout, sending.wait_for(std::chrono::milliseconds(50)));
    manager_->tell("taskPersisted " + context + " 500");
    ASSERT_EQ(std::future_status::ready, sending.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ(0, sending.get());
    if (handle) handle->Release();
    EXPECT_TRUE(eventually([&] { return session->queuedTaskIds() == std::vector<uint32_t>{500}; }));
    EXPECT_EQ((Ids{"500"}), fetch(session, 1, 0).ids);

    manager_->tell("taskPersisted " + context + " 500");
    EXPECT_TRUE(debug.waitFor("DEBUG", "taskPersisted(" + context + ",500) arrived without any waiters ... ", nullptr,
                              60000));
}

// Direct fetch (flag 0x4 alone): the manager answers at once, with its
// ready results or not ready (an empty enumerator); each fetch confirms
// what it returned.
TEST_F(DeliveryFixture, DirectFetchAsksTheManager) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    const std::string sid = std::to_string(session->getSessionId());
    steer("ready " + sid + " 31 32 33");
    const Fetched two = fetch(session, 2, 1);
    ASSERT_EQ(0, two.code) << two.error.description;
    EXPECT_EQ((Ids{"31", "32"}), two.ids);
    const std::vector<std::string> asked = managerLinesAtLeast("askTaskResults ", 1);
    ASSERT_EQ(1u, asked.size());
    EXPECT_NE(std::string::npos, asked[0].find(" 2 on ")) << asked[0];
    EXPECT_EQ((Ids{"31,32"}), awaitConfirmations(session, 1));
    EXPECT_EQ((Ids{"33"}), fetch(session, 5, 0).ids);
    const Fetched none = fetch(session, 5, 0);
    EXPECT_EQ(0, none.code);
    EXPECT_TRUE(none.ids.empty());
    EXPECT_EQ(3u, managerLinesAtLeast("askTaskResults ", 3).size());
    EXPECT_EQ((Ids{"31,32", "33"}), awaitConfirmations(session, 2));
    EXPECT_EQ(3, session->__counters_getTasksReceived());
}

// A direct-fetch answer that carries the result of a task still awaiting
// persistence: that result is discarded with its receipt rolled back, and
// the fetch completes with the rest of the answer.
TEST_F(DeliveryFixture, DirectFetchDiscardsAResultAwaitingPersistence) {
    steer("session-attributes recoverable=true");
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> input = message();
    kelo::IObjectUnknown* handle = nullptr;
    std::future<int32_t> sending =
        std::async(std::launch::async, [&] { return session->sendTaskInput(input.get(), &handle); });
    const std::string context = resultDeliveryTestContextOf(manager_->awaitLine("submitTask "));
    LogCollector debug("api.base.BaseSession", log4cxx::Level::getDebug());
    manager_->tell("taskSubmitted " + context + " 600");
    ASSERT_TRUE(debug.waitFor("DEBUG", "task submitted in Session with ID <1> for task with ID <600>", nullptr, 60000));
    steer("ready " + std::to_string(session->getSessionId()) + " 600 601");
    const Fetched fetched = fetch(session, 5, 0);
    ASSERT_EQ(0, fetched.code) << fetched.error.description;
    EXPECT_EQ((Ids{"601"}), fetched.ids);
    EXPECT_EQ(1, session->__counters_getTasksReceived()) << "the discarded receipt was rolled back";
    EXPECT_TRUE(debug.contains("DEBUG", "task delivered but since nto queueing  results we must discard it : -[600]"));
    EXPECT_EQ((Ids{"601"}), awaitConfirmations(session, 1));
    manager_->tell("taskPersisted " + context + " 600");
    ASSERT_EQ(std::future_status::ready, sending.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    EXPECT_EQ(0, sending.get());
    if (handle) handle->Release();
}

// A result dropped inside the API after its receipt (here: pushed to a
// direct-fetch session, which has no queue and no callback) is freed with
// its receipt rolled back, so the manager's resend is taken.
TEST_F(DeliveryFixture, ResultDroppedInsideTheApiIsTakenWhenResent) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    LogCollector debug("api.base.BaseSession", log4cxx::Level::getDebug());
    push(session, 700);
    ASSERT_TRUE(debug.waitFor("DEBUG", "Task receipt \"rolled-back\"", nullptr, 60000));
    EXPECT_EQ(0, session->__counters_getTasksReceived());
    steer("ready " + std::to_string(session->getSessionId()) + " 700");
    std::future<Fetched> resent = std::async(std::launch::async, [&] { return fetch(session, 1, 0); });
    ASSERT_EQ(std::future_status::ready, resent.wait_for(RESULT_DELIVERY_TEST_GENEROUS)) << "the resend was refused as a duplicate";
    EXPECT_EQ((Ids{"700"}), resent.get().ids);
    EXPECT_FALSE(debug.contains("DEBUG", "duplicate task ID"));
}

// A duplicate result is dropped and the first delivery stands.
TEST_F(DeliveryFixture, DuplicateResultIsDropped) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    LogCollector debug("api.base.BaseSession", log4cxx::Level::getDebug());
    push(session, 40);
    push(session, 40, 2);
    ASSERT_TRUE(debug.waitFor("DEBUG", "duplicate task ID received from ORK", nullptr, 60000));
    EXPECT_EQ((Ids{"40"}), fetch(session, 5, 0).ids);
    EXPECT_EQ(1, session->__counters_getTasksReceived());
    EXPECT_EQ((Ids{"40"}), awaitConfirmations(session, 1));
}

// A result the user already had comes again, as a restarted manager sends
// the results whose confirmation it lost: it is not delivered again, and the
// next confirmation carries its id again, in each delivery mode, so the
// manager can free its task. (Flags 0: queued fetch, the next fetch; 0x8:
// callback, the next result's callback; 0x205: direct fetch, where the
// repeat comes in a fetch's answer, still counts as one of its results and
// goes with that fetch's confirmation.)
TEST_F(DeliveryFixture, ARepeatOfADeliveredResultIsConfirmedAgainAndNotDelivered) {
    struct Case {
        const char* name;
        int32_t flags;
        uint32_t task;  // the repeated one; the next comes once after it
    };
    for (const Case& c : {Case{"queued fetch", 0, 80}, Case{"callback", 0x8, 82}, Case{"direct fetch", 0x205, 84}}) {
        SCOPED_TRACE(c.name);
        RecordingCallback callback;
        BaseSession* session = nullptr;
        ASSERT_EQ(0, create(c.flags, c.flags == 0x8 ? &callback : nullptr, &session));
        const size_t before = confirmations(session).size();
        const bool direct = c.flags == 0x205;
        const std::string sid = std::to_string(session->getSessionId());
        const std::string first = std::to_string(c.task);
        const std::string next = std::to_string(c.task + 1);
        if (direct) {
            steer("ready " + sid + " " + first);
            EXPECT_EQ((Ids{first}), fetch(session, 1, 0).ids);
        } else if (c.flags == 0x8) {
            push(session, c.task);
        } else {
            push(session, c.task);
            ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 1; }));
            EXPECT_EQ((Ids{first}), fetch(session, 1, 0).ids);
        }
        // The manager took the confirmation (and then lost it).
        ASSERT_TRUE(eventually([&] { return confirmations(session).size() == before + 1; }, 60000));
        ASSERT_TRUE(eventually([&] { return session->tasksToConfirm().empty(); }, 60000));

        if (direct) {
            steer("ready " + sid + " " + first + " " + next);
            std::future<Fetched> answered = std::async(std::launch::async, [&] { return fetch(session, 5, 0); });
            ASSERT_EQ(std::future_status::ready, answered.wait_for(RESULT_DELIVERY_TEST_GENEROUS))
                << "the fetch waits for the repeat";
            EXPECT_EQ((Ids{next}), answered.get().ids);
        } else {
            push(session, c.task, 2);
            const std::vector<uint32_t> again{c.task};
            ASSERT_TRUE(eventually([&] { return session->tasksToConfirm() == again; }, 60000));
            if (c.flags == 0x8) {
                push(session, c.task + 1);
            } else {
                EXPECT_TRUE(fetch(session, 5, 0).ids.empty());
            }
        }
        ASSERT_TRUE(eventually(
            [&] {
                const Ids sent = confirmations(session);
                return std::any_of(sent.begin() + std::min(sent.size(), before + 1), sent.end(),
                                   [&](const std::string& ids) { return ids.find(first) != std::string::npos; });
            },
            60000))
            << ::testing::PrintToString(confirmations(session));
        EXPECT_TRUE(eventually([&] { return session->tasksToConfirm().empty(); }, 60000));
        if (c.flags == 0) {
            EXPECT_TRUE(session->queuedTaskIds().empty());
        }
        if (c.flags == 0x8) {
            EXPECT_EQ(2u, callback.events().size()) << "the first and the next; the repeat is not delivered";
        }
        EXPECT_EQ(c.flags == 0 ? 1 : 2, session->__counters_getTasksDelivered());
        EXPECT_EQ(c.flags == 0 ? 1 : 2, session->__counters_getTasksReceived());
    }
}

// The manager ends the session while a fetch waits: the fetch returns the
// stored error, logged at ERROR.
TEST_F(DeliveryFixture, SessionEndedWhileAFetchWaits) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    LogCollector errors("api.base.OutstandingFetchRequest", log4cxx::Level::getError());
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(session, 5, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    steer("terminate " + std::to_string(session->getSessionId()) + " going away");
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    const Fetched ended = waiting.get();
    EXPECT_EQ(RESULT_DELIVERY_TEST_SESSION_INVALID, ended.code);
    EXPECT_NE(std::string::npos, ended.error.description.find("going away")) << ended.error.description;
    EXPECT_TRUE(errors.contains("ERROR", ended.error.description));
    EXPECT_FALSE(session->getIsValid());
}

// The session ends while a fetch waits for three results and has accepted
// two: the fetch delivers those two, and the next call hears of the end.
TEST_F(DeliveryFixture, SessionEndedWhileAFetchWaitsKeepsTheResultsItHadAccepted) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    std::future<Fetched> waiting = std::async(std::launch::async, [&] { return fetch(session, 3, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    for (uint32_t id : {81u, 82u}) push(session, id);
    // Handed to the waiting fetch, which counts them as delivered.
    ASSERT_TRUE(eventually([&] { return session->__counters_getTasksDelivered() == 2; }));
    steer("terminate " + std::to_string(session->getSessionId()) + " going away");
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(RESULT_DELIVERY_TEST_GENEROUS));
    const Fetched kept = waiting.get();
    ASSERT_EQ(0, kept.code) << kept.error.description;
    EXPECT_EQ((Ids{"81", "82"}), kept.ids);
    const Fetched after = fetch(session, 1, -1);
    EXPECT_EQ(RESULT_DELIVERY_TEST_SESSION_INVALID, after.code);
    EXPECT_NE(std::string::npos, after.error.description.find("going away")) << after.error.description;
}

// A session manager that does not answer a request: the request's wait
// ends after the action time-out (API_ACTION_TIMEOUT) with an error that
// names it, and the session goes on once the manager answers again.
TEST_F(DeliveryFixture, AnUnansweredRequestEndsAfterTheActionTimeOut) {
    configuration_.reset();
    configuration_.reset(new kelo_test::ApiConfiguration({{"APIDEBUG_BYPASS_RUD", "true"},
                                                          {"LUM_HOST", "127.0.0.1"},
                                                          {"LUM_PORT", std::to_string(director_->port())},
                                                          {"API_ACTION_TIMEOUT", "1"}}));
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0x205, nullptr, &session));
    steer("hold-asks");
    const Fetched unanswered = fetch(session, 1, 0);
    EXPECT_EQ(WAIT_TIMEOUT, unanswered.code);
    EXPECT_NE(std::string::npos, unanswered.error.description.find("AskTaskResults"))
        << unanswered.error.description;
    EXPECT_TRUE(session->getIsValid());
    steer("answer-asks");
    steer("ready " + std::to_string(session->getSessionId()) + " 90");
    const Fetched answered = fetch(session, 1, 0);
    ASSERT_EQ(0, answered.code) << answered.error.description;
    EXPECT_EQ((Ids{"90"}), answered.ids);
}

// The fetch operation that runs after the session became invalid (here
// closed at the manager by the local terminate) wakes every waiting fetch
// with the session's error; the results queued stay.
TEST_F(DeliveryFixture, FetchOperationOnAnInvalidSessionWakesEveryWaiter) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    std::future<Fetched> first = std::async(std::launch::async, [&] { return fetch(session, 5, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 1; }));
    std::future<Fetched> second = std::async(std::launch::async, [&] { return fetch(session, 5, -1); });
    ASSERT_TRUE(eventually([&] { return session->waitingFetches() == 2; }));
    kelo::InterfaceSmartPtr<kelo::IException> reason =
        kelo::createError(static_cast<int32_t>(0x86004E89), "closed for the test", "test", __LINE__);
    session->terminate(reason.get(), 1);
    ASSERT_FALSE(session->getIsValid());
    EXPECT_EQ(1u, managerLinesAtLeast("session-close 0 on ", 1).size());
    push(session, 50);
    for (std::future<Fetched>* waiting : {&first, &second}) {
        ASSERT_EQ(std::future_status::ready, waiting->wait_for(RESULT_DELIVERY_TEST_GENEROUS));
        const Fetched woken = waiting->get();
        EXPECT_EQ(static_cast<int32_t>(0x86004E89), woken.code);
        EXPECT_EQ("closed for the test", woken.error.description);
    }
    EXPECT_EQ(std::vector<uint32_t>{50}, session->queuedTaskIds());
}

// A confirmation while disconnected is sent but not waited for
// ("Confirmation skipped"): its ids stay and go with the next one.
TEST_F(DeliveryFixture, SkippedConfirmationGoesWithTheNext) {
    BaseSession* session = nullptr;
    ASSERT_EQ(0, create(0, nullptr, &session));
    LogCollector debug("api.base.BaseSession", log4cxx::Level::getDebug());
    push(session, 60);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 1; }));
    // Disconnected with its reconnection under way: the fetch starts none.
    session->setIsConnected(false);
    session->setIsReconnecting(true);
    EXPECT_EQ((Ids{"60"}), fetch(session, 1, 0).ids);
    EXPECT_TRUE(debug.contains("DEBUG", "Confirmation skipped"));
    EXPECT_EQ(std::vector<uint32_t>{60}, session->tasksToConfirm());
    session->setIsConnected(true);
    session->setIsReconnecting(false);
    push(session, 61);
    ASSERT_TRUE(eventually([&] { return session->queuedTaskIds().size() == 1; }));
    EXPECT_EQ((Ids{"61"}), fetch(session, 1, 0).ids);
    // The next confirmation carries both ids. The one made while
    // disconnected is not waited for and is cancelled when its scope ends,
    // so it leaves only when the operation thread sent it before that.
    ASSERT_TRUE(eventually(
        [&] {
            const Ids sent = confirmations(session);
            return !sent.empty() && sent.back() == "60,61";
        },
        60000))
        << ::testing::PrintToString(confirmations(session));
    const Ids sent = confirmations(session);
    EXPECT_TRUE(sent == (Ids{"60,61"}) || sent == (Ids{"60", "60,61"})) << ::testing::PrintToString(sent);
    EXPECT_TRUE(session->tasksToConfirm().empty());
}

// A result for a session whose callback was invalidated is neither
// delivered, counted nor confirmed. (The operation thread runs in order:
// once a later session's callback ran, the first result's turn is over.)
TEST_F(DeliveryFixture, ResultForAnInvalidatedCallbackIsDropped) {
    RecordingCallback callback;
    RecordingCallback later;
    BaseSession* session = nullptr;
    BaseSession* other = nullptr;
    ASSERT_EQ(0, create(0x8, &callback, &session));
    ASSERT_EQ(0, create(0x8, &later, &other, "s2"));
    session->invalidateCallback();
    push(session, 70);
    push(other, 71);
    ASSERT_TRUE(eventually([&] { return later.count() == 1; }, 60000));
    EXPECT_EQ(0u, callback.count());
    EXPECT_EQ(0, session->__counters_getTasksDelivered());
    EXPECT_TRUE(session->tasksToConfirm().empty());
    EXPECT_TRUE(confirmations(session).empty());
    EXPECT_EQ(1, session->__counters_getTasksQueuedForDelivery());
}

}  // namespace
