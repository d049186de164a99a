// The administrator's controls over the sessions of app1: which sessions a
// request's filter chooses, the changes of priority and of tag metadata,
// and the ending of tasks.
#include "servers/ork/tests/ARMSessionFixture.h"
#include "interfaces/director/AppOutput.h"
#include "testing/LogCollector.h"
#include "servers/ork/contracts/TaskKillResult.h"

namespace {

using testing_util::LogCollector;

// Sessions here are opened through the manager and then steered by its kill, suspend, resume and
// modify calls. The tests judge the outcome by the ids left in the table, the manager's counters
// and the last error, which is why they start from a known set of three sessions.
class ARMControlTest : public ARMSessionFixture {
protected:
    // A manager of its own over stores in a fresh folder, with sessions 1
    // (tag t1, user bob), 2 (t1, ann) and 3 (t2, bob).
    void restartWithThreeSessions() {
        // The old manager shuts down before its stores are replaced, and the new one is built once
        // the stores and the history path point to the new folder.
        manager->applicationShutdown();
        folders.emplace_back(new testing_util::TempDir());
        reloadWithStoresIn(folders.back()->path());
        history().path = folders.back()->path().c_str();
        manager = new ARM(Ref<IApplicationProfile>(profile.get()));
        manager->init();
        // The order of the opens gives the ids 1, 2 and 3 that the filters and the expected lists
        // use.
        open("Plain", "t1", "bob");
        open("Plain", "t1", "ann");
        open("Plain", "t2", "bob");
    }

    std::vector<std::unique_ptr<testing_util::TempDir>> folders;
};

TEST_F(ARMControlTest, AKillEndsExactlyTheSessionsTheFilterHoldsFor) {
    struct Case {
        const char* condition;  // null: no WHERE part
        std::vector<uint32_t> left;
        int32_t result;
    };
    // In the fourth row session 2 exists but belongs to ann, so the filter does not hold for the
    // session it names: the call fails with that id and ends nothing. The third row excludes 3
    // instead of naming a session to end, so 1 and 2 go. Without a condition all three end.
    const Case cases[] = {
        {"sessionTag = \"t1\"", {3}, 0},
        {"userName = \"bob\"", {2}, 0},
        {"sessionId <> \"3\"", {3}, 0},
        {"sessionId = \"2\" and userName = \"bob\"", {1, 2, 3}, code(0x89007d26)},
        {"sessionId = \"2\" and userName = \"ann\"", {1, 3}, 0},
        {nullptr, {}, 0},
    };
    for (const Case& c : cases) {
        const std::string name = c.condition ? c.condition : "(none)";
        restartWithThreeSessions();
        FilterPtr chosen = filter(c.condition);
        EXPECT_EQ(c.result, manager->killSession(chosen.get(), "admin")) << name;
        if (c.result < 0) {
            EXPECT_EQ((std::vector<std::string>{"2", "app1:2"}), lastError().arguments) << name;
        }
        EXPECT_EQ(c.left, ids()) << name;
        const uint32_t ended = static_cast<uint32_t>(3 - c.left.size());
        EXPECT_EQ(ended, manager->getNumTerminatedByUser()) << name;
        EXPECT_EQ(c.left.size(), manager->getNumOpen()) << name;
    }
}

// Sessions 1 and 3 are bob's, so the counts go from 3 open to 1 open and 2 suspended, and back to
// 3 and 0.
TEST_F(ARMControlTest, SuspendAndResumeChooseLikeAKillAndTouchOnlyTheirCandidates) {
    restartWithThreeSessions();
    FilterPtr bob = filter("userName = \"bob\"");
    ASSERT_EQ(0, manager->suspendSession(bob.get(), "pause"));
    EXPECT_EQ(1u, manager->getNumOpen());
    EXPECT_EQ(2, ARMTestAccess::numSuspended(*manager));
    // Naming a session already suspended: the session refuses and no counter moves.
    FilterPtr first = filter("sessionId = \"1\"");
    EXPECT_EQ(code(0x89007d2f), manager->suspendSession(first.get(), "again"));
    delete vor::takeLastError();
    EXPECT_EQ(2, ARMTestAccess::numSuspended(*manager));
    EXPECT_EQ(1u, manager->getNumOpen());

    FilterPtr everything = filter(nullptr);
    // No condition chooses all three, yet session 2, which is open, is passed over rather than
    // refused. Naming an open session by its id is what brings the error.
    ASSERT_EQ(0, manager->resumeSession(everything.get(), "go"));
    EXPECT_EQ(3u, manager->getNumOpen());
    EXPECT_EQ(0, ARMTestAccess::numSuspended(*manager));
    EXPECT_EQ(code(0x89007d30), manager->resumeSession(first.get(), "again"));
    delete vor::takeLastError();
    EXPECT_EQ(3u, manager->getNumOpen());
    EXPECT_EQ(0, ARMTestAccess::numSuspended(*manager));
}

// Session 2 is killed directly, not through the manager, so it stays in the table and is not
// counted as ended by a user. The tagged kill then meets a refusal from 2, still ends 1 and
// returns 0.
TEST_F(ARMControlTest, ATaggedKillGoesOnPastASessionThatRefuses) {
    restartWithThreeSessions();
    Ref<ISSN> second;
    ASSERT_EQ(0, manager->getSession(2, second));
    // Aborted on its own: its kill is refused.
    second->kill("own failure", true, nullptr);
    FilterPtr t1 = filter("sessionTag = \"t1\"");
    EXPECT_EQ(0, manager->killSession(t1.get(), "admin"));
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), ids());
    EXPECT_EQ(1u, manager->getNumTerminatedByUser());
}

TEST_F(ARMControlTest, ModificationsCheckThePriorityAndKeepTagMetadata) {
    restartWithThreeSessions();
    struct Case {
        const char* condition;
        const char* mode;
        int32_t result;
        std::vector<std::string> arguments;
    };
    // The rows build on one another. The first sets all sessions to 10000, the highest priority
    // allowed, and the last sets the two sessions of t1 to 7, so session 3 is still at 10000
    // afterwards. A mode without a priority is refused as priority 0. A tag that matches no
    // session succeeds, while an unknown id is an error.
    const Case cases[] = {
        {nullptr, "priority=10000", 0, {}},
        {nullptr, "priority=10001", code(0x89007d53), {"10001", "1", "10000"}},
        {nullptr, "mode=fast", code(0x89007d53), {"0", "1", "10000"}},
        {"sessionTag = \"none\"", "priority=5", 0, {}},
        {"sessionTag = \"t9\"", "removeSessionTagAttributes=priority", 0, {}},
        {"sessionTag = \"t1\"", "removeSessionTagAttributes=colour", 0, {}},
        {"sessionId = \"9\"", "priority=5", code(0x89007d26), {"9", "app1:9"}},
        {"sessionTag = \"t1\"", "priority=7 inheritSessionTagAttributes=TRUE", 0, {}},
    };
    for (const Case& c : cases) {
        FilterPtr chosen = filter(c.condition);
        EXPECT_EQ(c.result, manager->modifySession(chosen.get(), c.mode)) << c.mode;
        EXPECT_EQ(c.arguments, lastError().arguments) << c.mode;
    }
    Ref<ISSN> session;
    ASSERT_EQ(0, manager->getSession(1, session));
    EXPECT_EQ(7, session->getPriority());
    ASSERT_EQ(0, manager->getSession(3, session));
    EXPECT_EQ(10000, session->getPriority());
    // The tag keeps the priority for sessions made later.
    Ref<SessionMetadataConfig> config;
    ASSERT_TRUE(profile->findSessionMetadataConfig("t1", config));
    uint32_t kept = 0;
    EXPECT_TRUE(config->getPriority(kept));
    EXPECT_EQ(7u, kept);
    // This session was given no priority of its own; the 7 comes from what the tag kept.
    EXPECT_EQ(7, open("Plain", "t1")->getPriority());

    FilterPtr t1 = filter("sessionTag = \"t1\"");
    // The name is written with a capital here, so its case does not matter. Priority was the one
    // attribute kept for the tag, so the whole entry goes.
    ASSERT_EQ(0, manager->modifySession(t1.get(), "removeSessionTagAttributes=Priority"));
    EXPECT_FALSE(profile->findSessionMetadataConfig("t1", config));

    // With no open or suspended session left the all form modified nothing.
    FilterPtr everything = filter(nullptr);
    ASSERT_EQ(0, manager->killSession(everything.get(), "end"));
    EXPECT_EQ(code(0x89007d27), manager->modifySession(everything.get(), "priority=5"));
    delete vor::takeLastError();
}

TEST_F(ARMControlTest, KillingTasksNeedsASessionTheTableHolds) {
    restartWithThreeSessions();
    std::vector<TaskKillResult*> results;
    LogCollector root(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    EXPECT_EQ(code(0x89007d18), manager->killTask(0, 0, {1}, "why", results));
    delete vor::takeLastError();
    EXPECT_TRUE(root.contains("ERROR", "VOR_ASSERT: <sessionId != 0> failed File: OrkARM Line: "));
    EXPECT_EQ(code(0x89007d26), manager->killTask(0, 9, {1}, "why", results));
    EXPECT_EQ((std::vector<std::string>{"9", "app1:9"}), lastError().arguments);
    EXPECT_TRUE(results.empty());

    // No task was submitted to session 2, yet the call returns 0 and reports on both ids. The
    // results are raw pointers that the caller has to delete.
    ASSERT_EQ(0, manager->killTask(0, 2, {4, 5}, "why", results));
    EXPECT_EQ(2u, results.size());
    for (TaskKillResult* result : results) delete result;
}

}  // namespace
