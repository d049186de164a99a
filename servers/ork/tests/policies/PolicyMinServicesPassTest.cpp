/*
 * Checks the R_MinServices policy, which first meets each session's minServices, shares the rest
 * by priority and then asks the ARM for instance managers or gives some back. Most tests build
 * sessions and instance managers, run pass() and read the outcome from the held lists, the free
 * list, the log and the ARM double. Others call one step directly with a schedule filled in by
 * hand, so that its rule shows without the steps before it. Table tests call restart for each
 * case, because the policy keeps sessions, free instance managers and settings between passes.
 */
#include "testing/EventFile.h"
#include "base/KeloI18n.h"
#include "servers/ork/tests/MinServicesFixture.h"

#include <climits>
#include <cstdint>

namespace {

using policytest::Ids;
using policytest::Marks;
using policytest::PolicySession;
using policytest::PolicyTep;

// Adds to the shared fixture the means to compare warnings with their full text.
class MinServicesPassTest : public MinServicesFixture {
protected:
    // The catalogue text of the minServices warning.
    static std::string shortageText(const char* teps, const char* minServices) {
        // The expected text is built from the same catalogue the policy's message comes from, so
        // the tests fix the number and the two totals but not the wording.
        ACE_CString text;
        EXPECT_EQ(0, KeloI18n::instance()->i18n(32053, vor::ArgList{teps, minServices}, text));
        return text.c_str();
    }
    std::vector<std::string> warnings() { return log.messagesAt("WARN"); }
};

// Session 2 is settled at its minServices at once; session 1 keeps its 9
// tasks beyond its minServices and takes the 2 left over; the free
// instance managers then go out one per session per turn.
TEST_F(MinServicesPassTest, BeyondTheMinServicesTheRestIsSharedByPriority) {
    // The arguments are id, priority, waiting tasks and minServices. Of 5 instance managers 1 + 2
    // cover the minServices and 2 are left, which makes 1 + 2 = 3 for this session. The turns then
    // run t1 to session 1, t2 to 2, t3 to 1, t4 to 2, and t5 to 1, as session 2 is complete.
    Ref<PolicySession> first = session(1, 2, 10, 1);
    Ref<PolicySession> second = session(2, 1, 1, 2);
    teps(5);
    policy->pass();
    EXPECT_EQ(1u, countLines("R_MinServices::updateScheduledSsnInfo Session <1> owns tep <3>, deserves tep <3>"));
    EXPECT_EQ(1u, countLines("R_MinServices::updateScheduledSsnInfo Session <2> owns tep <2>, deserves tep <2>"));
    EXPECT_EQ((Ids{"t1", "t3", "t5"}), first->held);
    EXPECT_EQ((Ids{"t2", "t4"}), second->held);
    EXPECT_EQ((std::vector<bool>{false, false, false}), first->offerFlags);
    EXPECT_EQ(Ids{}, freeIds());
    EXPECT_EQ(0u, warnings().size());
}

// Fewer instance managers than the minServices add up to: one warning with
// the two totals, and the event; the minServices are met in priority order.
TEST_F(MinServicesPassTest, AShortageIsWarnedOnceWhileItStaysTheSame) {
    // Opened before the first pass so that the events can be counted beside the warnings: each
    // warning has to come with one event.
    testing_util::EventFile events("ork");
    ASSERT_TRUE(events.ok);
    Ref<PolicySession> first = session(1, 1, 0, 2);
    Ref<PolicySession> second = session(2, 2, 0, 2);
    std::vector<Ref<PolicyTep>> made = teps(3);
    // Session 2 starts with t1, so it needs only t2 to reach its 2. The one it holds counts among
    // the 3 available.
    holdAll(second, {made[0]});

    policy->pass();
    EXPECT_EQ(std::vector<std::string>{shortageText("3", "4")}, warnings());
    EXPECT_EQ(1u, events.messagesOf(32053).size());
    // The pairs are eligible and owned. Priority 2 is met first with 2 of the 3, and session 1
    // gets the last one although its minServices is 2.
    EXPECT_EQ(std::make_pair(1u, 1u), R_MinServicesTestAccess::counts(*policy, 1));
    EXPECT_EQ(std::make_pair(2u, 2u), R_MinServicesTestAccess::counts(*policy, 2));
    EXPECT_EQ((Ids{"t1", "t2"}), second->held);
    EXPECT_EQ(Ids{"t3"}, first->held);
    EXPECT_EQ(1u, countLines("R_MinServices::assignServiceRoundRobin Assign tep <t2> to session <2>"));

    // The same shortage again: nothing new.
    policy->pass();
    EXPECT_EQ(1u, warnings().size());
    // One instance manager fewer: the new totals.
    bool suspendPending = false;
    // t3 is held by session 1 at this point, so the removal goes through that session and lowers
    // the total from 3 to 2.
    ASSERT_TRUE(policy->removeResource(made[2].get(), suspendPending, false));
    policy->pass();
    EXPECT_EQ((std::vector<std::string>{shortageText("3", "4"), shortageText("2", "4")}), warnings());
    EXPECT_EQ(2u, events.messagesOf(32053).size());
    // A pass without sessions lets the same shortage be warned again.
    policy->removeSession(first.get());
    policy->removeSession(second.get());
    policy->pass();
    // The sessions come back with the same minServices and there are still 2 instance managers, so
    // the third warning is due to the empty pass between them and not to new totals.
    policy->addSession(first.get());
    policy->addSession(second.get());
    policy->pass();
    EXPECT_EQ(3u, warnings().size());
    EXPECT_EQ(3u, events.messagesOf(32053).size());
}

// The limit case: 3 against 1 + 2 is no shortage, as only a smaller number is warned about.
// Nothing remains for the tasks beyond the minServices, so 5 waiting tasks each change nothing.
TEST_F(MinServicesPassTest, AsManyInstanceManagersAsMinServicesMeetThemWithoutAWarning) {
    Ref<PolicySession> first = session(1, 1, 5, 1);
    Ref<PolicySession> second = session(2, 1, 5, 2);
    teps(3);
    policy->pass();
    EXPECT_EQ(1u, countLines("R_MinServices::allocateMinServices Schedule Info : total tep - 3 ; total ready "
                             "sessions - 2 ; total minServices - 3"));
    EXPECT_EQ(0u, warnings().size());
    EXPECT_EQ(Ids{"t1"}, first->held);
    EXPECT_EQ((Ids{"t2", "t3"}), second->held);
}

// The free instance managers go one per session per turn, in list order;
// a session that refuses one leaves the list and a new round starts.
TEST_F(MinServicesPassTest, FreeInstanceManagersGoRoundRobin) {
    // One line of the schedule handed to the step. The owned count is only stated and the session
    // double holds nothing, so its held list shows just what this call gave.
    struct Entry {
        uint32_t id;
        uint32_t eligible;
        uint32_t owned;
        bool refuses;
    };
    const struct {
        const char* name;
        std::vector<Entry> sessions;
        int free;
        // In the refusal case t1 goes to session 1, then session 2 refuses t2 and leaves. The new
        // round starts from the front of the list with 3 unbound, so session 1 gets t3 before
        // session 3 gets t4. The refused t2 is tried after those and stays free.
        std::vector<Ids> got;
        // (eligible, owned) written back.
        std::vector<std::pair<uint32_t, uint32_t>> written;
        // What remains in the pool: a refused instance manager, or one that no session was still
        // entitled to.
        Ids leftFree;
        std::vector<std::string> lines;
    } cases[] = {
        {"one each, then none left",
         {{1, 2, 0, false}, {2, 1, 0, false}, {3, 2, 0, false}},
         3,
         {{"t1"}, {"t2"}, {"t3"}},
         {{2, 1}, {1, 1}, {2, 1}},
         {},
         {"R_MinServices::assignServiceRoundRobin Assign scheduled sessions <3> the assign round <1> the unbound tep is "
          "<3>"}},
        {"a refusal starts a new round",
         {{1, 2, 0, false}, {2, 2, 0, true}, {3, 1, 0, false}},
         4,
         {{"t1", "t3"}, {}, {"t4"}},
         {{2, 2}, {2, 0}, {1, 1}},
         {"t2"},
         {"R_MinServices::assignServiceRoundRobin Session <2> doesn't allow to add resource!",
          "R_MinServices::assignServiceRoundRobin Assign scheduled sessions <2> the assign round <2> the unbound tep is "
          "<3>",
          "R_MinServices::assignServiceRoundRobin all sessions get enough resource!"}},
        {"sessions at or above their count leave at once",
         {{1, 1, 3, false}, {2, 0, 0, false}, {3, 2, 1, false}},
         2,
         {{}, {}, {"t1"}},
         {{1, 3}, {0, 0}, {2, 2}},
         {"t2"},
         {"R_MinServices::assignServiceRoundRobin Session <1> will release2> services when current running task "
          "finished in getNextTask()!",
          "R_MinServices::assignServiceRoundRobin all sessions get eligible resource!"}},
        {"no free instance manager",
         {{1, 2, 0, false}},
         0,
         {{}},
         {{2, 0}},
         {},
         {"R_MinServices::assignServiceRoundRobin there is no idle services, just update the session scheduling "
          "infomation!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(Marks());
        std::vector<Ref<PolicySession>> sessions;
        R_MinServices::SessionList scheduled;
        for (const Entry& entry : c.sessions) {
            sessions.push_back(session(entry.id, 1, 5, 0));
            sessions.back()->refuses = entry.refuses;
            MinServicesSessionScheduleInfo info;
            // The step works on these entries, so eligible and owned are set directly and needn't
            // agree with the tasks given to the session above.
            info.m_ssn = sessions.back().get();
            info.m_eligibleTeps = entry.eligible;
            info.m_ownedTeps = entry.owned;
            scheduled.push_back(info);
        }
        teps(c.free);
        policy->assignServiceRoundRobin(scheduled);
        for (size_t i = 0; i < sessions.size(); ++i) {
            EXPECT_EQ(c.got[i], sessions[i]->held) << "session " << c.sessions[i].id;
            // The counts are written back for sessions that got nothing as well: with no free
            // instance manager the entry 2, 0 is stored as it came, and 3 owned against 1 eligible
            // stays 1, 3.
            EXPECT_EQ(c.written[i], R_MinServicesTestAccess::counts(*policy, c.sessions[i].id))
                << "session " << c.sessions[i].id;
        }
        EXPECT_EQ(c.leftFree, freeIds());
        for (const std::string& line : c.lines) EXPECT_EQ(1u, countLines(line)) << line;
    }
}

// The number of instance managers asked for or given back follows the
// water marks and never falls below the sum of minServices.
TEST_F(MinServicesPassTest, WaterMarksAskForOrGiveBackInstanceManagers) {
    // Pending and running together make 4294967294, one below the largest uint32_t. Adding the
    // other session's 3 would wrap round to 1, so the sum has to stop at 4294967295, whichever of
    // the two sessions comes first.
    const int32_t most = INT32_MAX;
    struct Sess {
        int32_t pending;
        int32_t running;
        int32_t minServices;
    };
    const struct {
        const char* name;
        // The values are the high mark, the low mark and the preloaded count. Tasks divided by the
        // high mark give the minimum, divided by the low mark the maximum: 9 tasks at 4.0 need 3,
        // so 2 are requested beside the 1 present, and 2 tasks at 0.5 allow 4, so 2 of 6 are given
        // back.
        Marks marks;
        std::vector<Sess> sessions;
        int teps;
        // Instance managers already held by the first session (from "t1" on).
        int bound;
        // The number asked for and the number already there. A pass with enough of them can still
        // call the ARM with 0, as {0, 5} shows.
        std::vector<std::pair<uint32_t, int32_t>> requests;
        // One list for each call that gives some back, in the order they are given: the end of the
        // free list goes first.
        std::vector<Ids> releases;
        std::string line;
    } cases[] = {
        {"low mark 0.5: the free ones from the back", {1.0f, 0.5f, 0}, {{2, 0, 0}}, 6, 2, {}, {{"t6", "t5"}},
         "R_MinServices::allocateDesiredShare Finished the minServices part!  start free resource float:  Schedule "
         "Info : free tep - 4 ;"},
        {"low mark 0 never gives back", {1.0f, 0.0f, 0}, {{1, 0, 0}}, 5, 0, {{0, 5}}, {},
         "max TEP <4294967295>"},
        {"low mark 0 without sessions", {1.0f, 0.0f, 2}, {}, 5, 0, {}, {},
         "R_MinServices::checkTaskWaterMark No need to release any tep for m_taskLowWaterMark = 0.0 "},
        {"without sessions the preloaded count is both limits", {1.0f, 1.0f, 1}, {}, 3, 0, {}, {{"t3", "t2"}},
         "min TEP <1>, max TEP <1>"},
        {"preloaded tops the request up", {1.0f, 0.0f, 4}, {{0, 0, 0}}, 0, 0, {{4, 0}}, {},
         "R_MinServices::checkTaskWaterMark Set minimum TEP number as number of pre-started service <4>."},
        {"rounded up at the high mark", {4.0f, 0.0f, 0}, {{9, 0, 0}}, 1, 0, {{2, 1}}, {},
         "R_MinServices::checkTaskWaterMark Request TEP <2>"},
        {"never below the minServices", {1.0f, 0.0f, 0}, {{1, 0, 5}}, 0, 0, {{5, 0}}, {}, "min TEP <5>"},
        {"the largest count first", {1.0f, 0.0f, 0}, {{most, most, 0}, {3, 0, 0}}, 0, 0, {{4294967295u, 0}}, {},
         "R_MinServices::scheduleInit session <1> minimum services is UINT_MAX, so set m_totalMinimumServices as "
         "UINT_MAX"},
        {"the largest count last", {1.0f, 0.0f, 0}, {{3, 0, 0}, {most, most, 0}}, 0, 0, {{4294967295u, 0}}, {},
         "min TEP <4294967295>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(c.marks);
        std::vector<Ref<PolicySession>> sessions;
        for (size_t i = 0; i < c.sessions.size(); ++i) {
            sessions.push_back(session(static_cast<uint32_t>(i + 1), 1, c.sessions[i].pending, c.sessions[i].minServices));
            // Running tasks count towards the marks together with the waiting ones, so they have
            // to be set before the pass.
            sessions.back()->running = c.sessions[i].running;
        }
        std::vector<Ref<PolicyTep>> made = teps(c.teps);
        // The check is needed because some cases have no session at all, and sessions[0] would not
        // exist.
        if (c.bound > 0)
            holdAll(sessions[0], std::vector<Ref<PolicyTep>>(made.begin(), made.begin() + c.bound));
        policy->pass();
        EXPECT_EQ(c.requests, policyArm->requests);
        EXPECT_EQ(c.releases, policyArm->releases);
        EXPECT_GE(countLines(c.line), 1u) << c.line;
    }
}

// A pass takes idle instance managers back from a session that holds more
// than the larger of its minServices and what it deserves.
TEST_F(MinServicesPassTest, IdleInstanceManagersBeyondTheSessionsDueGoBack) {
    // Both t1 and t2 are held at the start. Idle ones are taken from the front until the session
    // is down to its due: with minServices 1 and no tasks that is max(1, 0) = 1, so t1 goes and t2
    // stays. A busy one is passed over even where the due is 0.
    const struct {
        const char* name;
        int32_t pending;
        int32_t minServices;
        Ids busy;
        Ids kept;
        Ids freed;
    } cases[] = {
        {"no tasks and no minServices: every idle one", 0, 0, {}, {}, {"t1", "t2"}},
        {"the minServices stay", 0, 1, {}, {"t2"}, {"t1"}},
        {"busy ones stay until they ask for work", 0, 0, {"t1"}, {"t1"}, {"t2"}},
        {"enough tasks: all stay", 2, 0, {}, {"t1", "t2"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(Marks());
        Ref<PolicySession> owner = session(1, 1, c.pending, c.minServices);
        std::vector<Ref<PolicyTep>> made = teps(2);
        holdAll(owner, made);
        owner->busy = c.busy;
        policy->pass();
        EXPECT_EQ(c.kept, owner->held);
        EXPECT_EQ(c.freed, freeIds());
    }
}

// The idle instance managers a pass takes back join the free list behind the
// ones free before, so that the one free longest is bound next; with
// ORK_LAST_FREED_FIRST in front, so that the one freed last is.
TEST_F(MinServicesPassTest, FreedInstanceManagersAreBoundAgainInTheOrderTheSettingGives) {
    // Only t3 is free before the pass, which takes back t1 and then t2. Appended, they give t3,
    // t1, t2; put in front one after the other, they give t2, t1, t3.
    const struct {
        bool lastFreedFirst;
        Ids freed;
        const char* boundNext;
    } cases[] = {
        {false, {"t3", "t1", "t2"}, "t3"},
        {true, {"t2", "t1", "t3"}, "t2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastFreedFirst ? "the one freed last first" : "the one free longest first");
        Marks marks;
        marks.lastFreedFirst = c.lastFreedFirst;
        // The setting belongs to the configuration of a policy, so each case starts a new one with
        // it.
        restart(marks);
        Ref<PolicySession> owner = session(1, 1, 0, 0);
        std::vector<Ref<PolicyTep>> made = teps(3);
        holdAll(owner, {made[0], made[1]});
        policy->pass();
        EXPECT_EQ(Ids{}, owner->held);
        EXPECT_EQ(c.freed, freeIds());
        // One task makes the session deserve one instance manager again, and the next pass binds
        // the head of the free list.
        owner->pending = 1;
        policy->pass();
        EXPECT_EQ(Ids{c.boundNext}, owner->held);
    }
}

// The first cpu factor is the process's: the policy's test access starts it afresh.
TEST_F(MinServicesPassTest, TheFastestInstanceManagersServeFirstAndTheSlowestGoFirst) {
    Ref<PolicySession> owner = session(1, 1, 2, 0);
    std::vector<Ref<PolicyTep>> made;
    const float factors[] = {1.0f, 2.0f, 2.0f};
    for (size_t i = 0; i < 3; ++i) {
        made.emplace_back(new PolicyTep(("t" + std::to_string(i + 1)).c_str(), factors[i]));
        policy->addResource(made.back().get());
        // One factor alone is not mixed. The second, 2.0 after 1.0, sets the mark, and the third
        // leaves it set although it equals the second.
        EXPECT_EQ(i > 0, R_MinServicesTestAccess::mixedCpuFactors(*policy)) << i;
    }
    policy->pass();
    // The session needs 2 of the 3 and gets the ones with factor 2.0, though t1 was added before
    // them.
    EXPECT_EQ((Ids{"t2", "t3"}), owner->held);
    EXPECT_EQ(Ids{"t1"}, freeIds());

    // With both marks at 1.0 the 2 tasks added below allow exactly 2 of the 4 instance managers,
    // so this pass also has to give 2 back.
    restart(Marks{1.0f, 1.0f, 0});
    const float others[] = {2.0f, 1.0f, 2.0f, 1.0f};
    for (size_t i = 0; i < 4; ++i) {
        made.emplace_back(new PolicyTep(("s" + std::to_string(i + 1)).c_str(), others[i]));
        policy->addResource(made.back().get());
    }
    Ref<PolicySession> small = session(1, 1, 2, 0);
    policy->pass();
    // The two with factor 1.0 go, the later added one first, and the faster s1 and s3 are left for
    // the session.
    EXPECT_EQ((std::vector<Ids>{{"s4", "s2"}}), policyArm->releases);
    EXPECT_EQ((Ids{"s1", "s3"}), small->held);
}

// Equal unserved fractions and priorities: the lower session id comes first.
TEST_F(MinServicesPassTest, TheLeftoverGoesByShareThenPriorityThenId) {
    // Created and listed as 9, 4, 6, so the expected order 4, 9, 6 can't come from the list order.
    Ref<PolicySession> nine = session(9, 1, 10, 0);
    Ref<PolicySession> four = session(4, 1, 10, 0);
    Ref<PolicySession> high = session(6, 3, 10, 0);
    MinServicesScheduleInfo totals;
    // One for each session, so all three are scheduled and the result shows the complete order.
    totals.m_leftoverTeps = 3;
    R_MinServices::SessionList ready;
    for (const Ref<PolicySession>& each : {nine, four, high}) {
        MinServicesSessionScheduleInfo info;
        info.m_ssn = each.get();
        info.m_priority = static_cast<uint32_t>(each->priority);
        // Session 6 has the highest priority but the smaller unserved fraction and still comes
        // last: priority counts only between equal fractions. Sessions 4 and 9 are equal in both,
        // which leaves the id to decide.
        info.m_share = each.get() == high.get() ? 0.25f : 0.5f;
        info.m_tasks = 10;
        ready.push_back(info);
    }
    R_MinServices::SessionList scheduled;
    EXPECT_FALSE(policy->allocateTepByUnusedShare(totals, ready, scheduled));
    std::vector<uint32_t> order;
    for (const MinServicesSessionScheduleInfo& info : scheduled) order.push_back(info.m_ssn->getId());
    EXPECT_EQ((std::vector<uint32_t>{4, 9, 6}), order);
    EXPECT_EQ(1u, countLines("R_MinServices::allocateTepByUnusedShare Session <4> got one more TEP share, now besides "
                             "the minService <0> it has eligible TEP <1>"));
}

TEST_F(MinServicesPassTest, TheScheduleRoundsUpAndStopsAtTheLargestCount) {
    const struct {
        // Used as both the high and the low mark, so one row shows both results. 9 tasks at 4.0
        // are 2.25 and round up to 3. A mark of 0 sets no minimum and no upper limit, hence 0 and
        // UINT_MAX. 3000000000 tasks at 0.5 would be 6000000000, more than 32 bits hold, so both
        // results stop at UINT_MAX.
        float mark;
        uint32_t tasks;
        uint32_t minimum;
        uint32_t maximal;
    } cases[] = {
        {1.0f, 3, 3, 3},
        {4.0f, 9, 3, 3},
        {0.5f, 3, 6, 6},
        {0.0f, 3, 0, UINT_MAX},
        {1.0f, UINT_MAX, UINT_MAX, UINT_MAX},
        {0.5f, 3000000000u, UINT_MAX, UINT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mark) + " " + std::to_string(c.tasks));
        // The marks are part of the configuration, so each row needs a policy set up with its own
        // value.
        restart(Marks{c.mark, c.mark, 0});
        EXPECT_EQ(c.minimum, policy->computeMinimumServices(c.tasks));
        EXPECT_EQ(c.maximal, policy->computeMaximalServices(c.tasks));
    }
}

}  // namespace
