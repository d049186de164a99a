// An instance manager's life after its start as the resource manager hears
// of it: ready reports, the recent failures, connection loss, clean-up,
// reclaim and the wait at application shutdown.
#include "servers/ork/tests/ARMTepFixture.h"
#include "testing/ErrorExpectations.h"

#include <algorithm>

namespace {

using armtest::decisionOf;
using testing_util::EventFile;

// The top bit is set in both codes, so the casts give negative numbers, and the first table's
// "c.code < 0" relies on that to tell a failure from 0. The low sixteen bits of this one, 0x84e3,
// are 34019: the catalogue number whose text and "Code[S34019]" log line the version mismatch test
// expects.
const int32_t VERSION_MISMATCH = static_cast<int32_t>(0x890084e3);
const int32_t ARM_TEP_REGISTRATION_TEST_FAILED = static_cast<int32_t>(0x890084d9);

class ARMTepRegistrationTest : public ARMTepFixture {
protected:
    // Puts the replace calls before the release calls whatever order they came in, so it shows
    // what was given back but not when. An empty list rules out both kinds at once, and a list of
    // one replace also proves that no release went with it.
    std::vector<std::string> giveBacks() {
        std::vector<std::string> calls = xrm.callsOf("replace");
        for (const std::string& release : xrm.callsOf("release")) calls.push_back(release);
        return calls;
    }
};

// Each row sends one ready report to the manager and checks the tables, the policy, the hosts
// given back and the reference count together, since an outcome is right only if all of them
// agree.
TEST_F(ARMTepRegistrationTest, AReadyReportRegistersLeavesStartingFailsTheStartOrBlocksTheHost) {
    // FAILED_START and BLOCKED differ only in how the host is given back. NOT_STARTING is a report
    // from an instance manager that was not put in the starting table beforehand.
    enum Outcome { REGISTERED, STILL_STARTING, FAILED_START, BLOCKED, NOT_STARTING };
    struct Case {
        int32_t code;
        const char* tepSection;
        ActionOnSI action;
        bool starting;
        Outcome outcome;
    };
    const char* const MISMATCH_BLOCKS = "";
    const char* const MISMATCH_KEEPS = "<TEP blockHostOnVersionMismatch=\"false\"/>";
    // With code 0 or an ordinary failure the action decides: a service restart leaves the instance
    // manager starting and a host block blocks it, whatever the code. Under MISMATCH_BLOCKS a
    // version mismatch overrides all four actions; under MISMATCH_KEEPS its rows end like those of
    // the ordinary failure.
    const Case cases[] = {
        {0, MISMATCH_BLOCKS, SI_ACTION_UNKNOWN, true, STILL_STARTING},
        {0, MISMATCH_BLOCKS, SI_KEEP_ALIVE, true, REGISTERED},
        {0, MISMATCH_BLOCKS, SI_RESTART_SERVICE, true, STILL_STARTING},
        {0, MISMATCH_BLOCKS, SI_BLOCK_HOST, true, BLOCKED},
        {ARM_TEP_REGISTRATION_TEST_FAILED, MISMATCH_BLOCKS, SI_ACTION_UNKNOWN, true, FAILED_START},
        {ARM_TEP_REGISTRATION_TEST_FAILED, MISMATCH_BLOCKS, SI_KEEP_ALIVE, true, FAILED_START},
        {ARM_TEP_REGISTRATION_TEST_FAILED, MISMATCH_BLOCKS, SI_RESTART_SERVICE, true, STILL_STARTING},
        {ARM_TEP_REGISTRATION_TEST_FAILED, MISMATCH_BLOCKS, SI_BLOCK_HOST, true, BLOCKED},
        {VERSION_MISMATCH, MISMATCH_BLOCKS, SI_ACTION_UNKNOWN, true, BLOCKED},
        {VERSION_MISMATCH, MISMATCH_BLOCKS, SI_KEEP_ALIVE, true, BLOCKED},
        {VERSION_MISMATCH, MISMATCH_BLOCKS, SI_RESTART_SERVICE, true, BLOCKED},
        {VERSION_MISMATCH, MISMATCH_BLOCKS, SI_BLOCK_HOST, true, BLOCKED},
        {VERSION_MISMATCH, MISMATCH_KEEPS, SI_ACTION_UNKNOWN, true, FAILED_START},
        {VERSION_MISMATCH, MISMATCH_KEEPS, SI_KEEP_ALIVE, true, FAILED_START},
        {VERSION_MISMATCH, MISMATCH_KEEPS, SI_RESTART_SERVICE, true, STILL_STARTING},
        {VERSION_MISMATCH, MISMATCH_KEEPS, SI_BLOCK_HOST, true, BLOCKED},
        {0, MISMATCH_BLOCKS, SI_KEEP_ALIVE, false, NOT_STARTING},
        {ARM_TEP_REGISTRATION_TEST_FAILED, MISMATCH_BLOCKS, SI_BLOCK_HOST, false, NOT_STARTING},
        {VERSION_MISMATCH, MISMATCH_BLOCKS, SI_KEEP_ALIVE, false, NOT_STARTING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(armtest::hex(c.code) + " " + c.tepSection + " action " + std::to_string(c.action) +
                     (c.starting ? " starting" : " unknown"));
        restart(c.tepSection);
        // Cleared after the restart, so that calls made while the manager starts do not count as
        // hosts given back by the report.
        xrm.clear();
        // Taken before the instance manager enters the starting table; a failed or blocked start
        // has to come back to this number.
        const int32_t refsBefore = ARMTestAccess::internalRefs(*manager);
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1"));
        if (c.starting) ARMTestAccess::addStarting(*manager, Ref<IVorTep>(tep.get()));
        // Includes what the starting table added. Registration has to keep this number, as the
        // instance manager only moves from one table to the other. In the NOT_STARTING rows
        // nothing was added, so both readings are the same.
        const int32_t refsStarted = ARMTestAccess::internalRefs(*manager);
        VorActionsInfo decision = decisionOf(c.action, WORKLOAD_SUCCEED, METHOD_REGISTER);

        manager->onReady(c.code, Ref<IVorTep>(tep.get()), "S", &decision);

        const std::vector<std::string> startingIds = ARMTestAccess::starting(*manager);
        const std::vector<std::string> registeredIds = ARMTestAccess::registered(*manager);
        const std::vector<std::string> none;
        const std::vector<std::string> one{"t1"};
        switch (c.outcome) {
            case REGISTERED:
                EXPECT_EQ(none, startingIds);
                EXPECT_EQ(one, registeredIds);
                EXPECT_EQ(std::vector<std::string>{"policy addResource t1"}, journal.calls());
                EXPECT_EQ(none, giveBacks());
                EXPECT_EQ(refsStarted, ARMTestAccess::internalRefs(*manager));
                break;
            // The report must leave no trace outside the recent failures: the policy hears nothing
            // and the host is kept, because another ready report is still to come from the same
            // instance manager.
            case STILL_STARTING:
                EXPECT_EQ(one, startingIds);
                EXPECT_EQ(none, registeredIds);
                EXPECT_EQ(none, journal.calls());
                EXPECT_EQ(none, giveBacks());
                break;
            case FAILED_START:
            case BLOCKED:
                EXPECT_EQ(none, startingIds);
                EXPECT_EQ(none, registeredIds);
                EXPECT_EQ(std::vector<std::string>{"policy removeResource t1"}, journal.calls());
                // A block passes 1 and "sender" with the host, a plain failure 0 and "none". Both
                // go through replace, so these arguments are what tells the two outcomes apart.
                EXPECT_EQ(std::vector<std::string>{c.outcome == BLOCKED ? "replace(h1, 1, sender)"
                                                                        : "replace(h1, 0, none)"},
                          giveBacks());
                EXPECT_EQ(refsBefore, ARMTestAccess::internalRefs(*manager));
                break;
            // Even code 0 with a keep-alive decision registers nothing here, and even a host block
            // gives no host back. The policy is told to remove the resource all the same, so it
            // has to accept an id it may not hold.
            case NOT_STARTING:
                EXPECT_EQ(none, registeredIds);
                EXPECT_EQ(std::vector<std::string>{"policy removeResource t1"}, journal.calls());
                EXPECT_EQ(none, giveBacks());
                EXPECT_EQ(refsBefore, ARMTestAccess::internalRefs(*manager));
                break;
        }
        // A failure is noted for a negative code in whatever state the instance manager is, also
        // when it stays starting or was not starting at all. A block is noted even with code 0.
        // The 55 is the service process id of a ScriptedTep built without a third argument.
        EXPECT_EQ(c.code < 0 || c.outcome == BLOCKED ? std::vector<std::string>{"h1 55"} : none,
                  ARMTestAccess::failures(*manager));
        // Compares pointers, not text. That works because the rows were filled from this same
        // variable; a row with a literal of its own could miss the check without any test failing.
        if (c.code == VERSION_MISMATCH && c.tepSection == MISMATCH_BLOCKS) {
            EXPECT_EQ(SI_BLOCK_HOST, decision.getAction()) << "the caller's decision is changed";
        }
        // The last error belongs to the thread and outlives the manager's restart, so it is
        // dropped before the next row.
        vor::setLastError(nullptr);
    }
}

// A service that cannot start, and is ready on no other instance manager:
// every session waiting for it (open, of that service) counts a retry; one
// whose count has reached its type's session retry limit (6 for "Plain") ends
// with the failure's text, and a fail decision ends it at once. So does a
// failure that blocks the last host to try: no other instance manager starts
// or runs and every host the layer names for the group is blocked. The
// application's last error time is set.
TEST_F(ARMTepRegistrationTest, AFailedServiceStartEndsTheSessionsWaitingForItUnderTheRetryLimit) {
    // The low sixteen bits, 0x9c43, are 40003, the catalogue number of the text that the ended
    // session is given below.
    const int32_t NOT_STARTED = static_cast<int32_t>(0xca009c43u);
    const vor::ArgList arguments{"/opt/app/bin/missing", "File not found"};
    // Built from the same arguments that are later put into the last error. onReady receives only
    // the code, so a matching text shows that the failure's details were taken from there.
    const std::string ended = "session 1 kill ServiceStartFailed: " +
                              std::string(armsupport::catalogueText(40003, arguments).c_str());
    const std::vector<std::string> counted{"session 1 incrementRetryCount"};
    // RUNS registers t2 on h2 and STARTS puts t3 on h3 into the starting table, both before t1
    // reports its failure.
    enum Elsewhere { NONE, RUNS, STARTS };
    struct Case {
        const char* name;
        ActionOnSI action;
        ActionOnWorkload result;
        const char* service;
        int32_t state;
        int32_t retries;
        Elsewhere elsewhere;
        std::vector<std::string> groupHosts;
        std::vector<std::string> calls;
    };
    // The lists are complete: at 5 retries the session is counted once more and lives, at 6 it is
    // killed without a further count. With the hosts h1 and h2, blocking h1 leaves h2 to try, so
    // the session is only counted; with h1 alone it is killed.
    const Case cases[] = {
        {"a retry below the limit", SI_KEEP_ALIVE, WORKLOAD_RETRY, "svc", SessionOpen, 5, NONE, {}, counted},
        {"a retry at the limit", SI_KEEP_ALIVE, WORKLOAD_RETRY, "svc", SessionOpen, 6, NONE, {}, {ended}},
        {"a fail decision", SI_KEEP_ALIVE, WORKLOAD_FAIL, "svc", SessionOpen, 0, NONE, {}, {ended}},
        {"another service", SI_KEEP_ALIVE, WORKLOAD_FAIL, "other", SessionOpen, 6, NONE, {}, {}},
        {"a suspended session", SI_KEEP_ALIVE, WORKLOAD_FAIL, "svc", SessionSuspended, 6, NONE, {}, {}},
        {"the service ready on another instance manager", SI_KEEP_ALIVE, WORKLOAD_FAIL, "svc", SessionOpen, 6, RUNS,
         {}, {}},
        {"a block of the one host the layer names", SI_BLOCK_HOST, WORKLOAD_UNKNOWN, "svc", SessionOpen, 0, NONE, {},
         {ended}},
        {"a block of the group's last host", SI_BLOCK_HOST, WORKLOAD_UNKNOWN, "svc", SessionOpen, 0, NONE, {"h1"},
         {ended}},
        {"a block with a host of the group left", SI_BLOCK_HOST, WORKLOAD_UNKNOWN, "svc", SessionOpen, 0, NONE,
         {"h1", "h2"}, counted},
        {"a block while another instance manager starts", SI_BLOCK_HOST, WORKLOAD_UNKNOWN, "svc", SessionOpen, 0,
         STARTS, {}, counted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart("");
        // Set for every row, the empty list included, so that no row sees the hosts of the one
        // before.
        xrm.groupHosts = c.groupHosts;
        Ref<armtest::RecordingSession> session = recordingSession(1);
        session->state = c.state;
        session->retries = c.retries;
        ARMTestAccess::enter(*manager, Ref<ISSN>(session.get()));
        Ref<armtest::ScriptedTep> other = c.elsewhere == RUNS ? registered("t2", "h2") : Ref<armtest::ScriptedTep>();
        Ref<armtest::ScriptedTep> starting(new armtest::ScriptedTep("t3", "h3"));
        if (c.elsewhere == STARTS) ARMTestAccess::addStarting(*manager, Ref<IVorTep>(starting.get()));
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h1"));
        ARMTestAccess::addStarting(*manager, Ref<IVorTep>(tep.get()));
        // Entering the session and registering t2 may write to the journal as well; from here on
        // it holds only what the report causes.
        journal.clear();
        VorActionsInfo decision = decisionOf(c.action, c.result, METHOD_CREATE_SERVICE);
        // Set directly before the report, so that no setup call can replace it in between.
        vor::setLastError(new VorErrorInfo(NOT_STARTED, "tep:1", "", "", arguments));

        manager->onReady(NOT_STARTED, Ref<IVorTep>(tep.get()), c.service, &decision);

        // Policy calls are left out, as this table is about the sessions alone. The order among
        // the session calls is kept.
        std::vector<std::string> sessionCalls;
        for (const std::string& call : journal.calls())
            if (call.rfind("session ", 0) == 0) sessionCalls.push_back(call);
        EXPECT_EQ(c.calls, sessionCalls);
        AppOutput info{};
        ASSERT_EQ(0, manager->getAppInfo(info));
        // Expected in each row, also where no session is counted or ended: the error time belongs
        // to the application and does not depend on who was waiting.
        EXPECT_NE(0, info.values[AppOutput::LAST_TASK_ERROR_TIME]);
        vor::setLastError(nullptr);
    }
    xrm.groupHosts.clear();
}

TEST_F(ARMTepRegistrationTest, AVersionMismatchOnABlockingProfileBlocksTheHostWithTheMismatchInTheEvent) {
    EventFile events("ork");
    ASSERT_TRUE(events.ok);
    // The third argument is the service process id. With 0 the event has to say "none or not
    // registered" in its place.
    Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep("t1", "h7", 0));
    ARMTestAccess::addStarting(*manager, Ref<IVorTep>(tep.get()));
    VorActionsInfo decision = decisionOf(SI_KEEP_ALIVE);
    // The connection leaves its error as the thread's last error.
    const vor::ArgList mismatchArguments{"t1", "3.1", "4.0"};
    vor::setLastError(new VorErrorInfo(VERSION_MISMATCH, "tep:1", "", "Error - Version Mismatched.",
                                       mismatchArguments));

    manager->onReady(VERSION_MISMATCH, Ref<IVorTep>(tep.get()), "S", &decision);

    // The caller passed a keep-alive decision; the block is written back into it, so the caller
    // sees what was really done.
    EXPECT_EQ(SI_BLOCK_HOST, decision.getAction());
    EXPECT_EQ(std::vector<std::string>{"replace(h7, 1, sender)"}, xrm.callsOf("replace"));
    const std::vector<std::string> blocked = events.messagesOf(75013);
    ASSERT_EQ(1u, blocked.size());
    const std::string expected =
        armsupport::catalogueText(75013, {"app1", "h7", "S", "none or not registered",
                                          armsupport::catalogueText(34019, mismatchArguments)})
            .c_str();
    EXPECT_NE(std::string::npos, blocked[0].find(expected)) << blocked[0];
    // The expected text comes from the same catalogue as the event, so a text that lost its
    // arguments in both places would still match. These parts prove that the values themselves
    // arrived.
    for (const char* part : {"app1", "h7", "none or not registered", "4.0"})
        EXPECT_NE(std::string::npos, blocked[0].find(part)) << part;
    // The mismatch was logged once, at WARN, on its way out.
    size_t warned = 0;
    // Each comparison adds 0 or 1, and only lines that begin with the code count, not those that
    // quote it further on.
    for (const std::string& line : log->messagesAt("WARN")) warned += line.find("Code[S34019]") == 0;
    EXPECT_EQ(1u, warned);
}

TEST_F(ARMTepRegistrationTest, TheRecentFailuresKeepFiveDistinctPairsTheOldestGoingFirst) {
    VorActionsInfo keep = decisionOf(SI_KEEP_ALIVE);
    // The instance managers are not put in the starting table, as a failed report is noted without
    // that. The id stays "t" throughout, so only host and service process id make the pairs
    // distinct.
    auto fail = [&](const char* id, const char* host, int32_t servicePid) {
        Ref<armtest::ScriptedTep> tep(new armtest::ScriptedTep(id, host, servicePid));
        manager->onReady(ARM_TEP_REGISTRATION_TEST_FAILED, Ref<IVorTep>(tep.get()), "S", &keep);
    };
    // Fills the list to its limit with h1 11 up to h5 15.
    for (int i = 1; i <= 5; ++i) fail("t", ("h" + std::to_string(i)).c_str(), 10 + i);
    EXPECT_EQ((std::vector<std::string>{"h1 11", "h2 12", "h3 13", "h4 14", "h5 15"}),
              ARMTestAccess::failures(*manager));
    // The sixth pair pushes out h1 11 and shows how a process id of 0 is kept.
    fail("t", "h6", 0);
    EXPECT_EQ((std::vector<std::string>{"h2 12", "h3 13", "h4 14", "h5 15", "h6 none or not registered"}),
              ARMTestAccess::failures(*manager));
    // A pair already held is not added again, though the oldest still goes.
    fail("t", "h5", 15);
    EXPECT_EQ((std::vector<std::string>{"h3 13", "h4 14", "h5 15", "h6 none or not registered"}),
              ARMTestAccess::failures(*manager));
    // Now only four pairs are held, so there is no need to make room: the known pair h4 14 neither
    // removes the oldest nor moves to the end.
    fail("t", "h4", 14);
    EXPECT_EQ((std::vector<std::string>{"h3 13", "h4 14", "h5 15", "h6 none or not registered"}),
              ARMTestAccess::failures(*manager));
    AppOutput info{};
    ASSERT_EQ(0, manager->getAppInfo(info));
    EXPECT_EQ(4u, info.pairs.size());
    vor::setLastError(nullptr);
}

TEST_F(ARMTepRegistrationTest, ALostInstanceManagerLeavesServiceAndItsTasksGoBackToTheirSessionsInOrder) {
    EventFile events("ork");
    ASSERT_TRUE(events.ok);
    Ref<armtest::ScriptedTep> tep = registered("t1", "h1");
    Ref<armtest::RecordingSession> first = recordingSession(1);
    Ref<armtest::RecordingSession> second = recordingSession(2);
    // The tasks are handed over as 11, 21, 12 and taken back as 12, 21, 11. Session 1 puts 12 at
    // the front and then 11 before it, so its queue reads 11, 12 again. Each returned task also
    // brings a removeResource, so session 1 is told twice.
    heldTask(Ref<ISSN>(first.get()), 11, tep);
    heldTask(Ref<ISSN>(second.get()), 21, tep);
    heldTask(Ref<ISSN>(first.get()), 12, tep);
    const int32_t refs = ARMTestAccess::internalRefs(*manager);
    journal.clear();
    xrm.clear();

    // Only the first session is named in the call, yet the second gets its task back too: the
    // tasks held by the instance manager decide who is told.
    manager->OnTepCommLost(ARM_TEP_REGISTRATION_TEST_FAILED, Ref<ISSN>(first.get()), Ref<IVorTep>(tep.get()), "S");

    const std::vector<std::string> lost = events.messagesOf(75007);
    ASSERT_EQ(1u, lost.size());
    EXPECT_NE(std::string::npos,
              lost[0].find(armsupport::catalogueText(75007, {"t1", "4321", "app1", "h1", ""}).c_str()))
        << lost[0];
    // Last first: each goes to the front of its queue, so the queues keep their order.
    EXPECT_EQ((std::vector<std::string>{"policy removeResource t1", "session 1 requeueTask 12",
                                        "session 1 removeResource t1", "session 2 requeueTask 21",
                                        "session 2 removeResource t1", "session 1 requeueTask 11",
                                        "session 1 removeResource t1"}),
              journal.calls());
    EXPECT_EQ(std::vector<std::string>{"replace(h1, 0, none)"}, xrm.calls());
    EXPECT_TRUE(ARMTestAccess::registered(*manager).empty());
    EXPECT_TRUE(tep->tasks.empty());
    // The one reference is that of the registered table; requeueing three tasks must not lower the
    // count further.
    EXPECT_EQ(refs - 1, ARMTestAccess::internalRefs(*manager));
    // The connection manager was told to forget it.
    EXPECT_TRUE(log->contains("DEBUG", "ARM::unregisterTepWithSCM Entered: called From <ARM::onErrorHelper"));
}

TEST_F(ARMTepRegistrationTest, ALossWithoutAFailureCodeChangesNothing) {
    EventFile events("ork");
    ASSERT_TRUE(events.ok);
    Ref<armtest::ScriptedTep> tep = registered("t1");
    heldTask(open(), 5, tep);
    journal.clear();
    // Code 0 stops the handling before anything is touched, so the missing session does no harm
    // and the task stays with its instance manager.
    manager->OnTepCommLost(0, Ref<ISSN>(), Ref<IVorTep>(tep.get()), "S");
    EXPECT_TRUE(events.messagesOf(75007).empty());
    EXPECT_TRUE(journal.calls().empty());
    EXPECT_EQ(std::vector<std::string>{"t1"}, ARMTestAccess::registered(*manager));
    EXPECT_EQ(1u, tep->tasks.size());
}

// The session to tell is found in two ways: t1 holds no task and reaches it through its context
// session, t2 through the task it holds.
TEST_F(ARMTepRegistrationTest, ACleanedUpInstanceManagerLeavesPolicyMapsAndSessionsWithoutGivingBack) {
    Ref<armtest::ScriptedTep> idle = registered("t1");
    Ref<armtest::ScriptedTep> busy = registered("t2");
    Ref<armtest::RecordingSession> session = recordingSession(3);
    idle->contextSession = Ref<ISSN>(session.get());
    heldTask(Ref<ISSN>(session.get()), 31, busy);
    const int32_t refs = ARMTestAccess::internalRefs(*manager);
    journal.clear();
    xrm.clear();

    manager->OnTepCleanup(0, Ref<IVorTep>(idle.get()));
    EXPECT_EQ((std::vector<std::string>{"policy removeResource t1", "session 3 removeResource t1"}),
              journal.calls());
    EXPECT_EQ(std::vector<std::string>{"t2"}, ARMTestAccess::registered(*manager));
    // Unlike a lost connection, which lowers the count by one, this clean-up is expected to leave
    // it as it was although t1 has left the table.
    EXPECT_EQ(refs, ARMTestAccess::internalRefs(*manager));

    // Out of service it still runs, without the policy.
    ASSERT_EQ(0, manager->applicationShutdown());
    // Read after the shutdown, which changes the count by itself. Its wait also unregisters what
    // is left, so t2 is cleaned up here when it is out of the table already, and its task must
    // still go back to the session.
    const int32_t refsAfterShutdown = ARMTestAccess::internalRefs(*manager);
    journal.clear();
    manager->OnTepCleanup(0, Ref<IVorTep>(busy.get()));
    EXPECT_EQ((std::vector<std::string>{"session 3 requeueTask 31", "session 3 removeResource t2"}), journal.calls());
    EXPECT_TRUE(ARMTestAccess::registered(*manager).empty());
    EXPECT_TRUE(xrm.callsOf("replace").empty());
    EXPECT_TRUE(xrm.callsOf("release").empty());
    EXPECT_EQ(refsAfterShutdown, ARMTestAccess::internalRefs(*manager));
}

TEST_F(ARMTepRegistrationTest, ApplicationShutdownWaitsThirtyOneChecksThenUnregistersWhatIsLeft) {
    Ref<armtest::ScriptedTep> first = registered("t1");
    Ref<armtest::ScriptedTep> second = registered("t2");
    int pauses = 0;
    // The hook runs once for each pause of the wait, which makes the number of checks countable.
    ARMTestAccess::setCleanupPause(*manager, [&] { ++pauses; });
    const int32_t refs = ARMTestAccess::internalRefs(*manager);
    xrm.clear();

    ASSERT_EQ(0, manager->applicationShutdown());

    EXPECT_EQ(31, pauses);
    for (const char* id : {"t1", "t2"})
        EXPECT_TRUE(log->contains("DEBUG", std::string("ARM::unregisterTepWithSCM Entered: called From "
                                                       "<ARM::waitForTepCleanup> hostName: <h1> tepId: <") +
                                               id))
            << id;
    // Each lowers the count once, besides the boundary registration's two,
    // and leaves the table with the reference it held.
    EXPECT_EQ(refs - 2 - 2, ARMTestAccess::internalRefs(*manager));
    EXPECT_TRUE(ARMTestAccess::registered(*manager).empty());
    EXPECT_TRUE(xrm.callsOf("replace").empty());
    EXPECT_TRUE(xrm.callsOf("release").empty());

    // An instance manager that goes away in time ends the wait early.
    restart("");
    Ref<armtest::ScriptedTep> leaving = registered("t3");
    pauses = 0;
    // On the second pause t3 is cleaned up from inside the wait, so the hook must not run under a
    // lock that would stop OnTepCleanup. The next check finds the table empty and the count ends
    // at 2 instead of 31.
    ARMTestAccess::setCleanupPause(*manager, [&] {
        if (++pauses == 2) manager->OnTepCleanup(0, Ref<IVorTep>(leaving.get()));
    });
    ASSERT_EQ(0, manager->applicationShutdown());
    EXPECT_EQ(2, pauses);
}

TEST_F(ARMTepRegistrationTest, AReclaimArmsItsTimerFromTheGracePeriodAndEndsOnlyOnce) {
    struct Case {
        const char* name;
        bool busy;
        const char* timer;
    };
    // The grace sent to the instance manager is 2500 in both rows; only the timer differs, and a
    // busy one gets 3 seconds more than an idle one.
    const Case cases[] = {
        {"busy: the session type's 2500 ms", true, "reclaim timer: <8> seconds"},
        {"not busy", false, "reclaim timer: <5> seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart("");
        Ref<armtest::ScriptedTep> tep = registered("t1", "h1");
        Ref<armtest::RecordingSession> session = recordingSession(4);
        // The grace period is looked up by session type, and the context session set below is what
        // links the instance manager to that type.
        session->type = "Reclaim";
        tep->contextSession = Ref<ISSN>(session.get());
        tep->busy = c.busy;
        const int32_t refs = ARMTestAccess::internalRefs(*manager);
        xrm.clear();

        // The 10 passed here must turn up neither as the grace nor as the timer; both come from
        // the session type and the busy state.
        ASSERT_EQ(0, manager->onReclaimResource({"h1"}, 10, false, 1));
        EXPECT_EQ(2500, tep->reclaimGrace);
        EXPECT_TRUE(log->contains("DEBUG", std::string("tepId: <t1> ") + c.timer));

        // The timer's run (and every later answer of the reclaimed instance
        // manager) ends it; only the first finds it registered.
        journal.clear();
        // Called directly, so the test need not wait 5 or 8 seconds for the timer. The second call
        // tells the policy and the session again, but must neither release the host nor lower the
        // count a second time.
        manager->onTepReclaim(Ref<IVorTep>(tep.get()), Ref<ISSN>(session.get()));
        manager->onTepReclaim(Ref<IVorTep>(tep.get()), Ref<ISSN>(session.get()));
        EXPECT_EQ((std::vector<std::string>{"policy removeResource t1", "session 4 onTepReclaim t1",
                                            "policy removeResource t1", "session 4 onTepReclaim t1"}),
                  journal.calls());
        EXPECT_EQ(std::vector<std::string>{"release(h1)"}, xrm.calls());
        EXPECT_TRUE(ARMTestAccess::registered(*manager).empty());
        EXPECT_EQ(refs - 1, ARMTestAccess::internalRefs(*manager));
    }
}

TEST_F(ARMTepRegistrationTest, AReclaimedHostLosesItsStartingInstanceManagerOnly) {
    // Both instance managers sit on h1, so the host name alone cannot decide which one has to go.
    Ref<armtest::ScriptedTep> running = registered("t1", "h1");
    Ref<armtest::ScriptedTep> coming = starting("t2", "h1");
    const int32_t refs = ARMTestAccess::internalRefs(*manager);
    xrm.clear();

    ASSERT_EQ(0, manager->onReclaimResource({"h1"}, 10, false, 1));

    EXPECT_TRUE(ARMTestAccess::starting(*manager).empty());
    EXPECT_EQ(std::vector<std::string>{"t1"}, ARMTestAccess::registered(*manager));
    // The double still holds -1, so no grace period was sent to it.
    EXPECT_EQ(-1, running->reclaimGrace) << "the registered one is not reclaimed";
    // A reclaimed host is released, not replaced as after a failed start, and just once although
    // two instance managers were on it.
    EXPECT_EQ(std::vector<std::string>{"release(h1)"}, xrm.calls());
    // The reference dropped is the starting table's for t2; t1 keeps its own.
    EXPECT_EQ(refs - 1, ARMTestAccess::internalRefs(*manager));
}

}  // namespace
