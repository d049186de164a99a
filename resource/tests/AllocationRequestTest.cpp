// The allocation requests against the fake orchestration library: argument
// tests, what reaches the orchestration layer at once (no housekeeping
// period) and what is only recorded for the housekeeping pass.
#include "testing/LogCollector.h"
#include "testing/RecordingConsumer.h"
#include "resource/ResourceErrors.h"
#include "resource/tests/ResourceTestSupport.h"
#include "resource/XrmResource.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace {

using resource_test::FakeRudTest;
using resource_test::TestResManager;
using resource_test::texts;
using testing_util::FakeRudCall;
using testing_util::LogCollector;
using testing_util::RecordingConsumer;
using testing_util::RecordingReleaseCallback;

// Each test gets a fresh manager initialised as "ORK" on top of the fake library of the base
// fixture. Tests script an answer, call the manager, then compare the traced calls, the thread's
// last error and, in some, the log.
class AllocationRequestTest : public FakeRudTest {
protected:
    // The base fixture is set up before the manager is initialised, so that the manager meets a
    // prepared fake.
    void SetUp() override {
        FakeRudTest::SetUp();
        manager_.init("ORK", false, false);
    }

    // interval 0 leaves the manager in immediate mode.
    void registerConsumer(const char* id, uint32_t interval = 0) {
        // A failed ASSERT returns from this helper alone; the test calling it carries on.
        ASSERT_EQ(0, manager_.registerConsumer(new RecordingConsumer(), id, id, interval, 0, false));
    }

    // Uses EXPECT because ASSERT's plain return does not compile in a function that returns a
    // value. An unknown id is therefore reported as a failure, and the test goes on with whatever
    // reference it got.
    Ref<RUDConsumer> state(const char* id) {
        Ref<RUDConsumer> consumer;
        EXPECT_EQ(0, manager_.getResConsumer(id, consumer));
        return consumer;
    }

    // Builds a slot without telling the manager, so a test can name hosts, allocations and
    // consumers the manager has not heard of.
    static Ref<IXrmRes> slot(const char* host, const char* allocId, const char* consumerId) {
        return new XrmResource(host, 1.0f, "LINUX", allocId, consumerId);
    }

    // The host entries and mode of a traced rud_release.
    static std::string released(const FakeRudCall& call) {
        // Puts a traced release into one comparable line: allocation a1, host entry h1:1 and mode
        // 1 give "a1 h1:1 mode 1".
        std::string text = call.get("allocId");
        for (const std::string& host : call.all("host")) text += " " + host;
        return text + " mode " + call.get("mode");
    }

    TestResManager manager_;
};

// Each case makes one more argument valid than the case before, so the argument named in the error
// shows the order of the tests: consumer, maximum, minimum, type. The maximum comes before the
// minimum, as the second case has both at 0 and reports maxRes.
TEST_F(AllocationRequestTest, ArgumentsAreTestedInOrderBeforeAnyOrchestrationCall) {
    registerConsumer("app1");
    // Taken after the registration, whose own library calls must not count; the last line of the
    // test compares against it.
    const size_t before = fake_.calls().size();
    struct Case {
        const char* consumer;
        uint32_t minimum;
        uint32_t maximum;
        const char* type;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", 0, 0, "", {"consumer", "", "consumer", "a empty string", "a string with content"}},
        {"app1", 0, 0, "", {"maxRes", "", "maxRes", "0", "a number > 0"}},
        {"app1", 0, 2, "", {"minRes", "", "minRes", "0", "a number > 0"}},
        {"app1", 1, 2, "", {"resType", "", "resType", "a empty string", "a string with content"}},
    };
    for (Case& c : cases) {
        // The second argument is the operation, the same for the four cases, so the table leaves
        // it blank.
        c.arguments[1] = "RUDResManager::getResources() : ";
        EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT,
                  manager_.getResources(c.consumer, c.minimum, c.maximum, "", "", c.type, 0));
        EXPECT_EQ(c.arguments, texts(lastError()->getArguments()));
    }

    // Only the consumer can be at fault here, since an empty requirement and an empty group are
    // accepted elsewhere in these tests.
    EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, manager_.getOneResource("", "", "", "CPU_SLOT"));
    EXPECT_EQ("consumer", texts(lastError()->getArguments())[0]);
    EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, manager_.modify("", 3));
    EXPECT_EQ((std::vector<std::string>{"consumerId", "RUDResManager::modify() : ", "consumerId", "a empty string",
                                        "a string with content"}),
              texts(lastError()->getArguments()));
    EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, manager_.cancel(""));
    EXPECT_EQ("consumerId", texts(lastError()->getArguments())[0]);
    EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, manager_.release(nullptr));
    EXPECT_EQ((std::vector<std::string>{"xrmRes", "RUDResManager::release() : ", "xrmRes", "NULL", "a valid object"}),
              texts(lastError()->getArguments()));
    // The test's own reference keeps the callback alive, so that its statuses can be read after
    // the call.
    Ref<RecordingReleaseCallback> callback = new RecordingReleaseCallback();
    EXPECT_EQ(resmngr::RES_INVALID_ARGUMENT, manager_.replace(nullptr, false, callback.get()));
    EXPECT_EQ("xrmRes", texts(lastError()->getArguments())[0]);
    // A replace that failed before anything was recorded tells its callback.
    EXPECT_EQ(std::vector<int32_t>{1}, callback->statuses());
    EXPECT_EQ(before, fake_.calls().size());
}

// Follows one consumer through three requests: the first stores a7, the second replaces it with
// a8, and the third fails and must leave a8 in place.
TEST_F(AllocationRequestTest, GetResourcesSendsTheRequestAndKeepsTheAllocationId) {
    registerConsumer("app1");
    // A scripted answer names the function, its result and the error number; the text here is the
    // allocation id handed back.
    fake_.script("answer rud_alloc 0 0 text=a7");
    EXPECT_EQ(0, manager_.getResources("app1", 5, 2, "any", "group1", "CPU_SLOT", 3));
    std::vector<FakeRudCall> allocs = fake_.calls("rud_alloc");
    ASSERT_EQ(1u, allocs.size());
    // The client name joins the manager's name from init and the consumer id with an underscore.
    EXPECT_EQ("ORK_app1", allocs[0].get("client"));
    EXPECT_EQ("app1", allocs[0].get("consumer"));
    EXPECT_EQ("group1", allocs[0].get("resourceGroup"));
    // "any" is sent empty; minimum above maximum goes on unchanged.
    EXPECT_EQ("", allocs[0].get("requirement"));
    EXPECT_EQ("5", allocs[0].get("minimum"));
    EXPECT_EQ("2", allocs[0].get("maximum"));
    EXPECT_EQ("0", allocs[0].get("reserved1"));
    EXPECT_EQ("3", allocs[0].get("option"));
    EXPECT_EQ("a7", std::string(state("app1")->getAllocationId().c_str()));

    // A second request replaces the id; nothing is freed.
    fake_.script("answer rud_alloc 0 0 text=a8");
    EXPECT_EQ(0, manager_.getResources("app1", 1, 1, "select[mem>1]", "", "CPU_SLOT", 0));
    EXPECT_EQ("select[mem>1]", fake_.calls("rud_alloc").back().get("requirement"));
    EXPECT_EQ("a8", std::string(state("app1")->getAllocationId().c_str()));
    EXPECT_TRUE(fake_.calls("rud_allocfree").empty());

    // Result -1 with error number 12 makes the library call fail; the number's text comes back as
    // the last error argument.
    fake_.script("answer rud_alloc -1 12");
    EXPECT_EQ(resmngr::RES_ALLOC_FAILED, manager_.getResources("app1", 1, 4, "r", "g", "CPU_SLOT", 0));
    // The requirement "r" stands before the group "g" here, the same order as in the call.
    EXPECT_EQ((std::vector<std::string>{"app1", "1", "4", "r", "g", "fake rud error 12"}),
              texts(lastError()->getArguments()));
    EXPECT_EQ("a8", std::string(state("app1")->getAllocationId().c_str()));
}

// Covers the requests that need a registered consumer. getResources also logs a warning from its
// handle lookup, and the error returned is the unknown-consumer code, not the one for a missing
// handle.
TEST_F(AllocationRequestTest, AnUnregisteredConsumerIsRefusedAfterAWarning) {
    // The collector must exist before the request, as it gathers what is logged during its
    // lifetime.
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getWarn());
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.getResources("nobody", 1, 1, "", "", "CPU_SLOT", 0));
    EXPECT_EQ((std::vector<std::string>{"nobody", "RUDResManager::getResources() : ", "nobody"}),
              texts(lastError()->getArguments()));
    // The operation name already ends in a blank, hence the two blanks after the colon.
    EXPECT_TRUE(log.contains("WARN", "RUDResManager::getResources() :  Consumer Id='nobody' call getRudHandle() "
                                     "failed. It returned rudHandle = NULL."));
    EXPECT_TRUE(fake_.calls("rud_alloc").empty());

    // Every other request names the consumer it did not find.
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.getOneResource("nobody", "", "", "CPU_SLOT"));
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.modify("nobody", 2));
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.cancel("nobody"));
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.setAllocId("nobody", "a1"));
    // release takes no consumer id of its own; it finds the consumer by the id stored in the slot.
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.release(slot("h1", "a1", "nobody")));
    EXPECT_EQ((std::vector<std::string>{"nobody", "RUDResManager::release() : ", "nobody"}),
              texts(lastError()->getArguments()));
    EXPECT_TRUE(fake_.calls("rud_release").empty());
}

// The same call takes two ways, depending on whether the consumer holds an allocation id: a new
// allocation without one, a re-allocation with one.
TEST_F(AllocationRequestTest, GetOneResource) {
    registerConsumer("app1");
    // Without an allocation id: exactly getResources with 1, 1 and option 0.
    EXPECT_EQ(0, manager_.getOneResource("app1", "any", "g", "CPU_SLOT"));
    EXPECT_EQ(0, manager_.getResources("app1", 1, 1, "any", "g", "CPU_SLOT", 0));
    std::vector<FakeRudCall> allocs = fake_.calls("rud_alloc");
    ASSERT_EQ(2u, allocs.size());
    // Entry 0 was traced from getOneResource and entry 1 from getResources. Comparing them with
    // each other, not with literals, keeps the test valid if the way a request is sent changes for
    // both.
    for (const char* key : {"client", "consumer", "resourceGroup", "requirement", "minimum", "maximum", "option"})
        EXPECT_EQ(allocs[1].get(key), allocs[0].get(key)) << key;

    // With one and no housekeeping period: a re-allocation to 1 slot at once,
    // its result returned (1 when the daemon does not answer).
    const std::string allocId = state("app1")->getAllocationId().c_str();
    // The consumer now holds the id left by getResources, which turns the identical call into a
    // re-allocation.
    EXPECT_EQ(0, manager_.getOneResource("app1", "", "", "CPU_SLOT"));
    // 25 is RUD_DAEMON_DOWN. The 1 expected next is a plain result, not one of the 0x89 error
    // codes, so a caller testing for those would miss it.
    fake_.script("answer rud_realloc -1 25");
    EXPECT_EQ(1, manager_.getOneResource("app1", "", "", "CPU_SLOT"));
    std::vector<FakeRudCall> reallocs = fake_.calls("rud_realloc");
    ASSERT_EQ(2u, reallocs.size());
    EXPECT_EQ(allocId, reallocs[0].get("allocId"));
    EXPECT_EQ("1", reallocs[0].get("maximum"));
    // Still the two allocations from the first half: neither later call allocated anew.
    EXPECT_EQ(2u, fake_.calls("rud_alloc").size());
}

// With a period of 5 the manager records a wanted slot count on the consumer and leaves the
// library call to the housekeeping pass.
TEST_F(AllocationRequestTest, GetOneResourceWithAPeriodOnlyRecordsTheCount) {
    registerConsumer("app1", 5);
    // Gives the consumer an allocation without a rud_alloc call, so getOneResource takes the
    // re-allocation way.
    ASSERT_EQ(0, manager_.setAllocId("app1", "a1"));
    EXPECT_EQ(0, manager_.getOneResource("app1", "", "", "CPU_SLOT"));
    EXPECT_TRUE(fake_.calls("rud_realloc").empty());
    Ref<RUDConsumer> consumer = state("app1");
    EXPECT_TRUE(consumer->hasReallocReq());
    // Reading the 1 before modify is called shows that the 4 read later comes from modify.
    EXPECT_EQ(1, consumer->takeReallocReq());

    EXPECT_EQ(0, manager_.modify("app1", 4));
    EXPECT_TRUE(consumer->hasReallocReq());
    EXPECT_EQ(4, consumer->takeReallocReq());
    EXPECT_TRUE(fake_.calls("rud_realloc").empty());
}

TEST_F(AllocationRequestTest, CancelClearsTheStateBeforeFreeingTheAllocation) {
    // The period makes modify and release leave recorded requests behind, which gives cancel
    // something to clear.
    registerConsumer("app1", 5);
    Ref<RUDConsumer> consumer = state("app1");
    EXPECT_EQ(0, manager_.modify("app1", 3));
    EXPECT_EQ(0, manager_.release(slot("h1", "", "app1")));

    // Without an allocation an empty id is passed on.
    EXPECT_EQ(0, manager_.cancel("app1"));
    std::vector<FakeRudCall> frees = fake_.calls("rud_allocfree");
    ASSERT_EQ(1u, frees.size());
    EXPECT_EQ("", frees[0].get("allocId"));
    // Both maps are only outputs here; the false result below says that no release is recorded any
    // more.
    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap callbacks;
    EXPECT_FALSE(consumer->getReleaseReq(RUDConsumer::RELEASE, hosts, callbacks));
    EXPECT_FALSE(consumer->hasReallocReq());

    // A failed free leaves the state cleared all the same.
    ASSERT_EQ(0, manager_.setAllocId("app1", "a9"));
    EXPECT_EQ(0, manager_.modify("app1", 2));
    // The free fails although the consumer's state is already to be given up, so the id has to be
    // taken out before the clearing: the library call and the error arguments still carry a9 while
    // the consumer's own id is empty.
    fake_.script("answer rud_allocfree -1 23");
    EXPECT_EQ(resmngr::RES_ALLOCFREE_FAILED, manager_.cancel("app1"));
    EXPECT_EQ((std::vector<std::string>{"app1", "a9", "fake rud error 23"}), texts(lastError()->getArguments()));
    EXPECT_EQ("a9", fake_.calls("rud_allocfree").back().get("allocId"));
    EXPECT_EQ("", std::string(consumer->getAllocationId().c_str()));
    EXPECT_FALSE(consumer->hasReallocReq());
}

// With no period a replace reaches the library during the call, and the callback is told before
// replace returns.
TEST_F(AllocationRequestTest, ReplaceAtOnceTellsItsCallback) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getWarn());
    registerConsumer("app1");
    // blackList selects the mode sent, 2 with it and 0 without. told is the status the callback
    // must receive: 0 when the slot counts as given back, 1 when the release failed.
    struct Case {
        bool blackList;
        const char* answer;
        int32_t result;
        const char* mode;
        int32_t told;
    } cases[] = {
        {false, "answer rud_release 0 0", 0, "0", 0},
        {true, "answer rud_release 0 0", 0, "2", 0},
        // A host the layer took back or does not know is given back already, as for a release.
        {false, "answer rud_release -1 20", 0, "0", 0},
        {true, "answer rud_release -1 18", 0, "2", 0},
        {false, "answer rud_release -1 23", resmngr::RES_RELEASE_FAILED, "0", 1},
    };
    for (const Case& c : cases) {
        fake_.script(c.answer);
        Ref<RecordingReleaseCallback> callback = new RecordingReleaseCallback();
        EXPECT_EQ(c.result, manager_.replace(slot("h1", "a1", "app1"), c.blackList, callback.get()));
        // Comparing the whole list also proves that the callback was told exactly once.
        EXPECT_EQ(std::vector<int32_t>{c.told}, callback->statuses());
        EXPECT_EQ("a1 h1:1 mode " + std::string(c.mode), released(fake_.calls("rud_release").back()));
        if (c.result != 0) {
            // The request's failure stays the thread's last error after the callback.
            EXPECT_EQ((std::vector<std::string>{"a1", "fake rud error 23"}), texts(lastError()->getArguments()));
            EXPECT_TRUE(log.contains("WARN", "The slots of allocation a1 could not be released: fake rud error 23"));
        }
    }
    // Two black-listing cases announce a blocked host and one case fails to release: 2 + 1 = 3.
    // The answers 20 and 18 add no warning.
    EXPECT_EQ(3u, log.messagesAt("WARN").size());
    EXPECT_TRUE(log.contains("WARN", "Host h1 is blocked for allocation a1 of consumer app1."));

    // Without a callback a failure is only returned.
    fake_.script("answer rud_release -1 5");
    EXPECT_EQ(resmngr::RES_RELEASE_FAILED, manager_.replace(slot("h1", "a1", "app1"), false, nullptr));
}

// The two requests differ in black-listing alone and so land in separate records, which the pass
// can send with different modes.
TEST_F(AllocationRequestTest, ReplaceWithAPeriodIsRecordedWithItsCallback) {
    LogCollector log("servers.common.resmngr.RUDResManager", log4cxx::Level::getWarn());
    registerConsumer("app1", 5);
    Ref<RecordingReleaseCallback> blocked = new RecordingReleaseCallback();
    Ref<RecordingReleaseCallback> plain = new RecordingReleaseCallback();
    EXPECT_EQ(0, manager_.replace(slot("h1", "a1", "app1"), true, blocked.get()));
    EXPECT_EQ(0, manager_.replace(slot("h2", "a1", "app1"), false, plain.get()));
    EXPECT_TRUE(fake_.calls("rud_release").empty());
    // Recording is not an outcome: a callback stays silent until the release has been tried.
    EXPECT_TRUE(blocked->statuses().empty());
    EXPECT_TRUE(plain->statuses().empty());
    // Black-listing is announced also when the request waits for the pass.
    EXPECT_TRUE(log.contains("WARN", "Host h1 is blocked for allocation a1 of consumer app1."));

    Ref<RUDConsumer> consumer = state("app1");
    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap callbacks;
    // Reads the record directly, where otherwise the housekeeping pass would fetch it.
    ASSERT_TRUE(consumer->getReleaseReq(RUDConsumer::REPLACE_AND_BLOCK, hosts, callbacks));
    EXPECT_EQ((RUDConsumer::HostMap{{"h1", 1}}), hosts);
    // operator[] would create an empty list for a missing host; at(0) then throws, so a lost
    // callback fails the test instead of reading past the end.
    EXPECT_EQ(blocked.get(), callbacks["h1"].at(0).get());
    // hosts still holds h1 from the query before. The result must be h2 alone, so getReleaseReq
    // replaces the contents and does not add to them.
    ASSERT_TRUE(consumer->getReleaseReq(RUDConsumer::REPLACE_WITHOUT_BLOCK, hosts, callbacks));
    EXPECT_EQ((RUDConsumer::HostMap{{"h2", 1}}), hosts);

    // Nothing recorded for a consumer never registered: the callback hears of it.
    Ref<RecordingReleaseCallback> orphan = new RecordingReleaseCallback();
    EXPECT_EQ(resmngr::RES_CONSUMER_UNKNOWN, manager_.replace(slot("h1", "a1", "nobody"), false, orphan.get()));
    EXPECT_EQ(std::vector<int32_t>{1}, orphan->statuses());
}

// Uses the release mode 1, where a replace sends 0 or 2. The numbers 20 and 18 are the two that
// hostLeftTheAllocation accepts; 23 stands for other failures and is returned as an error.
TEST_F(AllocationRequestTest, ReleaseAtOnceTakesALostHostAsGivenBack) {
    registerConsumer("app1");
    struct Case {
        const char* answer;
        int32_t result;
    } cases[] = {
        {"answer rud_release 0 0", 0},
        {"answer rud_release -1 20", 0},
        {"answer rud_release -1 18", 0},
        {"answer rud_release -1 23", resmngr::RES_RELEASE_FAILED},
    };
    for (const Case& c : cases) {
        fake_.script(c.answer);
        EXPECT_EQ(c.result, manager_.release(slot("h1", "a1", "app1"))) << c.answer;
        EXPECT_EQ("a1 h1:1 mode 1", released(fake_.calls("rud_release").back()));
    }
    // The failing case comes last in the table, so its error is the one still pending here. A new
    // case added after it would have to move this check.
    EXPECT_EQ((std::vector<std::string>{"a1", "fake rud error 23"}), texts(lastError()->getArguments()));
    // Four cases and four calls: an answer that the host is gone is not tried again.
    EXPECT_EQ(4u, fake_.calls("rud_release").size());
}

TEST_F(AllocationRequestTest, ReleaseWithAPeriodWaitsForThePass) {
    registerConsumer("app1", 5);
    ASSERT_EQ(0, manager_.setAllocId("app1", "a1"));
    EXPECT_EQ(0, manager_.release(slot("h1", "a1", "app1")));
    EXPECT_TRUE(fake_.calls("rud_release").empty());

    // The test runs the pass itself, so nothing here depends on time going by.
    manager_.houseKeeping();
    std::vector<FakeRudCall> releases = fake_.calls("rud_release");
    ASSERT_EQ(1u, releases.size());
    EXPECT_EQ("a1 h1:1 mode 1", released(releases[0]));
    // The slot went for good: no re-allocation asks for it again.
    EXPECT_TRUE(fake_.calls("rud_realloc").empty());
    // The second pass finds nothing to send: a release that succeeded has left the record, and the
    // count stays at 1.
    manager_.houseKeeping();
    EXPECT_EQ(1u, fake_.calls("rud_release").size());
}

// A consumer unregistered while a housekeeping pass runs on another thread:
// the pass never uses the consumer's handle once it is closed (the handle is
// freed by its close; the pass used to find the consumer still listed).
TEST_F(AllocationRequestTest, AnUnregistrationDuringAHousekeepingPassClosesTheHandleAfterThePassUsedIt) {
    // Every release fails as with the agent down, so that each pass tries them again.
    fake_.script("default rud_release -1 25");
    // Whether the two threads really overlap is up to the scheduler, so the race is tried 60
    // times. Own consumer and allocation ids per round keep the rounds apart in the trace.
    for (int round = 0; round < 60; ++round) {
        const std::string id = "app" + std::to_string(round);
        const std::string allocId = "a" + std::to_string(round);
        registerConsumer(id.c_str(), 5);
        ASSERT_EQ(0, manager_.setAllocId(id.c_str(), allocId.c_str()));
        // Four hosts, h0 to h3, are left waiting so that the passes have releases to send with the
        // consumer's handle.
        for (int slotNumber = 0; slotNumber < 4; ++slotNumber)
            ASSERT_EQ(0, manager_.release(slot(("h" + std::to_string(slotNumber)).c_str(), allocId.c_str(), id.c_str())));
        // Both variables are shared by the two threads without a lock and must stay atomic.
        std::atomic<int> passes{0};
        std::atomic<bool> unregistered{false};
        std::thread pass([&] {
            // Goes on until the consumer is unregistered and at least two passes are complete. If
            // the unregistration ends after the first pass, one more pass still runs and would
            // show a handle used after its close.
            while (!unregistered || passes < 2) {
                manager_.houseKeeping();
                ++passes;
            }
        });
        while (passes == 0) std::this_thread::yield();
        // The wait above ends once a first pass is complete, so the handle has been in use before
        // the consumer is unregistered.
        EXPECT_EQ(0, manager_.unregisterConsumer(id.c_str()));
        // Set after unregisterConsumer has returned, so passes keep starting for as long as it
        // works.
        unregistered = true;
        // The thread refers to this round's local variables and must end before they do;
        // destroying a thread not yet joined would also terminate the program.
        pass.join();
    }
    // Every release names a handle that was open then: none comes after its close.
    std::set<std::string> closed;
    // Walks the trace in the order of the calls, collecting closed handles on the way, so a
    // release is compared with the closes before it and not with later ones.
    for (const FakeRudCall& call : fake_.calls()) {
        if (call.function == "rud_close") closed.insert(call.get("handle"));
        if (call.function == "rud_release") { EXPECT_EQ(0u, closed.count(call.get("handle"))) << released(call); }
    }
    // 60 rounds must give 60 different closed handles. This also guards the check above, which
    // relies on a handle's name not being used again after its close.
    EXPECT_EQ(60u, closed.size());
}

TEST_F(AllocationRequestTest, ModifyInHouseKeepingWithoutAHandle) {
    // The function is static and takes the handle itself, so no consumer is needed; a null handle
    // is refused with an error whose one argument is the operation.
    EXPECT_EQ(resmngr::RES_NO_RUD_HANDLE, RUDResManager::modifyInHouseKeeping(nullptr, "a1", 2));
    EXPECT_EQ((std::vector<std::string>{"RUDResManager::modifyInHouseKeeping() : "}),
              texts(lastError()->getArguments()));
    // Failures other than a daemon that does not answer are given up: 0.
    registerConsumer("app1");
    fake_.script("answer rud_realloc -1 23");
    // The library call fails with 23 and the result is still 0, so a caller cannot take 0 as proof
    // that the count was changed.
    EXPECT_EQ(0, RUDResManager::modifyInHouseKeeping(manager_.getRudHandle("app1"), "a1", 2));
}

// Registering under a client name the layer still knows brings back that client's slots, which
// getAllocactedList hands out a single time.
TEST_F(AllocationRequestTest, TheSlotsOfAnEarlierRunAreHandedOverOnce) {
    // The replies must be scripted before the registration. Host h1 is given with 2 and so yields
    // two slots, but there is one container, c1: the first slot gets it and the second has none.
    fake_.script("reply ORK_app1 allocation a5 app1");
    fake_.script("reply ORK_app1 host h1 2 type=LINUX");
    fake_.script("reply ORK_app1 container c1 2 h1");
    registerConsumer("app1");

    std::vector<Ref<IXrmRes>> resources;
    bool terminate = false;
    EXPECT_EQ(0, manager_.getAllocactedList("app1", resources, terminate, true));
    ASSERT_EQ(2u, resources.size());
    EXPECT_TRUE(terminate);
    EXPECT_EQ("c1", std::string(resources[0]->getContainerId().c_str()));
    EXPECT_EQ("a5", std::string(resources[0]->getAllocationId().c_str()));
    // Terminate-now signals every slot's container with 7, in list order.
    std::vector<FakeRudCall> signals = fake_.calls("rud_signalcontainer");
    // Signals go out per slot, not per container: two slots give two calls, the second with an
    // empty container id.
    ASSERT_EQ(2u, signals.size());
    EXPECT_EQ("c1", signals[0].get("containerId"));
    EXPECT_EQ("7", signals[0].get("signal"));
    EXPECT_EQ("", signals[1].get("containerId"));

    std::vector<Ref<IXrmRes>> again;
    // The consumer is still known here, so the empty list means that its slots have already been
    // handed over.
    EXPECT_EQ(0, manager_.getAllocactedList("app1", again, terminate, false));
    EXPECT_TRUE(again.empty());
    EXPECT_TRUE(terminate);

    // An unknown consumer has nothing and nothing to terminate.
    terminate = true;
    // terminate was set to true just before, so the false expected next must have been written by
    // this call.
    EXPECT_EQ(0, manager_.getAllocactedList("nobody", again, terminate, true));
    EXPECT_FALSE(terminate);
    // An unknown consumer is no error here, unlike for the allocation requests: the result is 0
    // and no last error is left.
    EXPECT_EQ(nullptr, vor::takeLastError());
    // Still the two signals of the first call; the two later calls sent none.
    EXPECT_EQ(2u, fake_.calls("rud_signalcontainer").size());
}

}  // namespace
