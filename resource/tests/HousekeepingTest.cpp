// The housekeeping pass, its release retry rules and the allocation check,
// against the fake orchestration library. The manager's timers do not run:
// each test runs the pass itself.
#include "testing/LogCollector.h"
#include "testing/RecordingConsumer.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"
#include "resource/XrmResource.h"

namespace {

using resource_test::FakeRudTest;
using resource_test::TestResManager;
using testing_util::FakeRudCall;
using testing_util::LogCollector;
using testing_util::RecordingConsumer;
using testing_util::RecordingReleaseCallback;

// Runs the housekeeping pass and the allocation check by hand and compares the orchestration calls
// they make with exact lists. Requests get onto the consumer either directly through addReleaseReq
// or through the manager's modify and release; the pass then sends the releases kind by kind and
// the wanted count last. Tests look at three things afterwards: the calls since set-up, the status
// each callback was told, and what is still pending on the consumer. This works because consumer_
// is the same object the manager keeps for app1.
class HousekeepingTest : public FakeRudTest {
protected:
    // One consumer app1 with allocation a1, served with a housekeeping period.
    void SetUp() override {
        FakeRudTest::SetUp();
        manager_.init("ORK", false, false);
        // The period of 5 is what makes the manager leave releases to the pass; ContainerTest
        // registers with 0 instead.
        ASSERT_EQ(0, manager_.registerConsumer(new RecordingConsumer(), "app1", "app1", 5, 0, false));
        ASSERT_EQ(0, manager_.setAllocId("app1", "a1"));
        ASSERT_EQ(0, manager_.getResConsumer("app1", consumer_));
        // Taken last, because registering already talks to the library and those calls would
        // otherwise head every expected list.
        callsAtStart_ = fake_.calls().size();
    }

    // Allocation and consumer match the set-up, so only the host varies between slots.
    static Ref<IXrmRes> slot(const char* host) { return new XrmResource(host, 1.0f, "LINUX", "a1", "app1"); }

    // Each recorded with a callback of its own, in order.
    std::vector<Ref<RecordingReleaseCallback>> recordReleases(const char* host, int slots,
                                                             int32_t kind = RUDConsumer::RELEASE) {
        std::vector<Ref<RecordingReleaseCallback>> callbacks;
        for (int i = 0; i < slots; ++i) {
            callbacks.push_back(new RecordingReleaseCallback());
            // Slots are recorded one by one and add up under their host: three calls for host a
            // later go out as a:3. The returned vector lets the test ask each callback what it was
            // told.
            consumer_->addReleaseReq(slot(host), kind, callbacks.back().get());
        }
        return callbacks;
    }

    // The orchestration calls since the set-up, as "function fields" texts.
    std::vector<std::string> callsSinceSetUp() {
        std::vector<std::string> out;
        std::vector<FakeRudCall> calls = fake_.calls();
        // The list is cumulative over all passes of a test. A test that makes further set-up calls
        // moves callsAtStart_ forward to leave them out.
        for (size_t i = callsAtStart_; i < calls.size(); ++i) {
            const FakeRudCall& call = calls[i];
            std::string text = call.function;
            if (call.function == "rud_release") {
                // A bulk release has one host field per host, each already in the form host:count,
                // which gives texts such as "rud_release a:2 b:2 mode 1".
                for (const std::string& host : call.all("host")) text += " " + host;
                text += " mode " + call.get("mode");
            } else if (call.function == "rud_realloc") {
                text += " " + call.get("allocId") + " " + call.get("maximum");
            }
            out.push_back(text);
        }
        return out;
    }

    // Gives one status per callback in recording order, with -1 for a callback that has not been
    // told. A callback told twice fails the check inside, since a release may be reported only
    // once.
    static std::vector<int32_t> told(const std::vector<Ref<RecordingReleaseCallback>>& callbacks) {
        std::vector<int32_t> statuses;
        for (const auto& callback : callbacks) {
            std::vector<int32_t> own = callback->statuses();
            EXPECT_LE(own.size(), 1u);
            statuses.push_back(own.empty() ? -1 : own[0]);
        }
        return statuses;
    }

    TestResManager manager_;
    Ref<RUDConsumer> consumer_;
    size_t callsAtStart_ = 0;
};

TEST_F(HousekeepingTest, NothingPendingMakesNoCall) {
    // An idle pass is silent, which is why the other tests can compare complete call lists.
    manager_.houseKeeping();
    EXPECT_TRUE(callsSinceSetUp().empty());
}

TEST_F(HousekeepingTest, KindsGoInOrderThenTheReallocation) {
    // Recorded in the order 2, 0, 1 while the expected calls run 1, 2, 0: the kind decides the
    // order, not the time of recording.
    std::vector<Ref<RecordingReleaseCallback>> blocked = recordReleases("h3", 1, RUDConsumer::REPLACE_AND_BLOCK);
    std::vector<Ref<RecordingReleaseCallback>> plain = recordReleases("h4", 1, RUDConsumer::REPLACE_WITHOUT_BLOCK);
    std::vector<Ref<RecordingReleaseCallback>> a = recordReleases("a", 2);
    std::vector<Ref<RecordingReleaseCallback>> b = recordReleases("b", 1);
    // A release without a callback still counts. Host b goes out as b:2 although only one callback
    // is there to be told.
    consumer_->addReleaseReq(slot("b"), RUDConsumer::RELEASE, nullptr);
    ASSERT_EQ(0, manager_.modify("app1", 2));
    manager_.houseKeeping();
    // Kind 1 in one call (both hosts), then 2, then 0, then the count still wanted.
    EXPECT_EQ((std::vector<std::string>{"rud_release a:2 b:2 mode 1", "rud_release h3:1 mode 2",
                                        "rud_release h4:1 mode 0", "rud_realloc a1 2"}),
              callsSinceSetUp());
    EXPECT_EQ((std::vector<int32_t>{0, 0}), told(a));
    EXPECT_EQ((std::vector<int32_t>{0}), told(b));
    EXPECT_EQ((std::vector<int32_t>{0}), told(blocked));
    EXPECT_EQ((std::vector<int32_t>{0}), told(plain));
    EXPECT_FALSE(consumer_->hasReallocReq());
    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap callbacks;
    // getReleaseReq returns false when nothing of that kind is pending, so this shows that the
    // pass left no request behind.
    for (int32_t kind : {0, 1, 2}) EXPECT_FALSE(consumer_->getReleaseReq(kind, hosts, callbacks)) << kind;
}

TEST_F(HousekeepingTest, ACountOfZeroIsSentOnlyWithoutReleasesOfKindOne) {
    ASSERT_EQ(0, manager_.modify("app1", 3));
    // The later count replaces the earlier one; the pass sends a single rud_realloc with 0 and
    // never mentions 3.
    ASSERT_EQ(0, manager_.modify("app1", 0));
    manager_.houseKeeping();
    EXPECT_EQ((std::vector<std::string>{"rud_realloc a1 0"}), callsSinceSetUp());

    // release() records kind 1 and the count 0: the slot goes, nothing more is asked for.
    ASSERT_EQ(0, manager_.modify("app1", 1));
    // The release overwrites the pending count of 1 with 0. As a release of kind 1 goes out in the
    // same pass, that 0 is not sent, and the list grows by the release alone.
    ASSERT_EQ(0, manager_.release(slot("h1")));
    manager_.houseKeeping();
    EXPECT_EQ((std::vector<std::string>{"rud_realloc a1 0", "rud_release h1:1 mode 1"}), callsSinceSetUp());
}

TEST_F(HousekeepingTest, AReallocationTheDaemonDidNotAnswerIsSentAgain) {
    // DEBUG level is needed here, as the retry message is logged no higher than that.
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getDebug());
    ASSERT_EQ(0, manager_.modify("app1", 2));
    // A scripted answer serves one call. The first pass is refused with 25, and the second finds
    // no script and succeeds.
    fake_.script("answer rud_realloc -1 25");
    manager_.houseKeeping();
    EXPECT_TRUE(consumer_->hasReallocReq());
    EXPECT_TRUE(log.contains("DEBUG", "RUDResManager::houseKeeping reallocation failed due to RUDE_RUDKD_DOWN, retry "
                                      "it later, allocId='a1' maxRes='2'."));
    manager_.houseKeeping();
    EXPECT_FALSE(consumer_->hasReallocReq());
    // A third pass proves that the request is gone once sent: the list below still holds two
    // calls, not three.
    manager_.houseKeeping();
    EXPECT_EQ((std::vector<std::string>{"rud_realloc a1 2", "rud_realloc a1 2"}), callsSinceSetUp());
}

// Host a: 3 slots of kind 1, each with its callback. The bulk release and the
// host's own release fail with 39, so the slots go back one at a time.
TEST_F(HousekeepingTest, ReleaseRetryTable) {
    // Each answer is the return value and error number for one rud_release, used in order; calls
    // beyond the list succeed. "every single slot goes" scripts two failures, yet makes five
    // calls, the last three of them successful.
    struct Case {
        const char* name;
        std::vector<std::string> answers;
        std::vector<int32_t> told;  // -1: not told
        RUDConsumer::HostMap left;
        size_t callbacksLeft;
        std::vector<std::string> calls;
    } cases[] = {
        {"a single slot fails with another error",
         {"-1 39", "-1 39", "0 0", "-1 27"},
         {-1, -1, 0},
         {{"a", 2}},
         2,
         {"rud_release a:3 mode 1", "rud_release a:3 mode 1", "rud_release a:1 mode 1", "rud_release a:1 mode 1"}},
        {"a single slot finds the host gone",
         {"-1 39", "-1 39", "0 0", "-1 20"},
         {2, 2, 0},
         {},
         0,
         {"rud_release a:3 mode 1", "rud_release a:3 mode 1", "rud_release a:1 mode 1", "rud_release a:1 mode 1"}},
        {"the host release finds the host unknown",
         {"-1 39", "-1 18"},
         {2, 2, 2},
         {},
         0,
         {"rud_release a:3 mode 1", "rud_release a:3 mode 1"}},
        {"every single slot goes",
         {"-1 39", "-1 39"},
         {0, 0, 0},
         {},
         0,
         {"rud_release a:3 mode 1", "rud_release a:3 mode 1", "rud_release a:1 mode 1", "rud_release a:1 mode 1",
          "rud_release a:1 mode 1"}},
        {"the host release fails with another error",
         {"-1 39", "-1 27"},
         {-1, -1, -1},
         {{"a", 3}},
         3,
         {"rud_release a:3 mode 1", "rud_release a:3 mode 1"}},
        {"the daemon does not answer",
         {"-1 25"},
         {-1, -1, -1},
         {{"a", 3}},
         3,
         {"rud_release a:3 mode 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fake of its own, so neither unused answers nor recorded calls carry over
        // to the next.
        testing_util::FakeRud fake;
        for (const std::string& answer : c.answers) fake.script("answer rud_release " + answer);
        std::vector<Ref<RecordingReleaseCallback>> callbacks = recordReleases("a", 3);
        RUDConsumer::HostMap hostMap;
        RUDConsumer::CallbackMap callbackMap;
        // Fetching also removes the requests from the consumer. Rows that end with slots left
        // therefore do not add to the three recorded for the next row.
        ASSERT_TRUE(consumer_->getReleaseReq(RUDConsumer::RELEASE, hostMap, callbackMap));
        // Called directly instead of through houseKeeping, so that the maps can be inspected
        // before anything is merged back. In the first row the bulk and host releases fail with
        // 39, one slot goes and the next fails with 27: a drops from 3 to 2 and the result is 1.
        const int32_t result = manager_.rudReleaseInHouseKeeping(manager_.getRudHandle("app1"), "a1", hostMap,
                                                                 callbackMap, RUDConsumer::RELEASE);
        // The result says whether anything is left to retry: 0 for nothing, 1 otherwise. A host
        // that is gone counts as settled, so its row gives 0 as well.
        EXPECT_EQ(c.left.empty() ? 0 : 1, result);
        // Single releases use up the callbacks from the back: the one success tells the third
        // callback 0. If the host then turns out to be gone, the first two are told 2.
        EXPECT_EQ(c.told, told(callbacks));
        // A finished host has to be taken out of the map, not left in it with a count of 0.
        EXPECT_EQ(c.left, hostMap);
        // What is left waits with the callbacks not told yet, first recorded first.
        EXPECT_EQ(c.callbacksLeft, callbackMap["a"].size());
        for (size_t i = 0; i < c.callbacksLeft; ++i) EXPECT_EQ(callbacks[i].get(), callbackMap["a"][i].get());
        std::vector<std::string> calls;
        for (const FakeRudCall& call : fake.calls("rud_release"))
            calls.push_back("rud_release " + call.get("host") + " mode " + call.get("mode"));
        EXPECT_EQ(c.calls, calls);
    }
}

TEST_F(HousekeepingTest, WhatIsLeftIsMergedBackUnderItsKind) {
    std::vector<Ref<RecordingReleaseCallback>> callbacks = recordReleases("a", 3);
    // The same answers as the first row of the retry table, this time through a whole pass, so
    // that the merge back onto the consumer is covered too.
    for (const char* answer : {"-1 39", "-1 39", "0 0", "-1 27"})
        fake_.script(std::string("answer rud_release ") + answer);
    manager_.houseKeeping();
    EXPECT_EQ((std::vector<int32_t>{-1, -1, 0}), told(callbacks));
    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap waiting;
    // Asking for kind RELEASE is the point: the leftovers must come back under the kind they were
    // recorded with, or a later pass would send them with another mode.
    ASSERT_TRUE(consumer_->getReleaseReq(RUDConsumer::RELEASE, hosts, waiting));
    EXPECT_EQ((RUDConsumer::HostMap{{"a", 2}}), hosts);
    ASSERT_EQ(2u, waiting["a"].size());
    // The callback recorded first is still at the front, so the order survives the merge.
    EXPECT_EQ(callbacks[0].get(), waiting["a"][0].get());
}

// The daemon is down: the releases stay, nothing is told, and the count
// still wanted stays pending for the next pass with them.
TEST_F(HousekeepingTest, WithTheDaemonDownEverythingWaitsForTheNextPass) {
    std::vector<Ref<RecordingReleaseCallback>> a = recordReleases("a", 2);
    std::vector<Ref<RecordingReleaseCallback>> b = recordReleases("b", 1);
    ASSERT_EQ(0, manager_.modify("app1", 4));
    // Error 25 stops the release at the bulk call. Unlike 39, it leads to no attempts per host or
    // per slot, so the first pass shows just one rud_release.
    fake_.script("answer rud_release -1 25");
    // The reallocation needs its own refusal, because the pass still tries it after the release
    // has failed.
    fake_.script("answer rud_realloc -1 25");
    manager_.houseKeeping();
    EXPECT_EQ((std::vector<int32_t>{-1, -1}), told(a));
    EXPECT_EQ((std::vector<int32_t>{-1}), told(b));
    EXPECT_TRUE(consumer_->hasReallocReq());

    // Both answers are used up by now, so this pass repeats the same two calls and succeeds.
    manager_.houseKeeping();
    EXPECT_EQ((std::vector<int32_t>{0, 0}), told(a));
    EXPECT_EQ((std::vector<int32_t>{0}), told(b));
    EXPECT_EQ((std::vector<std::string>{"rud_release a:2 b:1 mode 1", "rud_realloc a1 4", "rud_release a:2 b:1 mode 1",
                                        "rud_realloc a1 4"}),
              callsSinceSetUp());
    EXPECT_FALSE(consumer_->hasReallocReq());
}

TEST_F(HousekeepingTest, ANullEntryEndsThePass) {
    // The name "0-first" sorts before "app1", so the pass meets the empty entry before it gets to
    // app1.
    manager_.storeConsumerState("0-first", nullptr);
    ASSERT_EQ(0, manager_.modify("app1", 2));
    try {
        manager_.houseKeeping();
        // Reached only if the pass returns normally, which would mean that the empty entry was
        // skipped silently.
        ADD_FAILURE() << "no error raised";
    } catch (VorException* e) {
        // The test takes over the error info here, and the exception itself, thrown as a pointer,
        // is deleted once the checks are done.
        std::unique_ptr<IVorErrorInfo> error(e->getErrorInfo());
        EXPECT_EQ(resmngr::RES_NO_CONSUMER_OBJECT, e->getCode());
        EXPECT_EQ((std::vector<std::string>{"RUDConsumerPtr", "RUDResManager::houseKeeping"}),
                  resource_test::texts(error->getArguments()));
        delete e;
    }
    // The consumers after it wait for a later pass.
    EXPECT_TRUE(consumer_->hasReallocReq());
    EXPECT_TRUE(callsSinceSetUp().empty());
}

// After a reconnection the check asks again for every allocation. A
// re-allocation that was pending and is refused for the moment stays
// pending; the next pass sends it.
TEST_F(HousekeepingTest, TheAllocationCheckKeepsAPendingReallocation) {
    ASSERT_EQ(0, manager_.registerConsumer(new RecordingConsumer(), "app2", "app2", 5, 0, false));
    ASSERT_EQ(0, manager_.setAllocId("app2", "a2"));
    // Registering app2 made calls of its own; moving the start forward keeps them out of the list
    // compared below.
    callsAtStart_ = fake_.calls().size();
    ASSERT_EQ(0, manager_.modify("app1", 2));
    // One refusal for each consumer, since the check asks for app1 and app2 in turn.
    fake_.script("answer rud_realloc -1 25");
    fake_.script("answer rud_realloc -1 25");
    manager_.checkAllocations();
    EXPECT_TRUE(consumer_->hasReallocReq());
    Ref<RUDConsumer> other;
    ASSERT_EQ(0, manager_.getResConsumer("app2", other));
    // app2 had nothing pending before the check, and a refused question must not turn into a
    // request.
    EXPECT_FALSE(other->hasReallocReq());

    manager_.houseKeeping();
    // The check asks app1 for its pending 2 and app2 for its count of 0. The third call comes from
    // the pass, which has only app1's request to send.
    EXPECT_EQ((std::vector<std::string>{"rud_realloc a1 2", "rud_realloc a2 0", "rud_realloc a1 2"}),
              callsSinceSetUp());

    // Sent, the flag stays cleared.
    ASSERT_EQ(0, manager_.modify("app1", 3));
    // Nothing is scripted now, so the check's own call succeeds with the count 3. That counts as
    // sending the request, and no later pass has to repeat it.
    manager_.checkAllocations();
    EXPECT_FALSE(consumer_->hasReallocReq());
}

TEST_F(HousekeepingTest, TheAllocationCheckStopsAtAConsumerWithoutAHandle) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getDebug());
    // This consumer has no handle and sorts ahead of app1, so the check stops before it has asked
    // about a1.
    manager_.storeConsumerState("0-first", new RUDConsumer(new RecordingConsumer(), nullptr, nullptr, nullptr, nullptr));
    manager_.checkAllocations();
    // The check reports through the last error and returns, whereas the housekeeping pass throws
    // when it meets a null entry.
    std::unique_ptr<IVorErrorInfo> error = lastError();
    EXPECT_EQ(resmngr::RES_NO_RUD_HANDLE, error->getCode());
    EXPECT_TRUE(callsSinceSetUp().empty());
    // A check that stopped early must not claim that all allocations are intact.
    EXPECT_FALSE(log.contains("DEBUG", "Allocations are still in tact."));
}

TEST_F(HousekeepingTest, Dump) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getInfo());
    manager_.dump(3);
    std::vector<std::string> lines = log.messagesAt("INFO");
    // The consumer's own dump, between the two "Consumer begin" lines, has a logger of its own.
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("Enter RUDResManager::dump", lines[0]);
    // The handle is printed as an address that differs from run to run, so only the text before
    // and after it is compared. A find result of 0 means that the line starts with this text.
    EXPECT_EQ(0u, lines[1].find("Consumer begin: Consumer= <app1>rudHandle = <0x")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(">allocationID = <a1>"));
    // The same line is logged before and after the consumer's own dump.
    EXPECT_EQ(lines[1], lines[2]);
    EXPECT_EQ("Exit RUDResManager::dump", lines[3]);

    TestResManager empty;
    empty.init("ORK", false, false);
    empty.dump(3);
    lines = log.messagesAt("INFO");
    // The collector still holds the four lines of the first dump, so the comparison starts at the
    // fifth.
    EXPECT_EQ((std::vector<std::string>{"Enter RUDResManager::dump", "Consumer list is empty",
                                        "Exit RUDResManager::dump"}),
              std::vector<std::string>(lines.begin() + 4, lines.end()));
}

}  // namespace
