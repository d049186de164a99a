/*
 * Checks how the process-wide ARMManager makes, finds and lets go of an application's manager, and
 * when it asks for the process to end. getARM makes or finds a manager, shutdownApplication lets
 * an idle one expire, and losing the last application, or failing to start it, puts the whole
 * singleton into a shutting-down state that shutdownRollBack lifts. As that state outlives a test,
 * the fixture resets it each time. Further tests cover a single manager's shutdown and dump, and
 * the read-write lock StateLock, which must let waiting writers in without blocking a reader that
 * re-enters.
 */
#include "servers/ork/tests/ARMDoubles.h"
#include "servers/ork/tests/ARMFixture.h"
#include "servers/ork/arm/ARMManager.h"
#include "profile/ApplicationProfile.h"
#include "servers/ork/boundary/BoundaryManager.h"
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "servers/ork/arm/StateLock.h"

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

using testing_util::LogCollector;

const int32_t NAME_EMPTY = static_cast<int32_t>(0x89007d01);
const int32_t NOT_FOUND = static_cast<int32_t>(0x89007d02);
const int32_t SHUTTING_DOWN = static_cast<int32_t>(0x89007d2c);
const int32_t ARM_MANAGER_TEST_NOT_AVAILABLE = static_cast<int32_t>(0x89007d28);

class ARMManagerTest : public ARMFixture {
protected:
    void SetUp() override {
        ARMFixture::SetUp();
        manager->setServingRules(false, "");
        // Counts the requests instead of ending the process. The function holds this fixture's
        // address, so TearDown has to take it out again before the fixture is gone.
        manager->setShutdownRequest([this](bool failed) {
            ++shutdowns;
            failedShutdowns += failed;
            return 0;
        });
    }
    // The order matters: cleanup drops the managers, the roll-back then lifts the shutting-down
    // state, and the request function goes last, so that a shutdown asked for during the cleanup
    // still meets a live one.
    void TearDown() override {
        manager->cleanup();
        manager->shutdownRollBack();
        manager->setShutdownRequest(nullptr);
        manager->setServingRules(false, "");
        vor::setLastError(nullptr);
        ARMFixture::TearDown();
    }
    // The code of the last error, taken from the thread.
    int32_t lastCode() {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        return error ? error->getCode() : 0;
    }

    // The same object serves all tests of the process; whatever a test leaves in it would be seen
    // by the next.
    ARMManager* manager = ARMManager::instance();
    // Atomic, so the counts hold on whichever thread the manager asks for the shutdown.
    std::atomic<int> shutdowns{0};
    std::atomic<int> failedShutdowns{0};
};

TEST_F(ARMManagerTest, OneManagerPerApplicationAndClearRefusalsForOthers) {
    loadApp();
    Ref<IARM> first;
    Ref<IARM> second;
    ASSERT_EQ(0, manager->getARM(appProfile(), first, ARMManager::DIRECTOR_LINK));
    // A second profile object with other settings but the same application name. The manager goes
    // by the name, so it gives back the first one and doesn't register a consumer again.
    Ref<ApplicationProfile> other(new ApplicationProfile());
    ASSERT_EQ(0, loadInto(*other, appText("numOfPreloadedServices=\"2\"")).result);
    ASSERT_EQ(0, manager->getARM(Ref<IApplicationProfile>(other.get()), second, ARMManager::DIRECTOR_LINK));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(1u, xrm.callsOf("registerConsumer").size());
    Ref<IARM> found;
    EXPECT_EQ(NAME_EMPTY, manager->getARM("", found));
    EXPECT_EQ(NOT_FOUND, manager->getARM("zzz", found));
    EXPECT_EQ(0, manager->getARM("app1", found));
    EXPECT_EQ(first.get(), found.get());
}

TEST_F(ARMManagerTest, WhoMayHaveAManagerMadeDependsOnTheDirectorAndTheServedApplication) {
    struct Case {
        const char* name;
        bool standalone;
        const char* served;
        ARMManager::Requester requester;
        int32_t result;
    };
    // Under a director only the director's link may have a manager made, even if the client's
    // application is the served one. Standalone, a client may do so for the served application,
    // while the director's link isn't bound to it: app1 is made although app2 is served.
    const Case cases[] = {
        {"director link under a director", false, "", ARMManager::DIRECTOR_LINK, 0},
        {"client under a director", false, "app1", ARMManager::CLIENT, NOT_FOUND},
        {"client of the served application, standalone", true, "app1", ARMManager::CLIENT, 0},
        {"client of another application, standalone", true, "app2", ARMManager::CLIENT, NOT_FOUND},
        {"director link, standalone", true, "app2", ARMManager::DIRECTOR_LINK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile = new ApplicationProfile();
        loadApp();
        manager->setServingRules(c.standalone, c.served);
        Ref<IARM> arm;
        EXPECT_EQ(c.result, manager->getARM(appProfile(), arm, c.requester));
        if (c.result < 0) {
            // Takes the error over from the thread, so it has to be freed here. Its one argument
            // names the refused application.
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            ASSERT_TRUE(error != nullptr);
            EXPECT_EQ(vor::ArgList{"app1"}, error->getArguments());
            // A refusal must come before any contact with the resource manager, so nothing has to
            // be undone.
            EXPECT_TRUE(xrm.leasingCalls().empty());
        }
        // A refused client finds the manager once the director link made it.
        if (c.result < 0) {
            ASSERT_EQ(0, manager->getARM(appProfile(), arm, ARMManager::DIRECTOR_LINK));
            Ref<IARM> found;
            EXPECT_EQ(0, manager->getARM(appProfile(), found, c.requester));
            EXPECT_EQ(arm.get(), found.get());
        }
        // Being refused is not a failed start, so it must not ask for the process to end.
        EXPECT_EQ(0, shutdowns.load());
        // The next case uses app1 again and would otherwise find this manager by its name, without
        // the rules being applied.
        manager->cleanup();
        xrm.clear();
    }
}

TEST_F(ARMManagerTest, TheOnlyApplicationFailingToStartShutsTheProcessDown) {
    // Names a policy that can't be set up, so the manager is made but its start fails.
    loadApp("policy=\"R_Nowhere\"");
    Ref<IARM> arm;
    EXPECT_EQ(static_cast<int32_t>(0x89007d1c), manager->getARM(appProfile(), arm, ARMManager::DIRECTOR_LINK));
    EXPECT_EQ(1, shutdowns.load());
    EXPECT_EQ(1, failedShutdowns.load()) << "the process ends as a failure";
    // After the failed start both ways of asking are turned away as shutting down, and not as not
    // found; they don't repeat the request, so the count stays at 1.
    EXPECT_EQ(SHUTTING_DOWN, manager->getARM("app1", arm));
    EXPECT_EQ(SHUTTING_DOWN, manager->getARM(appProfile(), arm, ARMManager::DIRECTOR_LINK));
    EXPECT_EQ(1, shutdowns.load());
}

TEST_F(ARMManagerTest, DisablingWithNothingServedAsksForTheShutdown) {
    bool shutdownWanted = false;
    EXPECT_EQ(0, manager->disableArm("app1", shutdownWanted));
    // The wish is handed to the caller through the flag. From then on the manager refuses
    // requests, though no failed shutdown is counted.
    EXPECT_TRUE(shutdownWanted);
    Ref<IARM> arm;
    EXPECT_EQ(SHUTTING_DOWN, manager->getARM("app1", arm));
    EXPECT_EQ(0, failedShutdowns.load());
}

TEST_F(ARMManagerTest, AnIdleApplicationExpiresAndOneStillHeldStays) {
    loadApp();
    {
        // One reference beyond the manager's own collaborators keeps it.
        Ref<IARM> arm;
        ASSERT_EQ(0, manager->getARM(appProfile(), arm, ARMManager::DIRECTOR_LINK));
        // Answers 0 although nothing expires: being still held is not an error. That the manager
        // stays shows in the lookup and in the missing unregisterConsumer call.
        EXPECT_EQ(0, manager->shutdownApplication("app1"));
        Ref<IARM> found;
        EXPECT_EQ(0, manager->getARM("app1", found));
        EXPECT_TRUE(xrm.callsOf("unregisterConsumer").empty());
    }
    // Must be listening before the manager expires, as the policy's line is written while it is
    // taken down.
    LogCollector policyLog("ork.policy.R_Proportion", log4cxx::Level::getDebug());
    uint64_t registration = 0;
    {
        Ref<IARM> arm;
        ASSERT_EQ(0, manager->getARM("app1", arm));
        // Read while the manager is alive; the number is all that is kept once the block ends and
        // its reference goes, so nothing prevents the expiry below.
        registration = ARMTestAccess::boundaryRegistration(dynamic_cast<ARM&>(*arm));
    }
    EXPECT_NE(0u, registration);
    EXPECT_EQ(0, manager->shutdownApplication("app1"));
    EXPECT_EQ(std::vector<std::string>{"unregisterConsumer(/c1)"}, xrm.callsOf("unregisterConsumer"));
    EXPECT_TRUE(policyLog.waitFor("DEBUG", "R_Proportion::destory Entered"));
    // The resource manager gave its boundary registration back.
    EXPECT_EQ(code(0xB4005035), boundaryManager::BoundaryManager::instance()->unregister(registration));
    Ref<IARM> found;
    EXPECT_EQ(SHUTTING_DOWN, manager->getARM("app1", found));
    EXPECT_EQ(1, shutdowns.load());
    // With its only application gone the process counts as shutting down. After the roll-back the
    // same lookup says not found, so the manager really is gone and not just hidden.
    manager->shutdownRollBack();
    EXPECT_EQ(NOT_FOUND, manager->getARM("app1", found));
}

TEST_F(ARMManagerTest, AnInstanceManagerFailingWhileReclaimedStillLetsTheApplicationExpire) {
    loadApp();
    // A plain pointer, which doesn't count as a reference. It is used only inside the block, where
    // made keeps the object alive.
    ARM* arm = nullptr;
    int32_t refsBefore = 0;
    {
        Ref<IARM> made;
        ASSERT_EQ(0, manager->getARM(appProfile(), made, ARMManager::DIRECTOR_LINK));
        arm = dynamic_cast<ARM*>(made.get());
        // Baseline before the instance manager joins. A failure and a timer both end its life
        // below, and the count must come back to this value, not one below it.
        refsBefore = ARMTestAccess::internalRefs(*arm);
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1"));
        tep->busy = false;
        // Puts the instance manager straight into the starting list, without a slot or a start
        // request, so that onReady finds it there.
        ARMTestAccess::addStarting(*arm, Ref<IVorTep>(tep.get()));
        VorActionsInfo ready = armtest::decisionOf(SI_KEEP_ALIVE);
        arm->onReady(0, Ref<IVorTep>(tep.get()), "S", &ready);
        LogCollector log("ork.orkcore.ARM", log4cxx::Level::getDebug());
        ASSERT_EQ(0, arm->onReclaimResource({"h1"}, 10, false, 0));
        // It fails while the reclaim is under way; the reclaim's timer then ends it.
        arm->OnTepCommLost(static_cast<int32_t>(0x890084d9), Ref<ISSN>(), Ref<IVorTep>(tep.get()), "S");
        // The failure alone doesn't finish the reclaim. Comparing the references before the timer
        // has run would look at a state in between.
        ASSERT_TRUE(log.waitFor("DEBUG", "ARM::tepReclaimTimerExpired Finished", nullptr, 60000));
        EXPECT_EQ(refsBefore, ARMTestAccess::internalRefs(*arm));
    }
    // Once the timer has let go of the manager nothing holds it but its collaborators.
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            EXPECT_EQ(0, manager->shutdownApplication("app1"));
            return !xrm.callsOf("unregisterConsumer").empty();
        },
        20000));
    manager->shutdownRollBack();
}

TEST_F(ARMManagerTest, ASecondShutdownOfTheSameManagerIsRefused) {
    loadApp();
    Ref<ARM> arm = started();
    EXPECT_EQ(0, arm->applicationShutdown());
    EXPECT_EQ(ARM_MANAGER_TEST_NOT_AVAILABLE, arm->applicationShutdown());
    EXPECT_EQ(ARM_MANAGER_TEST_NOT_AVAILABLE, arm->applicationDisabled());
    // The refused calls must stop before the resource manager is reached, so the consumer is
    // unregistered once and not three times.
    EXPECT_EQ(1u, xrm.callsOf("unregisterConsumer").size());
}

TEST_F(ARMManagerTest, TheDumpWritesItsFiguresAtTheLevelAsked) {
    loadApp();
    Ref<ARM> arm = started();
    {
        LogCollector log("ork.orkcore.ARM", log4cxx::Level::getAll());
        // Asks for the figures at level 3, which come out as INFO; level 9 below sends them to ALL
        // and leaves INFO empty.
        arm->dump(3);
        const std::vector<std::string> info = log.messagesAt("INFO");
        EXPECT_NE(info.end(),
                  std::find(info.begin(), info.end(),
                            "ARM::dump stats: App name: <app1> numOpen: <0> numClosed: <0> numTerminatedBySystem: "
                            "<0> numTerminatedByUser: <0> numTotal: <0> totalSsnInList: <0> numUnprovisioned: <0> "
                            "numProvisioned: <0> numTotalRes: <0>"));
        // Apart from debug lines everything written must be at the asked level, so a figure logged
        // at another level would break the sum.
        EXPECT_EQ(info.size(), log.lines().size() - log.messagesAt("DEBUG").size());
    }
    {
        LogCollector log("ork.orkcore.ARM", log4cxx::Level::getAll());
        arm->dump(9);
        EXPECT_FALSE(log.messagesAt("ALL").empty());
        EXPECT_TRUE(log.messagesAt("INFO").empty());
        EXPECT_TRUE(log.messagesAt("TRACE").empty());
    }
    EXPECT_FALSE(arm->getPagingManager("PagingCommonData") == Ref<IPERequestAcceptor>());
    // An unknown name gives an empty reference and no error.
    EXPECT_TRUE(arm->getPagingManager("zzz") == Ref<IPERequestAcceptor>());
    EXPECT_EQ(0, arm->applicationShutdown());
}

// Readers that keep coming while a writer waits, one of them a read holder
// that re-enters (as a policy calling back into its manager): the writer gets
// the lock once the holders leave, and nobody deadlocks.
TEST(StateLockTest, AWaitingWriterIsAdmittedAndAReadHolderMayReEnter) {
    StateLock lock;
    std::promise<void> holding;
    std::atomic<bool> writerDone{false};
    std::atomic<bool> stop{false};

    std::thread holder([&] {
        StateReadHold hold(lock);
        // Signalled once the lock is held, so the writer started afterwards is sure to find a
        // reader inside.
        holding.set_value();
        while (lock.waitingWriters() == 0) std::this_thread::yield();
        // Taken while a writer waits. If the lock turned every reader away then, this thread would
        // wait for the writer and the writer for this thread's first hold.
        StateReadHold again(lock);
        EXPECT_FALSE(writerDone.load());
    });
    holding.get_future().wait();
    std::vector<std::thread> readers;
    // These readers come and go without a pause. A lock that let them in ahead of a waiting writer
    // could keep it out for good.
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) StateReadHold hold(lock);
        });
    std::future<void> written = std::async(std::launch::async, [&] {
        StateWriteHold hold(lock);
        writerDone = true;
    });
    // Bounded, so a writer that is kept out is reported as a failure after 60 s.
    EXPECT_EQ(std::future_status::ready, written.wait_for(std::chrono::seconds(60)));
    // The readers loop until they see this, so it has to be set before they are joined.
    stop = true;
    holder.join();
    for (std::thread& reader : readers) reader.join();
    EXPECT_TRUE(writerDone.load());
}

// Each lock knows the calling thread's own depth in it, whichever lock the
// thread took last: holding one does not let the thread past the writer of
// another, and it re-enters each while that one's writer waits.
TEST(StateLockTest, AThreadsHoldOnOneLockIsNotAHoldOnAnother) {
    StateLock first;
    StateLock second;
    std::promise<void> holdingFirst;
    std::atomic<bool> readingSecond{false};
    // Held through a pointer so that it can be let go in the middle of the test, while the reader
    // is waiting for it.
    std::unique_ptr<StateWriteHold> writing(new StateWriteHold(second));
    std::future<void> reader = std::async(std::launch::async, [&] {
        StateReadHold holdFirst(first);
        holdingFirst.set_value();
        // Blocks here as long as the main thread writes. The hold on the first lock must not be
        // taken for one on the second.
        StateReadHold holdSecond(second);
        readingSecond = true;
        while (first.waitingWriters() == 0 || second.waitingWriters() == 0) std::this_thread::yield();
        StateReadHold againFirst(first);
        StateReadHold againSecond(second);
    });
    holdingFirst.get_future().wait();
    // Gives the reader time to reach the second lock. Without the pause the check below could pass
    // just because the reader had not got there yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(readingSecond.load()) << "read while another thread wrote";
    writing.reset();
    // The writers come once the reader holds both.
    ASSERT_TRUE(testing_util::eventually([&] { return readingSecond.load(); }, 60000));
    // Both writers must be waiting before the reader goes on, as it spins until each lock reports
    // one. It then re-enters both locks, and the writers get in once all its holds are gone.
    std::future<void> firstWritten = std::async(std::launch::async, [&] { StateWriteHold hold(first); });
    std::future<void> secondWritten = std::async(std::launch::async, [&] { StateWriteHold hold(second); });
    EXPECT_EQ(std::future_status::ready, reader.wait_for(std::chrono::seconds(60)));
    EXPECT_EQ(std::future_status::ready, firstWritten.wait_for(std::chrono::seconds(60)));
    EXPECT_EQ(std::future_status::ready, secondWritten.wait_for(std::chrono::seconds(60)));
}

}  // namespace
