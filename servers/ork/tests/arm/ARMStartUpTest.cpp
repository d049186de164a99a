#include "servers/ork/tests/ARMFixture.h"
#include "servers/ork/boundary/BoundaryManager.h"
#include "servers/ork/persistence/JournalingManager.h"
#include "testing/LogCollector.h"
#include "servers/ork/sessions/OrkSession.h"
#include "servers/ork/tests/SessionDoubles.h"

#include <algorithm>
#include <thread>

namespace {

using testing_util::LogCollector;

const std::vector<std::string> RECOVERY_LINES = {
    "ARM::init Starting Recovery for application: <app1>",
    "ARM::init Starting Journaling Manager Recovery",
    "ARM::init Finished Journaling Manager Recovery",
    "ARM::init Starting Paging Manager Recovery: Tasks",
    "ARM::init Finished Paging Manager Recovery: Tasks",
    "ARM::init Starting Paging Manager Recovery: Context",
    "ARM::init Finished Paging Manager Recovery: Context",
    "ARM::init Finished Recovery for application: <app1>",
    "ARM::init",
};

class ARMStartUpTest : public ARMFixture {
protected:
    // Two recoverable sessions journaled as a previous run left them.
    void journalTwoSessions() {
        Ref<sessiontest::FakeARM> previous(new sessiontest::FakeARM(appProfile()));
        Ref<JournalingManager> journal(new JournalingManager(
            {"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"}, appProfile()));
        for (uint32_t id : {4u, 9u}) {
            SessionRequest request;
            request.name = "s";
            request.type = "Durable";
            Ref<SSN> session(new SSN(id, Ref<IARM>(previous.get()), Ref<IVorCore2FrontEndSession>(), 0, request));
            ASSERT_EQ(0, session->onJournal(journal.get(), journal.get()));
        }
        journal->cleanup(false);
    }
};

TEST_F(ARMStartUpTest, APreStartedApplicationWithAnEmptyJournalAsksForItsPreloadedSlots) {
    loadApp("preStartApplication=\"true\" numOfPreloadedServices=\"3\"");
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getInfo());
    Ref<ARM> arm = started();
    EXPECT_EQ(RECOVERY_LINES, log.messagesAt("INFO"));
    std::vector<Ref<ISSN>> sessions;
    ASSERT_EQ(0, arm->getAllSession(sessions));
    EXPECT_TRUE(sessions.empty());
    EXPECT_EQ((std::vector<std::string>{"registerConsumer(/c1, \"\", 7, 9, 1)", "getAllocactedList(/c1)",
                                        "getResources(/c1, 1, 3, select(mem), grp1, CPU_SLOT, 0)"}),
              xrm.leasingCalls());
    EXPECT_EQ(0, arm->applicationShutdown());
}

TEST_F(ARMStartUpTest, AnApplicationStartedOnDemandRestoresItsSessionsAndAsksForOneSlot) {
    loadApp("numOfPreloadedServices=\"3\"");
    journalTwoSessions();
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getInfo());
    Ref<ARM> arm = started();
    EXPECT_EQ(RECOVERY_LINES, log.messagesAt("INFO"));
    std::vector<Ref<ISSN>> sessions;
    ASSERT_EQ(0, arm->getAllSession(sessions));
    ASSERT_EQ(2u, sessions.size());
    EXPECT_EQ(4u, sessions[0]->getId());
    EXPECT_EQ(9u, sessions[1]->getId());
    sessions.clear();
    EXPECT_EQ((std::vector<std::string>{"registerConsumer(/c1, \"\", 7, 9, 1)", "getAllocactedList(/c1)",
                                        "getResources(/c1, 1, 1, select(mem), grp1, CPU_SLOT, 0)"}),
              xrm.leasingCalls());
    EXPECT_EQ(0, arm->applicationShutdown());
}

TEST_F(ARMStartUpTest, AnUnknownPolicyFailsBeforeTheBoundaryManagerOrTheOrchestrationClientHearOfIt) {
    loadApp("policy=\"R_Nowhere\"");
    // Two probes registered around the start take neighbouring handles when
    // the resource manager took none in between.
    Ref<boundaryManager::defBoundaryEventHandler> probe(new boundaryManager::defBoundaryEventHandler());
    uint64_t before = 0, after = 0;
    ASSERT_EQ(0, boundaryManager::BoundaryManager::instance()->registerEventHandler(probe.get(), {"Probe"}, before));
    Ref<ARM> arm(new ARM(appProfile(), LISTEN_URL));
    int32_t code = 0;
    try {
        arm->init();
    } catch (VorException* e) {
        code = e->getCode();
        delete e->getErrorInfo();
        delete e;
    }
    EXPECT_EQ(static_cast<int32_t>(0x89007d1c), code);
    ASSERT_EQ(0, boundaryManager::BoundaryManager::instance()->registerEventHandler(probe.get(), {"Probe"}, after));
    EXPECT_EQ(before + 1, after);
    EXPECT_TRUE(xrm.calls().empty());
}

// The slots are entered in their order on the timer thread; their starts
// then run side by side on the start queue's threads.
TEST_F(ARMStartUpTest, SlotsHeldBeforeTheStartAreTakenOnTheTimerThreadInTheirOrder) {
    loadApp();
    xrm.hasAllocation = true;
    xrm.held = {orktest::slotOn("h1"), orktest::slotOn("h2")};
    LogCollector log("ork.orkcore.ARM", log4cxx::Level::getDebug());
    Ref<ARM> arm = started();
    ASSERT_TRUE(xrm.waitFor("provisionAs", 2));
    std::vector<std::string> taken;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.find("ARM::onResource onResourceTrace hostName: <") == 0) taken.push_back(line.substr(43, 2));
    EXPECT_EQ((std::vector<std::string>{"h1", "h2"}), taken);
    std::vector<std::string> hosts;
    for (const auto& start : xrm.started()) {
        hosts.push_back(start.host);
        EXPECT_NE(std::this_thread::get_id(), start.thread);
    }
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ((std::vector<std::string>{"h1", "h2"}), hosts);
    EXPECT_TRUE(xrm.callsOf("getResources").empty());
    EXPECT_EQ(0, arm->applicationShutdown());
}

}  // namespace
