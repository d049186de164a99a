/*
 * Runs single scheduling passes of the proportional policy and checks who gets which instance
 * manager. Tests add sessions and free instance managers through the fixture, call pass directly
 * and then compare shares, bound and free lists, log lines and the requests made to the resource
 * manager. Since pass runs on the calling thread, results can be read as soon as it returns. A
 * separate test checks which policy the factory makes for a name.
 */
#include "testing/ErrorExpectations.h"
#include "servers/ork/policies/OrkR_DataLocality.h"
#include "servers/ork/policies/OrkR_FCFS.h"
#include "servers/ork/policies/OrkR_MinServices.h"
#include "servers/ork/tests/PolicyFixture.h"

#include <cstdint>
#include <limits>

namespace {

using policytest::Ids;
using policytest::Marks;
using policytest::PolicySession;
using policytest::PolicyTep;

// The kind of policy the factory made, the most derived first.
std::string kindOf(IPolicy* policy) {
    // The factory answers an unknown name with a null pointer, which is turned into a word so that
    // it can stand in the same table.
    if (!policy) return "none";
    // The order matters because a cast to a base also succeeds. An R_DataLocality is an
    // R_Proportion too, so asking for R_Proportion earlier would report the wrong kind.
    if (dynamic_cast<R_DataLocality*>(policy)) return "R_DataLocality";
    if (dynamic_cast<R_MinServices*>(policy)) return "R_MinServices";
    if (dynamic_cast<R_FCFS*>(policy)) return "R_FCFS";
    if (dynamic_cast<R_Proportion*>(policy)) return "R_Proportion";
    return "other";
}

// The accepted name need not be the class name: "R_MinimumServices" makes an R_MinServices, while
// "R_MinServices" itself is refused. Blanks are not trimmed and case is not folded, so "
// R_Proportion" and "r_proportion" give nothing.
TEST(PolicyFactoryTest, NamesCompareWholeAndWithCase) {
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"R_Proportion", "R_Proportion"},     {"R_DataLocality", "R_DataLocality"},
        {"R_MinimumServices", "R_MinServices"}, {"R_FCFS", "R_FCFS"},
        {"r_proportion", "none"},             {" R_Proportion", "none"},
        {"R_Proportion ", "none"},            {"", "none"},
        {"R_MinServices", "none"},            {"r_fcfs", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        IPolicy* policy = createPolicy(c.name);
        EXPECT_EQ(c.kind, kindOf(policy));
        // The caller owns what the factory made and ends it through destory; refused names leave
        // nothing to end.
        if (policy) policy->destory();
    }
}

class PolicyPassTest : public PolicyFixture {};

TEST_F(PolicyPassTest, MissingArgumentsAreRefusedWithTheirCodes) {
    Ref<PolicyTep> leaseless(new PolicyTep("t9"));
    leaseless->withLease = false;
    Ref<ITask> task;
    Ref<ISSN> owner;
    bool suspendPending = false;
    // Kept apart from the fixture's policy, which is already configured, so that the refused init
    // meets a fresh object.
    R_Proportion* fresh = new R_Proportion();
    const struct {
        const char* name;
        std::function<void()> call;
        uint32_t code;
    } cases[] = {
        {"init", [&] { fresh->init(Ref<IARM>()); }, 0x89007d19},
        {"addResource", [&] { policy->addResource(Ref<IVorTep>()); }, 0x890084d1},
        {"removeResource", [&] { policy->removeResource(Ref<IVorTep>(), suspendPending, false); }, 0x890084d1},
        {"onContextRemoved", [&] { policy->onContextRemoved(Ref<IVorTep>()); }, 0x890084d1},
        {"getNextTask", [&] { policy->getNextTask(Ref<IVorTep>(), task, owner); }, 0x890084d1},
        {"addSession", [&] { policy->addSession(Ref<ISSN>()); }, 0x89007d18},
        {"removeSession", [&] { policy->removeSession(Ref<ISSN>()); }, 0x89007d18},
        {"addResource without a lease", [&] { policy->addResource(leaseless.get()); }, 0x89007d1b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code(c.code), raisedBy(c.call).code);
    }
    // Shows that the checks come before any change: the instance manager without a lease was not
    // put on the free list.
    EXPECT_EQ(Ids{}, freeIds());
    fresh->destory();
}

// One pass over sessions (priority, waiting tasks) and free instance
// managers: what each session deserves, what it got, and what is left.
TEST_F(PolicyPassTest, SharesFollowThePriorities) {
    // A share is instance managers times priority over total priority. With priorities 1 and 3 and
    // 8 instance managers that is 8*1/4 = 2 and 8*3/4 = 6. In the second case each first gets
    // 6*1/2 = 3; session 1 needs only 1, and its spare 2 go to session 2 in the next cycle, giving
    // 5.
    const struct {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> sessions;
        int teps;
        // Whole numbers, and no more than the session's tasks can use. With 2 instance managers
        // for three equal sessions each share is 0.666667, which rounds down to 0; the 2 left over
        // then go one each to sessions 1 and 2.
        std::vector<uint32_t> eligible;
        // In the order of assignment. In the first case session 2 is served first and takes t1 to
        // t6 from the front, so session 1 is left with t7 and t8.
        std::vector<Ids> got;
        Ids leftFree;
        std::vector<std::string> lines;
    } cases[] = {
        {"priorities 1 and 3",
         {{1, 10}, {3, 10}},
         8,
         {2, 6},
         {{"t7", "t8"}, {"t1", "t2", "t3", "t4", "t5", "t6"}},
         {},
         {"R_Proportion::allocateDesiredShare Session <2> needs TEP share (10), deserves share (6)"}},
        {"a satisfied session leaves its rest to the next cycle",
         {{1, 1}, {1, 10}},
         6,
         {1, 5},
         {{"t1"}, {"t2", "t3", "t4", "t5", "t6"}},
         {},
         {"R_Proportion::allocateDesiredShare Schedule left over tep (2) to ready sessions (1) with total priority (1)",
          "R_Proportion::allocateDesiredShare Session <2> needs TEP share (10), deserves share (5)"}},
        {"the unused shares go to the lowest session ids",
         {{1, 50}, {1, 50}, {1, 50}},
         2,
         {1, 1, 0},
         {{"t1"}, {"t2"}, {}},
         {},
         {"R_Proportion::allocateDesiredShare Session <3> needs TEP share (50), deserves share (0.666667)",
          "R_Proportion::allocateTepByUnusedShare Session <2> got one more TEP share, now it has eligible TEP - 1"}},
        {"a priority of 0 counts as 1",
         {{0, 10}, {1, 10}},
         4,
         {2, 2},
         {{"t1", "t2"}, {"t3", "t4"}},
         {},
         {"R_Proportion::scheduleInit Session <1> has bad priority 0, set it default value 1."}},
        {"more instance managers than tasks",
         {{1, 2}},
         5,
         {2},
         {{"t1", "t2"}},
         {"t3", "t4", "t5"},
         {"R_Proportion::updateScheduledSsnInfo Session <1> owns tep (2), deserves tep (2)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new policy for each case, so that sessions, records and counts of the case before
        // cannot change the shares.
        policy.reset(new R_Proportion());
        markLog();
        configure(Marks());
        std::vector<Ref<PolicySession>> sessions;
        for (size_t i = 0; i < c.sessions.size(); ++i)
            sessions.push_back(session(static_cast<uint32_t>(i + 1), c.sessions[i].first, c.sessions[i].second));
        teps(c.teps);
        policy->pass();
        for (size_t i = 0; i < sessions.size(); ++i) {
            const uint32_t id = static_cast<uint32_t>(i + 1);
            EXPECT_EQ(c.got[i], sessions[i]->held) << "session " << id;
            const std::pair<uint32_t, uint32_t> counts = R_ProportionTestAccess::counts(*policy, id);
            EXPECT_EQ(c.eligible[i], counts.first) << "session " << id;
            // The policy's own count of what a session holds has to match the session's list,
            // because later requests for work are judged by that count.
            EXPECT_EQ(c.got[i].size(), counts.second) << "session " << id;
        }
        EXPECT_EQ(c.leftFree, freeIds());
        for (const std::string& line : c.lines) EXPECT_EQ(1u, countLines(line)) << line;
    }
}

// Two equal sessions and 4 instance managers make a share of 2 each. Session 1 turns t1 down, so
// session 2 takes t2 and t3, t4 is never offered, and t1 goes back behind it.
TEST_F(PolicyPassTest, ARefusedInstanceManagerIsFreeAgainInTheSamePass) {
    Ref<PolicySession> refusing = session(1, 1, 10);
    refusing->refuses = true;
    Ref<PolicySession> taking = session(2, 1, 10);
    teps(4);
    policy->pass();
    // The refusal ends the first session's turn; the refused instance manager
    // waits at the back of the free list.
    EXPECT_EQ(Ids{"t1"}, refusing->offered);
    EXPECT_EQ((Ids{"t2", "t3"}), taking->held);
    EXPECT_EQ((Ids{"t4", "t1"}), freeIds());
    EXPECT_EQ((Ids{"t2:2", "t3:2"}), boundIds());
    // The refusing session still deserves 2 but owns 0: the refused instance manager must not stay
    // in its count.
    EXPECT_EQ(std::make_pair(2u, 0u), R_ProportionTestAccess::counts(*policy, 1));
    EXPECT_EQ(1u, countLines("R_Proportion::assignService Session <1> doesn't allow to add resource!"));
}

// A synchronous client: one task at a time, the next sent when the result
// of the one before came back, when its instance manager has been freed.
// By default each task goes to the instance manager free longest, so the
// client goes round them all; with ORK_LAST_FREED_FIRST it stays on the one
// it had, and the one free longest stays at the back, given back first.
TEST_F(PolicyPassTest, ASynchronousClientGoesRoundTheFreeInstanceManagersOrStaysOnTheOneFreedLast) {
    // Round by round without the switch, the free list goes from t1 t2 t3 to t2 t3 t1, then t3 t1
    // t2, then t1 t2 t3 and so on, which after five tasks leaves t3 t1 t2. With the switch it
    // starts as t3 t2 t1; t3 is taken from the front and put back there each time.
    const struct {
        bool lastFreedFirst;
        Ids ranOn;
        Ids freeAtTheEnd;
    } cases[] = {
        {false, {"t1", "t2", "t3", "t1", "t2"}, {"t3", "t1", "t2"}},
        // Instance managers that become ready count as freed then: t3 came last.
        {true, {"t3", "t3", "t3", "t3", "t3"}, {"t3", "t2", "t1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastFreedFirst ? "the one freed last first" : "the one free longest first");
        policy.reset(new R_Proportion());
        Marks marks;
        marks.lastFreedFirst = c.lastFreedFirst;
        configure(marks);
        Ref<PolicySession> client = session(4, 1, 0);
        const std::vector<Ref<PolicyTep>> made = teps(3);
        Ids ranOn;
        for (uint32_t n = 1; n <= c.ranOn.size(); ++n) {
            // The task and the pending count are set together: the pass decides by the count
            // whether the session takes part, and getNextTask later takes the task itself.
            client->tasks.push_back(sessiontest::makeTask(client.get(), n));
            client->pending = 1;
            policy->pass();
            ASSERT_EQ(1u, client->held.size());
            const std::string id = client->held[0];
            // Finds the object from its id: "t3" gives 3, which is index 2 in the list made above.
            const Ref<PolicyTep>& bound = made.at(static_cast<size_t>(std::stoi(id.substr(1)) - 1));
            Ref<ITask> task;
            Ref<ISSN> from;
            ASSERT_TRUE(policy->getNextTask(bound.get(), task, from));
            EXPECT_EQ(n, task->getId());
            ranOn.push_back(id);
            // Its result came back and the client has sent nothing yet.
            client->pending = 0;
            // This request frees the instance manager. The session has no task left, so the policy
            // unbinds it, and the next round starts with all three free.
            EXPECT_FALSE(policy->getNextTask(bound.get(), task, from));
            EXPECT_EQ(Ids{}, client->held);
        }
        EXPECT_EQ(c.ranOn, ranOn);
        EXPECT_EQ(c.freeAtTheEnd, freeIds());
    }
}

TEST_F(PolicyPassTest, SessionsWithoutWorkTakeNoPart) {
    Ref<PolicySession> idle = session(1, 1, 0);
    Ref<PolicySession> busy = session(2, 1, 0);
    // No waiting tasks, but three running ones. That still counts as work, so this session is
    // ready and gets t1, while the idle one is not even offered it.
    busy->running = 3;
    teps(1);
    policy->pass();
    EXPECT_EQ(Ids{}, idle->offered);
    EXPECT_EQ(Ids{"t1"}, busy->held);
    EXPECT_EQ(1u, countLines("R_Proportion::allocateDesiredShare Schedule Info : total tep - 1 ; total ready "
                             "sessions - 1 ; total priority - 1"));
}

// The limits on the number of instance managers: what the resource manager
// is asked for, and which free instance managers it is given back.
TEST_F(PolicyPassTest, WaterMarksAskForOrGiveBackInstanceManagers) {
    // Two sessions with this many tasks add up to 4294967294. Divided by a high mark of 0.5 that
    // is more than a 32-bit count can hold, so the wanted number has to stop at 4294967295.
    const int32_t most = std::numeric_limits<int32_t>::max();
    const struct {
        const char* name;
        // High mark, low mark and preloaded number. The least wanted is tasks over the high mark,
        // rounded up: 10/4 = 2.5 gives 3. The most allowed is tasks over the low mark: 2/2 = 1. A
        // low mark of 0 sets no upper limit, and a preloaded number of 3 raises a lower bound to
        // 3.
        Marks marks;
        std::vector<int32_t> pending;
        int teps;
        // Instance managers already serving the first session (from "t1" on).
        int bound;
        // How many more are asked for, and how many are held at that moment. Wanting 3 with 2 held
        // gives {1, 2}; a floor of 3 with 1 held gives {2, 1}.
        std::vector<std::pair<uint32_t, int32_t>> requests;
        // Only free ones are given back, from the back of the free list. With at most 1 allowed, 5
        // held and t1 bound, the four free ones go as t5, t4, t3, t2. With a floor of 3, the two
        // surplus ones are t5 and t4.
        std::vector<Ids> releases;
        std::string line;
    } cases[] = {
        {"high mark 4: one more", {4.0f, 0.0f, 0}, {10}, 2, 0, {{1, 2}}, {}, "min TEP (3), max TEP (0)"},
        {"high mark 1 with many tasks", {1.0f, 0.0f, 0}, {6000000}, 0, 0, {{6000000, 0}}, {},
         "Request TEP (6000000)"},
        {"no mark and no tasks: the reset", {0.0f, 0.0f, 0}, {}, 0, 0, {{0, 0}}, {},
         "Reset resource request to 0 since current TEP meets minimum TEP required."},
        {"low mark 2: the free ones from the back", {2.0f, 2.0f, 0}, {2}, 5, 1, {}, {{"t5", "t4", "t3", "t2"}},
         "Actually release free TEP (4), reset resource request to 0."},
        {"low mark 0 never gives back", {1.0f, 0.0f, 0}, {1}, 3, 0, {}, {}, "No need to release any tep."},
        {"preloaded floor, none held", {1.0f, 0.0f, 3}, {}, 0, 0, {{3, 0}}, {},
         "Set minimum TEP number as number of pre-started service (3)."},
        {"preloaded floor, one held", {1.0f, 0.0f, 3}, {}, 1, 0, {{2, 1}}, {}, "Request TEP (2)"},
        {"preloaded floor, more held", {1.0f, 0.0f, 3}, {}, 5, 0, {}, {}, "No need to release any tep."},
        {"preloaded floor under the low mark", {1.0f, 1.0f, 3}, {}, 5, 0, {}, {{"t5", "t4"}},
         "Set maximum TEP number as number of pre-started service (3)."},
        // The largest count cannot be rounded up past itself.
        {"more tasks than counts", {0.5f, 0.0f, 0}, {most, most}, 0, 0, {{4294967295u, 0}}, {},
         "min TEP (4294967295)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        policy.reset(new R_Proportion());
        markLog();
        // The resource manager object outlives the policy of each case, so its recorded requests
        // and releases are emptied before the next pass.
        policyArm->requests.clear();
        policyArm->releases.clear();
        configure(c.marks);
        for (size_t i = 0; i < c.pending.size(); ++i) session(static_cast<uint32_t>(i + 1), 1, c.pending[i]);
        std::vector<Ref<PolicyTep>> made = teps(c.teps);
        for (int i = 0; i < c.bound; ++i) {
            bool suspendPending = false;
            // An instance manager starts out free. It is taken out before it is bound to session
            // 1, or it would be on both lists and be counted twice against the limits.
            policy->removeResource(made[static_cast<size_t>(i)].get(), suspendPending, false);
            R_ProportionTestAccess::bind(*policy, made[static_cast<size_t>(i)].get(), 1);
        }
        policy->pass();
        EXPECT_EQ(c.requests, policyArm->requests);
        EXPECT_EQ(c.releases, policyArm->releases);
        EXPECT_GE(countLines(c.line), 1u) << c.line;
    }
}

}  // namespace
