/*
 * Creates sessions against recording doubles and checks what they tell the client side, the pager
 * and the journal over their life. Creation settles the session type and the priority, and init
 * then checks the service and the room for common data before it announces the session or queues
 * its first write. Later tests follow the state changes, the clean-up at close and the handing out
 * of common data. No worker runs here, so a queued write stays a recorded request. Refusals are
 * raised as errors, which raisedBy turns into a code and arguments to compare.
 */
#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/SessionFixture.h"

#include <optional>

namespace {

using sessiontest::Pairs;
using testing_util::LogCollector;

// Who hears of a new session at init: the client at once, or the paging or
// journaling worker first (which announces it once the write is done).
TEST_F(SessionFixture, InitAnnouncesOrQueuesTheFirstWrite) {
    // Common data decides which worker comes first: a recoverable session with data goes to the
    // pager, one without goes straight to the journal. A paging mode without data queues nothing,
    // so that session is announced at once.
    const struct {
        const char* name;
        const char* type;
        int32_t pagingMode;
        const char* commonData;
        bool announced;
        size_t journaled;
        std::vector<std::string> paged;
    } cases[] = {
        {"neither recoverable nor paging", "Plain", 0, "", true, 0, {}},
        {"neither recoverable nor paging, with common data", "Plain", 0, "data", true, 0, {}},
        {"paging mode 2 without common data", "Plain", 2, "", true, 0, {}},
        {"recoverable without common data", "Durable", 0, "", false, 1, {}},
        {"recoverable with common data", "Durable", 0, "data", false, 0, {"write at back"}},
        {"paging mode 1 with common data", "Plain", 1, "data", false, 0, {"write at back"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The doubles add up what they record, so each case starts with new ones. They have to be
        // in place before create, which hands them to the session.
        arm = new sessiontest::FakeARM(Ref<IApplicationProfile>(profile.get()));
        frontEnd = new sessiontest::RecordingFrontEnd();
        Request request;
        request.type = c.type;
        request.pagingMode = c.pagingMode;
        request.commonData = c.commonData;
        Ref<SSN> session = create(request);
        session->init();
        if (c.announced) {
            EXPECT_EQ((std::vector<Pairs>{{{"recoverable", "false"}}}), frontEnd->created);
        } else {
            EXPECT_TRUE(frontEnd->created.empty());
        }
        EXPECT_EQ(c.journaled, arm->journal->writes.size());
        for (const auto& write : arm->journal->writes) {
            EXPECT_EQ(static_cast<IJournalable*>(session.get()), write.object.get());
            EXPECT_TRUE(write.atBack);
        }
        EXPECT_EQ(c.paged, arm->pager->requests);
        if (!c.paged.empty()) {
            // The size checked against the store is the length of "data", 4 bytes.
            EXPECT_EQ((std::pair<std::string, uint32_t>("PagingCommonData", 4)), arm->pager->validated.at(0));
        }
    }
}

TEST_F(SessionFixture, CommonDataThePagingStoreCannotHoldFailsInit) {
    // Makes the pager's size check fail. Init must then raise before it queues a write, as the
    // empty request list shows.
    arm->pager->fits = false;
    Request request;
    request.type = "Durable";
    request.commonData = "data";
    Ref<SSN> session = create(request, 7);
    RaisedError raised = raisedBy([&] { session->init(); });
    EXPECT_EQ(code(0x89007d55), raised.code);
    EXPECT_EQ((std::vector<std::string>{"app1", "7"}), raised.arguments);
    EXPECT_TRUE(arm->pager->requests.empty());
}

TEST_F(SessionFixture, AFailedAnnouncementTerminatesTheClientSideAndFailsInit) {
    // The client side records the announcement and then fails it, so created already holds one
    // entry when init raises.
    frontEnd->createdResult = code(0x8900791f);
    Ref<SSN> session = create();
    RaisedError raised = raisedBy([&] { session->init(); });
    EXPECT_EQ(code(0x8900791f), raised.code);
    ASSERT_EQ(1u, frontEnd->terminated.size());
    EXPECT_EQ(code(0x8900791f), frontEnd->terminated[0].code);
    EXPECT_EQ(std::vector<std::string>{"c1"}, frontEnd->terminated[0].arguments);
    // The session lets go of its client side after the failure. That is why the second init
    // neither raises nor announces.
    EXPECT_EQ(nullptr, session->getFrontEnd().get());
    session->init();
    EXPECT_EQ(1u, frontEnd->created.size()) << "no client side left to tell";
}

// Priority: the tag's metadata over the client's "sessionPriority" over the
// session type's (3). A client value outside 1 to 10000 counts as none.
TEST_F(SessionFixture, PriorityComesFromTagClientOrType) {
    // "0" falls back to the type's 3 without a warning, just like a missing attribute, while "-5"
    // and "20000" fall back with one. "10000" is the upper bound and still valid.
    const struct {
        std::optional<std::string> clientPriority;
        int32_t priority;
        size_t warnings;
    } cases[] = {
        {std::string("7"), 7, 0}, {std::string("0"), 3, 0},     {std::nullopt, 3, 0},
        {std::string("20000"), 3, 1}, {std::string("-5"), 3, 1}, {std::string("10000"), 10000, 0},
    };
    Ref<SessionMetadataConfig> tagged;
    profile->getSessionMetadataConfig("gold", tagged);
    // This changes the profile that all cases share. The cases without the tag still expect the
    // lower-ranked priorities, so the 9 must reach only sessions tagged "gold".
    tagged->setPriority(9);
    for (bool withTag : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(withTag ? "tag gold, " : "") + c.clientPriority.value_or("no attribute"));
            Request request;
            if (c.clientPriority) request.attributes.emplace_back("sessionPriority", *c.clientPriority);
            if (withTag) request.attributes.emplace_back("sessionTag", "gold");
            // Collects from before create, as the priority is worked out there and not in init.
            LogCollector log("ork.orkcore.SSN");
            Ref<SSN> session = create(request);
            EXPECT_EQ(withTag ? 9 : c.priority, session->getPriority());
            // The same count holds with the tag: the client's value is checked, and warned about,
            // even when the tag's 9 wins.
            EXPECT_EQ(c.warnings, log.messagesAt("WARN").size());
        }
}

TEST_F(SessionFixture, TheClientMayNameOnlyAServiceOfTheApplication) {
    Ref<SSN> byType = create();
    // Without a "serviceName" attribute the session uses the service of its session type.
    EXPECT_STREQ("S", byType->getServiceName().c_str());

    Request named;
    named.attributes = {{"serviceName", "S2"}, {"submissionUser", "u1"}, {"sessionTag", "t1"}, {"other", "x"}};
    LogCollector log("ork.orkcore.SSN");
    Ref<SSN> session = create(named);
    session->init();
    EXPECT_STREQ("S2", session->getServiceName().c_str());
    EXPECT_STREQ("u1", session->getSubmissionUser().c_str());
    EXPECT_STREQ("t1", session->getTag().c_str());
    EXPECT_TRUE(log.contains("DEBUG", "SSN::init application <app1 >,session id <1>,serviceName is overridden by the "
                                      "client with <S2>."));

    Request unknown;
    unknown.attributes = {{"serviceName", "Nope"}};
    // An unknown service does not fail creation. The name is looked up in init, before the session
    // is announced.
    Ref<SSN> refused = create(unknown);
    RaisedError raised = raisedBy([&] { refused->init(); });
    EXPECT_EQ(code(0x89007d56), raised.code);
    EXPECT_EQ((std::vector<std::string>{"app1", "Nope"}), raised.arguments);
    EXPECT_EQ(1u, frontEnd->created.size()) << "only the session with a known service is announced";
}

TEST_F(SessionFixture, ASessionTypeTheProfileLacksFailsCreation) {
    Request request;
    request.type = "Missing";
    // Unlike an unknown service, an unknown session type is refused by create itself, so there is
    // no session left to initialise.
    RaisedError raised = raisedBy([&] { create(request); });
    EXPECT_EQ(code(0x89007d20), raised.code);
    EXPECT_EQ(std::vector<std::string>{"Missing"}, raised.arguments);
}

TEST_F(SessionFixture, CloseWritesTheStateChangeAndReleasesTheTasks) {
    Ref<SSN> session = create();
    session->init();
    // These counts add up to the total in the audit line, 2 + 1 + 0 + 5 = 8, and the four tasks
    // queued next match its pending=4.
    SSNTestAccess::setCounts(*session, 2, 1, 0, 5);
    for (VorTaskId id = 1; id <= 4; ++id) SSNTestAccess::queue(*session, sessiontest::makeTask(session.get(), id));
    SSNTestAccess::addDone(*session, sessiontest::makeTask(session.get(), 5, TaskDone));
    // Attached after the set-up, so it holds just the lines that close writes: first the state
    // change, with the counts from before the clean-up, then one line for each pending task.
    LogCollector audit("workload");
    session->close();
    // The clean-up cancels the tasks still pending.
    EXPECT_EQ((std::vector<std::string>{"Session 1 changed state from Open to Closed (reason: ; tasks: "
                                        "'total=8;done=5;pending=4;error=1;cancelled=0'; instances: 0).",
                                        "Pending task 1 of session 1 of application app1 was killed.",
                                        "Pending task 2 of session 1 of application app1 was killed.",
                                        "Pending task 3 of session 1 of application app1 was killed.",
                                        "Pending task 4 of session 1 of application app1 was killed."}),
              audit.messagesAt("DEBUG"));
    EXPECT_EQ(SessionClosed, session->getState());
    EXPECT_EQ(nullptr, session->getFrontEnd().get());
    EXPECT_EQ(0, session->getNumQueued());
    // The finished task is released as well, not only the pending ones.
    EXPECT_EQ(0u, SSNTestAccess::doneCount(*session));
    SessionInfo info;
    // A closed session can still be asked for its information, which now carries an end time.
    ASSERT_TRUE(session->getSessionInfo(nullptr, info));
    EXPECT_NE(0, info.endTime);

    // A second close is refused with the session id and the current state, and must leave that
    // state alone.
    RaisedError again = raisedBy([&] { session->close(); });
    EXPECT_EQ(code(0x89007d15), again.code);
    EXPECT_EQ((std::vector<std::string>{"1", "Closed"}), again.arguments);
    EXPECT_EQ(SessionClosed, session->getState());
}

TEST_F(SessionFixture, StateChangesFollowTheLifecycle) {
    const struct {
        // The states to pass through from Open, where each session starts; an empty list requests
        // the change from Open itself. Staying in the same state is refused, and Closed and
        // Aborted are not left again.
        std::vector<int32_t> reach;
        int32_t requested;
        bool allowed;
    } cases[] = {
        {{SessionSuspended}, SessionSuspended, false}, {{SessionAborted}, SessionOpen, false},
        {{SessionSuspended}, SessionClosed, true},     {{}, SessionOpen, false},
        {{SessionClosed}, SessionSuspended, false},    {{SessionSuspended}, SessionOpen, true},
        {{}, SessionAborted, true},                    {{SessionSuspended}, SessionAborted, true},
    };
    for (const auto& c : cases) {
        Ref<SSN> session = create();
        for (int32_t state : c.reach) session->changeState(state);
        // Taken before the request, so that a refused change can be shown to have left the state
        // as it was.
        const std::string from = sessionStateToString(session->getState());
        const std::string to = sessionStateToString(c.requested);
        SCOPED_TRACE(from + " -> " + to);
        RaisedError raised = raisedBy([&] { session->changeState(c.requested); });
        if (c.allowed) {
            EXPECT_EQ(0, raised.code);
            EXPECT_EQ(c.requested, session->getState());
        } else {
            EXPECT_EQ(code(0x89007d0e), raised.code);
            EXPECT_EQ((std::vector<std::string>{from, to}), raised.arguments);
            EXPECT_EQ(from, sessionStateToString(session->getState()));
        }
    }
    // A number that stands for no state gives an empty string, not a null pointer, so the result
    // can go straight into a message.
    EXPECT_STREQ("", sessionStateToString(4));
}

// In paging mode 2 a stored copy of the common data is read back when
// needed, so handing the data out lets the session drop its own block.
TEST_F(SessionFixture, CommonDataIsDroppedOnlyWhenStoredInPagingMode2) {
    // A cookie of -1 means not stored. Dropping the block then would lose the only copy, so mode 2
    // keeps it in that case.
    const struct {
        int32_t pagingMode;
        int64_t cookie;
        bool kept;
    } cases[] = {{2, 0x200, false}, {2, -1, true}, {1, 0x200, true}, {0, 0x200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.pagingMode) + ", cookie " + std::to_string(c.cookie));
        Request request;
        request.commonData = "common";
        request.pagingMode = c.pagingMode;
        Ref<SSN> session = create(request);
        // Stands in for a finished page-out, as no store is involved here.
        SSNTestAccess::setCommonDataCookie(*session, c.cookie);
        ACE_Message_Block* copy = session->getCommonData();
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ("common", std::string(copy->rd_ptr(), copy->length()));
        // The caller owns a reference to the block and has to release it. The block stays readable
        // until then, even if the session has already dropped its own.
        copy->release();
        EXPECT_EQ(c.kept, SSNTestAccess::holdsCommonData(*session));
        // This tells whether the session has common data at all, in memory or stored, so it stays
        // true after the drop.
        EXPECT_TRUE(session->hasCommonData());
    }
    Ref<SSN> without = create();
    EXPECT_EQ(nullptr, without->getCommonData());
    EXPECT_FALSE(without->hasCommonData());
}

}  // namespace
