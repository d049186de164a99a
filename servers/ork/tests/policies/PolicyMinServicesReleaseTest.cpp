/*
 * Checks when the minimum-services policy keeps an instance manager with its session, when it
 * unbinds one, and how that one returns to the free list. The first tests call a configured policy
 * directly: holdAll gives instance managers to a session without a pass, and the outcome is read
 * from the free and bound lists, the session's own lists and the log. The last two start the
 * policy through init with a profile, so passes run on its scheduling thread and one of them must
 * wait for log lines before it goes on.
 */
#include "testing/ErrorExpectations.h"
#include "servers/ork/tests/MinServicesFixture.h"

#include <functional>

namespace {

using policytest::Ids;
using policytest::Marks;
using policytest::PolicySession;
using policytest::PolicyTep;

class MinServicesReleaseTest : public MinServicesFixture {
protected:
    // Only the answer is of interest here, so the task and the owning session are dropped. A false
    // answer alone does not tell an unbind from an idle session; the callers look at the free and
    // bound lists for that.
    bool nextTask(const Ref<PolicyTep>& tep) {
        Ref<ITask> task;
        Ref<ISSN> owner;
        return policy->getNextTask(tep.get(), task, owner);
    }
    // A session that hands out one task for ever.
    Ref<PolicySession> busySession(uint32_t id, int32_t minServices) {
        Ref<PolicySession> made = session(id, 1, 10, minServices);
        // With an endless task a false answer in these tests can only come from the surplus rule,
        // never from a session that has run dry.
        made->endless = true;
        made->endlessTask = sessiontest::makeTask(made.get(), 1);
        return made;
    }
};

TEST_F(MinServicesReleaseTest, MissingArgumentsAreRefusedWithTheirCodes) {
    Ref<PolicyTep> leaseless(new PolicyTep("t9"));
    leaseless->withLease = false;
    Ref<ITask> task;
    Ref<ISSN> owner;
    bool suspendPending = false;
    // A second policy, so that init is refused on an object that was never set up and the
    // fixture's policy stays usable for the other calls. It is held by a plain pointer and has to
    // be ended by hand below.
    R_MinServices* fresh = new R_MinServices();
    const struct {
        const char* name;
        // The calls capture the locals by reference, so they may run only while this test's
        // variables are alive.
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
    // A refused call must leave no record behind. This matters most for t9, which is a real object
    // and fails only on its missing lease.
    EXPECT_EQ(Ids{}, freeIds());
    fresh->destory();
}

// An instance manager serves its session while the session holds no more
// than the larger of its minServices and what it deserves; each surplus
// one is unbound when it asks for work.
TEST_F(MinServicesReleaseTest, ASessionKeepsUpToItsDue) {
    // The limit is max(eligible, minServices). In the first case it is max(2, 3) = 3 and three are
    // held, so none is surplus. In the second it is max(1, 0) = 1 with two held: t1 asks first, is
    // unbound and gets false, which leaves one, so t2 is served. In the third it is max(3, 1) = 3
    // with two held.
    const struct {
        const char* name;
        uint32_t eligible;
        int32_t minServices;
        int held;
        std::vector<bool> answers;
        Ids freed;
    } cases[] = {
        {"eligible 2, minServices 3, holding 3", 2, 3, 3, {true, true, true}, {}},
        {"eligible 1, minServices 0, holding 2", 1, 0, 2, {false, true}, {"t1"}},
        {"eligible 3, minServices 1, holding 2", 3, 1, 2, {true, true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart(Marks());
        Ref<PolicySession> owner = busySession(4, c.minServices);
        std::vector<Ref<PolicyTep>> made = teps(c.held);
        holdAll(owner, made);
        // Sets what session 4 deserves directly instead of running a pass, which would work out a
        // share of its own and could bind more.
        R_MinServicesTestAccess::setEligible(*policy, 4, c.eligible);
        // The order of asking decides who is surplus: the count drops with the first unbind, so a
        // later one may stay.
        for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(c.answers[i], nextTask(made[i])) << i;
        EXPECT_EQ(c.freed, freeIds());
        EXPECT_EQ(c.freed, owner->removed);
        owner->endlessTask = Ref<ITask>();
    }
}

// A session with nothing for its instance manager keeps it, idle and bound.
TEST_F(MinServicesReleaseTest, AnIdleInstanceManagerStaysBound) {
    Ref<PolicySession> owner = session(4, 1, 0, 0);
    std::vector<Ref<PolicyTep>> made = teps(1);
    holdAll(owner, made);
    // One held and one deserved: the instance manager is not surplus, so the false answer below
    // comes from the lack of tasks.
    R_MinServicesTestAccess::setEligible(*policy, 4, 1);
    EXPECT_FALSE(nextTask(made[0]));
    EXPECT_EQ(1u, countLines("R_MinServices::getNextTask tep <t1> couldn't get next task from session <4>, but TEP was "
                             "already removed from session. Did not unbind from session."));
    EXPECT_EQ(Ids{"t1"}, owner->held);
    // The policy's record and the session's list must agree that t1 stays. If only one of them
    // dropped it, a later pass would count the session's instance managers wrongly.
    EXPECT_EQ(Ids{"t1:4"}, boundIds());
    EXPECT_EQ(0, made[0]->removeContexts.load());
}

TEST_F(MinServicesReleaseTest, AFreeInstanceManagerAskingForWorkGetsNothing) {
    // The session has 10 waiting tasks, yet t1 gets none of them: asking for work serves only an
    // instance manager already bound, and binding is the work of a pass.
    session(4, 1, 10, 0);
    std::vector<Ref<PolicyTep>> made = teps(1);
    EXPECT_FALSE(nextTask(made[0]));
    EXPECT_EQ(1u, countLines("R_MinServices::getNextSsn exit - TEP <t1> not in policy."));
    EXPECT_EQ(Ids{"t1"}, freeIds());
}

// The instance managers of a session the policy no longer has are unbound
// when they ask, with context removal first where the session uses one.
TEST_F(MinServicesReleaseTest, InstanceManagersOfARemovedSessionAreUnboundWhenTheyAsk) {
    for (bool commonData : {false, true}) {
        SCOPED_TRACE(commonData ? "with common data" : "without common data");
        restart(Marks());
        Ref<PolicySession> owner = session(4, 1, 10, 0);
        owner->commonData = commonData;
        std::vector<Ref<PolicyTep>> made = teps(2);
        holdAll(owner, made);
        // From here t2 names no session while the policy's record still says 4. Such a mismatch is
        // logged as an error and t2 is left bound, because the unbind is done only when both sides
        // name the same session.
        made[1]->contextSession = Ref<ISSN>();
        // Removing the session leaves the bound records of t1 and t2 in place; they are dealt with
        // one by one when each asks.
        policy->removeSession(owner.get());

        EXPECT_FALSE(nextTask(made[0]));
        EXPECT_FALSE(nextTask(made[1]));
        // The context removal is requested in both variants. They differ in whether the policy
        // waits for its completion before it frees t1.
        EXPECT_EQ(1, made[0]->removeContexts.load());
        EXPECT_EQ(1u, countLines("R_MinServices::getNextSsn Session <4> is no longer in the policy - unbind TEP<t1>."));
        EXPECT_EQ(1u, countLines("R_MinServices::getNextSsn TepInfo for TEP<t2> indicates AssignedSSN<4>, but TEP "
                                 "indicates SSN<none>.",
                                 "ERROR"));
        if (commonData) {
            EXPECT_EQ((Ids{"t1:4", "t2:4"}), boundIds());
            EXPECT_EQ(Ids{}, freeIds());
            policy->onContextRemoved(made[0].get());
        }
        // Both variants end alike: t1 is free and t2 still carries its record for session 4.
        EXPECT_EQ(Ids{"t2:4"}, boundIds());
        EXPECT_EQ(Ids{"t1"}, freeIds());
    }
}

TEST_F(MinServicesReleaseTest, FreeingAndForgettingInstanceManagers) {
    Ref<PolicySession> owner = session(4, 1, 10, 0);
    std::vector<Ref<PolicyTep>> made = teps(4);
    // Starting position: t1 and t2 are held by session 4, t3 and t4 are free, and t9 is unknown to
    // the policy.
    holdAll(owner, {made[0], made[1]});
    Ref<PolicyTep> stranger(new PolicyTep("t9"));
    bool suspendPending = false;

    // Already free: nothing changes, and the line is still written.
    policy->onContextRemoved(made[2].get());
    EXPECT_EQ((Ids{"t3", "t4"}), freeIds());
    EXPECT_EQ(1u, countLines("R_MinServices::onContextRemoved tep <t3> unbounded."));

    // Given back by its session, with a failing context removal; a hole in
    // the list keeps nothing else from being freed.
    made[0]->removeContextResult = code(0x890084e2);
    // The assertion is collected from the root logger, not from the policy's own one, and the
    // collector has to exist before the call that writes the line.
    testing_util::LogCollector root(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    policy->returnResources({Ref<IVorTep>(), made[0].get()});
    EXPECT_TRUE(root.contains("ERROR", "VOR_ASSERT: <tep != 0> failed"));
    // t1 joins at the back, behind t3 and t4, although its context removal failed: the failure is
    // logged but does not keep it bound. The logged S34018 matches the low 16 bits of 0x890084e2,
    // as 0x84e2 is 34018.
    EXPECT_EQ((Ids{"t3", "t4", "t1"}), freeIds());
    EXPECT_EQ(Ids{"t1"}, owner->removed);
    EXPECT_EQ(1u, countLines("R_MinServices::returnResources Code[S34018]"));

    // Forgotten: bound, free, and an unknown one.
    EXPECT_TRUE(policy->removeResource(made[1].get(), suspendPending, false));
    EXPECT_TRUE(policy->removeResource(made[2].get(), suspendPending, false));
    // An unknown instance manager gives false and a warning, and the lists stay as they were.
    EXPECT_FALSE(policy->removeResource(stranger.get(), suspendPending, false));
    EXPECT_EQ((Ids{"t4", "t1"}), freeIds());
    EXPECT_EQ(Ids{}, boundIds());
    // The session hears of t2 because it was still bound when it was forgotten. t3 was free, so
    // there was no session to tell.
    EXPECT_EQ((Ids{"t1", "t2"}), owner->removed);
    EXPECT_EQ(1u, countLines("R_MinServices::removeResource Tep <t9> doesn't exist in proportion policy", "WARN"));

    policy->returnResources({});
    EXPECT_EQ(1u, countLines("R_MinServices::returnResources return total tep 0"));
}

// An instance manager of a session with common data goes back to the free
// list only when its context removal completes.
TEST_F(MinServicesReleaseTest, WithCommonDataAGivenBackInstanceManagerWaitsForItsContextRemoval) {
    Ref<PolicySession> owner = session(4, 1, 10, 0);
    owner->commonData = true;
    std::vector<Ref<PolicyTep>> made = teps(1);
    holdAll(owner, made);
    policy->returnResources({made[0].get()});
    EXPECT_EQ(1, made[0]->removeContexts.load());
    // The return has only asked for the context removal. Until onContextRemoved arrives t1 keeps
    // its record, so no pass can give it to another session while the old context may still be
    // there.
    EXPECT_EQ(Ids{"t1:4"}, boundIds());
    policy->onContextRemoved(made[0].get());
    EXPECT_EQ(Ids{}, boundIds());
    EXPECT_EQ(Ids{"t1"}, freeIds());
}

// An instance manager that comes back twice (an unbind and a session's own
// return crossing) is free once, so one pass cannot hand it to two sessions.
TEST_F(MinServicesReleaseTest, AnInstanceManagerGivenBackTwiceIsFreeOnce) {
    Ref<PolicySession> first = session(1, 1, 5, 0);
    Ref<PolicySession> second = session(2, 1, 5, 0);
    std::vector<Ref<PolicyTep>> made = teps(1);
    holdAll(first, made);
    policy->returnResources({made[0].get()});
    // Once freed, the instance manager no longer names a session, so the second return arrives
    // without one.
    made[0]->contextSession = Ref<ISSN>();
    policy->returnResources({made[0].get()});
    policy->addResource(made[0].get());
    policy->onContextRemoved(made[0].get());
    EXPECT_EQ(Ids{"t1"}, freeIds());
    // Three more arrivals follow the first return. Two of them write this line, and none adds a
    // record.
    EXPECT_EQ(2u, countLines("R_MinServices::addResource tep <t1> is already in the policy, not added again."));

    policy->pass();
    // The sum is checked because it does not matter which session is chosen. A second free record
    // would show up as a second offer.
    EXPECT_EQ(1u, first->offered.size() + second->offered.size());
}

TEST_F(MinServicesReleaseTest, FeedingSessionsAndInstanceManagers) {
    // Without sessions the first instance manager wakes nothing.
    std::vector<Ref<PolicyTep>> made = teps(1);
    bool suspendPending = false;
    // Empties the policy again, so that the next instance manager added is once more the first,
    // this time with a session waiting.
    policy->removeResource(made[0].get(), suspendPending, false);
    Ref<PolicySession> first = session(1, 3, 5, 2);
    made = teps(2);
    // Exactly one line: the t1 added without sessions did not write it, and neither did the second
    // of the two new ones, which was no longer the first.
    EXPECT_EQ(1u, countLines("First tep to add in while sessions are pending, start scheduling ."));

    Ref<PolicyTep> going(new PolicyTep("t8"));
    going->available = false;
    policy->addResource(going.get());
    EXPECT_EQ(1u, countLines("R_MinServices::addResource tepId: <t8> not valid.  Not added to policy"));
    EXPECT_EQ((Ids{"t1", "t2"}), freeIds());

    // Added again: one record with the values read the second time.
    first->priority = 7;
    first->minServices = 1;
    policy->addSession(first.get());
    // The session was first added with priority 3 and minServices 2. Adding it again overwrites
    // these with 7 and 1 under the same id instead of making a second record.
    EXPECT_EQ(1u, R_MinServicesTestAccess::sessionCount(*policy));
    EXPECT_EQ(std::make_pair(7u, 1u), R_MinServicesTestAccess::stored(*policy, 1));

    Ref<PolicySession> holding = session(2, 1, 5, 0);
    // Makes the session itself report an instance manager; the policy has no bound record for t0.
    // That is enough for onMoreTask to return early.
    holding->held.push_back("t0");
    Ref<PolicySession> stranger(new PolicySession(9, 1, 1));
    policy->onMoreTask(holding.get());
    policy->onMoreTask(first.get());
    // Takes out both free instance managers, so that the same call for the same session now takes
    // the branch without a free resource.
    policy->removeResource(made[0].get(), suspendPending, false);
    policy->removeResource(made[1].get(), suspendPending, false);
    policy->onMoreTask(first.get());
    policy->removeSession(stranger.get());
    std::vector<std::string> lines;
    // Keeps the lines that start with one of the two prefixes, in the order written. The three
    // expected ones belong to the three onMoreTask calls; removing the unknown session 9 adds
    // none.
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line.rfind("R_MinServices::onMoreTask", 0) == 0 || line.rfind("R_MinServices::removeSession", 0) == 0)
            lines.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"R_MinServices::onMoreTask Session <2> already got resource, return.",
                                        "R_MinServices::onMoreTask more tasks triggered scheduling.",
                                        "R_MinServices::onMoreTask more tasks come, but no free resource currently."}),
              lines);
}

// The policy started as its resource manager starts it.
class MinServicesThreadTest : public ProfileTest {
protected:
    // The order counts: the profile is loaded before the resource manager object is built on it,
    // and init comes last because it reads the scheduling values through that object.
    void start(const std::string& consumerAttributes) {
        profile = new ApplicationProfile();
        load(profileXml("<Consumer applicationName=\"app1\" consumerId=\"/c1\" " + consumerAttributes + "/>"
                        "<Service name=\"S\" default=\"true\"><osTypes/></Service>"));
        arm = new policytest::PolicyARM(Ref<IApplicationProfile>(profile.get()));
        policy.reset(new R_MinServices());
        policy->init(arm.get());
    }

    struct End {
        void operator()(R_MinServices* policy) const { policy->destory(); }
    };
    testing_util::LogCollector log{"ork.policy.R_MinimumServices"};
    Ref<policytest::PolicyARM> arm;
    // Declared last and therefore destroyed first, while arm and log still exist. The deleter goes
    // through destory, the way the policy is ended elsewhere in these tests.
    std::unique_ptr<R_MinServices, End> policy;
};

// The preloaded number counts only when preStartApplication is true: the profile says 3 in both
// cases, but the first one must read 0.
TEST_F(MinServicesThreadTest, InitReadsTheSchedulingValuesOfTheProfile) {
    const struct {
        const char* preStart;
        const char* line;
    } cases[] = {
        {"false", "R_MinServices::init taskHighWaterMark = 4 taskLowWaterMark = 0.5 sessionSchedulingInterval = "
                  "3600000 numOfPreloadedServices = 0"},
        {"true", "R_MinServices::init taskHighWaterMark = 4 taskLowWaterMark = 0.5 sessionSchedulingInterval = "
                 "3600000 numOfPreloadedServices = 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preStart);
        start(std::string("sessionSchedulingInterval=\"3600000\" taskHighWaterMark=\"4\" taskLowWaterMark=\"0.5\" "
                          "numOfPreloadedServices=\"3\" preStartApplication=\"") +
              c.preStart + "\"");
        EXPECT_TRUE(log.contains("DEBUG", c.line));
        // Ends the running policy before the next round replaces the profile and the resource
        // manager object it was started with.
        policy.reset();
    }
}

// Passes an hour apart: the pass that serves the session is the one the
// first instance manager asks for.
TEST_F(MinServicesThreadTest, TheFirstInstanceManagerForWaitingSessionsStartsAPassAtOnce) {
    start("sessionSchedulingInterval=\"3600000\"");
    // The thread's opening pass must have begun on an empty policy before anything is added.
    // Otherwise that pass could serve the session, and the test would not show that the new
    // instance manager asked for one. The next timed pass is 3600000 ms away, far beyond the 30000
    // ms waits.
    ASSERT_TRUE(
        log.waitFor("DEBUG", "R_MinServices::scheduleInit Entered: bound tep (0) unbound tep (0)", nullptr, 30000));
    Ref<PolicySession> waiting(new PolicySession(1, 1, 5));
    // The session goes in first, since the immediate pass is asked for only when an instance
    // manager arrives while sessions are waiting.
    policy->addSession(waiting.get());
    Ref<PolicyTep> first(new PolicyTep("t1"));
    policy->addResource(first.get());
    EXPECT_TRUE(log.waitFor("DEBUG", "R_MinServices::assignServiceRoundRobin Assign tep <t1> to session <1>", nullptr,
                            30000));
    // Stopping twice: the second does nothing.
    R_MinServicesTestAccess::stopThread(*policy);
    R_MinServicesTestAccess::stopThread(*policy);
    policy.reset();
    size_t exits = 0;
    for (const std::string& line : log.messagesAt("DEBUG"))
        if (line == "R_MinServices::schedulingThread Min Services Scheduling Exit ...") ++exits;
    // Two stops and the end of the policy must leave a single exit line, as the thread ends once.
    EXPECT_EQ(1u, exits);
    EXPECT_EQ(Ids{"t1"}, waiting->held);
}

}  // namespace
