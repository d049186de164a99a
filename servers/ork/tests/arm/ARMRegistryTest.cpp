// The resource manager's session table and the life of its sessions: made
// for a client, found, closed, ended when the client is gone for good,
// forgotten after aborting themselves, and restored at start-up.
#include "servers/ork/tests/ARMSessionFixture.h"
#include "interfaces/director/AppOutput.h"
#include "testing/EventFile.h"
#include "testing/LogCollector.h"
#include "base/VorUtil.h"

#include <chrono>
#include <future>

namespace {


class ARMRegistryTest : public ARMSessionFixture {
protected:
    AppOutput appInfo() {
        AppOutput info;
        EXPECT_EQ(0, manager->getAppInfo(info));
        return info;
    }
    // A session of the manager as the journal gives it back, in the state.
    Ref<SSN> restored(uint32_t id, int32_t state) {
        SessionRequest request;
        request.name = "r";
        request.type = "Durable";
        Ref<SSN> session(new SSN(id, Ref<IARM>(manager.get()), frontEnd.get(), 0, request));
        SSNTestAccess::setState(*session, state);
        return session;
    }
};

TEST_F(ARMRegistryTest, ASessionIsCountedFromOpenToClosedAndARefusedTypeCostsNothing) {
    Ref<ISSN> first = open("Plain");
    EXPECT_EQ(1u, first->getId());
    EXPECT_EQ(1u, appInfo().counters[AppOutput::OPEN_SESSIONS]);

    ASSERT_EQ(0, manager->closeSession(1));
    AppOutput info = appInfo();
    EXPECT_EQ(0u, info.counters[AppOutput::OPEN_SESSIONS]);
    EXPECT_EQ(1u, info.counters[AppOutput::CLOSED_SESSIONS]);
    EXPECT_EQ(code(0x89007d09), manager->closeSession(1));
    EXPECT_EQ(std::vector<std::string>{"1"}, lastError().arguments);

    SessionRequest* refused = request("Missing");
    Ref<ISSN> none;
    EXPECT_EQ(code(0x89007d0c), manager->createSession(refused, frontEnd.get(), none));
    EXPECT_EQ((std::vector<std::string>{"Missing", "app1"}), lastError().arguments);
    EXPECT_STREQ("Missing", refused->type.c_str()) << "a refused request stays the caller's";
    deleteSessionRequest(refused);
    EXPECT_EQ(1u, manager->getNumTotal());
    EXPECT_EQ(0u, manager->getNumOpen());

    // No id was drawn for the refused session; an empty type passes the check.
    EXPECT_EQ(2u, open("")->getId());
}

TEST_F(ARMRegistryTest, AClientGoneForGoodEndsTheSessionsWhoseTypeAsksForItAndRaisesTheLossOfLiveOnes) {
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    Ref<ISSN> plain = open("Plain");
    Ref<ISSN> staying = open("Stay");
    Ref<ISSN> selfAborted = open("Plain");
    // Aborted on its own; its ready-to-abort notice has not come yet.
    selfAborted->kill("own failure", true, nullptr);

    manager->connectionBroken(1);
    EXPECT_EQ(SessionAborted, plain->getState());
    ASSERT_FALSE(frontEnd->terminated.empty());
    EXPECT_EQ("connection broken", frontEnd->terminated.back().reason);
    EXPECT_EQ(1u, appInfo().counters[AppOutput::ABORTED_SESSIONS]);

    manager->connectionBroken(2);
    EXPECT_EQ(SessionOpen, staying->getState());
    manager->connectionBroken(3);
    delete vor::takeLastError();

    EXPECT_EQ((std::vector<uint32_t>{2, 3}), ids());
    const std::vector<std::string> lost = events.messagesOf(75015);
    ASSERT_EQ(2u, lost.size());
    const std::string where = " (session manager process " + std::string(vor::getPidString().c_str()) +
                              " on host " + vor::getHostName().c_str() + ").";
    EXPECT_NE(std::string::npos, lost[0].find("Session 1 of application app1 lost its client" + where)) << lost[0];
    EXPECT_NE(std::string::npos, lost[1].find("Session 2 of application app1 lost its client" + where)) << lost[1];
}

TEST_F(ARMRegistryTest, ClosingKeepsTheCountersInStepWithTheSessionsState) {
    open();
    open();
    Ref<ISSN> third = open();
    FilterPtr second = filter("sessionId = \"2\"");
    ASSERT_EQ(0, manager->suspendSession(second.get(), "pause"));
    EXPECT_EQ(1, ARMTestAccess::numSuspended(*manager));

    ASSERT_EQ(0, manager->closeSession(2));
    EXPECT_EQ(0, ARMTestAccess::numSuspended(*manager));
    EXPECT_EQ(2u, manager->getNumOpen());

    // Aborted on its own and not yet forgotten: the close is refused and
    // nothing is counted, until its ready-to-abort notice comes.
    third->kill("own failure", true, nullptr);
    EXPECT_EQ(code(0x89007d15), manager->closeSession(3));
    EXPECT_EQ((std::vector<std::string>{"3", "Aborted"}), lastError().arguments);
    EXPECT_EQ(2u, manager->getNumOpen());
    EXPECT_EQ(1u, manager->getNumClosed());
    manager->onSessionReadyToAbort(third, SessionOpen);
    EXPECT_EQ(1u, manager->getNumOpen());
    EXPECT_EQ(1u, manager->getNumTerminatedBySystem());
    EXPECT_EQ((std::vector<uint32_t>{1}), ids());
    EXPECT_EQ(code(0x89007d09), raisedBy([&] { manager->onSessionReadyToAbort(third, SessionOpen); }).code);
}

TEST_F(ARMRegistryTest, LookupsNameTheRangeAndTheMissingIdAndZeroNeedsNoLock) {
    Ref<ISSN> found;
    EXPECT_EQ(code(0x89007d09), manager->getSession(4294967295u, found));
    EXPECT_EQ(std::vector<std::string>{"4294967295"}, lastError().arguments);

    // With the table locked for writing elsewhere, id 0 is still answered.
    ARMTestAccess::sessionLock(*manager).lockWrite();
    std::future<RaisedError> zero = std::async(std::launch::async, [&] {
        Ref<ISSN> session;
        manager->getSession(0, session);
        return lastError();
    });
    const bool answered = zero.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ARMTestAccess::sessionLock(*manager).unlockWrite();
    ASSERT_TRUE(answered);
    const RaisedError error = zero.get();
    EXPECT_EQ(code(0x89007d14), error.code);
    EXPECT_EQ((std::vector<std::string>{"0", "app1", "4294967295"}), error.arguments);
}

TEST_F(ARMRegistryTest, RestoredSessionsAreCountedByStateAndOnlyLiveOnesStayInTheTable) {
    Ref<SSN> openOne = restored(7, SessionOpen);
    Ref<SSN> suspended = restored(12, SessionSuspended);
    Ref<SSN> aborted = restored(5, SessionAborted);
    Ref<SSN> closed = restored(6, SessionClosed);
    for (const Ref<SSN>& session : {openOne, suspended, aborted, closed})
        ASSERT_EQ(0, manager->createSession(Ref<ISSNRecoveryView>(session.get())));

    EXPECT_EQ(4u, manager->getNumTotal());
    EXPECT_EQ(1u, manager->getNumOpen());
    EXPECT_EQ(1, ARMTestAccess::numSuspended(*manager));
    EXPECT_EQ(1u, manager->getNumTerminatedByUser());
    EXPECT_EQ((std::vector<uint32_t>{7, 12}), ids());
    EXPECT_GT(open()->getId(), 12u);
    // Known to the policy or not, the suspended one can be resumed once.
    FilterPtr twelve = filter("sessionId = \"12\"");
    ASSERT_EQ(0, manager->resumeSession(twelve.get(), "back"));
    EXPECT_EQ(3u, manager->getNumOpen());
}

}  // namespace
