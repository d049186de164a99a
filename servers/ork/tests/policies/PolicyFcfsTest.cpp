/*
 * Runs the R_FCFS policy against session, instance manager and ARM doubles and checks who gets
 * what through the lists those doubles record. FcfsTest attaches the ARM double without calling
 * init, so a test decides itself when houseKeeping runs and can check the pool right after it.
 * FcfsTimerTest calls init instead and leaves housekeeping to the policy, so its tests wait for
 * results and take the session's lock to read them. In both, sessions and instance managers are
 * added first, housekeeping or getNextTask then acts on the head of the session list, and the
 * policy is ended through its own destory call.
 */
#include "testing/ErrorExpectations.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "servers/ork/tests/PolicyDoubles.h"

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>

namespace {

using policytest::Ids;
using policytest::PolicySession;
using policytest::PolicyTep;

// Lets unique_ptr end the policy through destory() in place of delete. A policy.reset() therefore
// blocks for as long as destory() waits for a running housekeeping.
struct FcfsEnd {
    void operator()(R_FCFS* policy) const { policy->destory(); }
};

class FcfsTest : public ::testing::Test {
protected:
    // Takes the place of init: the ARM is known to the policy, but housekeeping happens only where
    // a test calls it.
    void SetUp() override { R_FCFSTestAccess::attach(*policy, arm.get()); }

    // The priority is fixed at 1, since the order of the calls alone decides which session is
    // first. The session is listed at once; a test that needs it outside the policy builds a
    // PolicySession directly.
    Ref<PolicySession> session(uint32_t id, int32_t queued) {
        Ref<PolicySession> made(new PolicySession(id, 1, queued));
        policy->addSession(made.get());
        return made;
    }
    // Instance managers "t1".."t<count>", added to the pool in that order.
    std::vector<Ref<PolicyTep>> teps(int count) {
        // Numbering restarts at t1 on each call, so a second call on the same policy would add
        // different objects under the same names.
        std::vector<Ref<PolicyTep>> made;
        for (int i = 1; i <= count; ++i) {
            made.emplace_back(new PolicyTep(("t" + std::to_string(i)).c_str()));
            policy->addResource(made.back().get());
        }
        return made;
    }
    // An instance manager given back by a session with common data: it
    // waits for the removal of its context.
    Ref<PolicyTep> waitingTep(const char* id) {
        Ref<PolicyTep> tep(new PolicyTep(id));
        // This owner is not added to the policy, so it can't become the first session and change
        // who is served. It only marks the instance manager as coming from a session with common
        // data.
        Ref<PolicySession> owner(new PolicySession(99, 1, 0));
        owner->commonData = true;
        tep->contextSession = owner.get();
        policy->returnResources({tep.get()});
        return tep;
    }
    Ids freeIds() { return R_FCFSTestAccess::freeIds(*policy); }
    Ids waitingIds() { return R_FCFSTestAccess::waitingIds(*policy); }

    testing_util::LogCollector log{"ork.policy.R_FCFS"};
    Ref<policytest::PolicyARM> arm{new policytest::PolicyARM(Ref<IApplicationProfile>())};
    // Declared last and so destroyed first: the policy ends while the ARM double and the log
    // collector still exist.
    std::unique_ptr<R_FCFS, FcfsEnd> policy{new R_FCFS()};
};

TEST_F(FcfsTest, MissingArgumentsAreRefusedWithTheirCodes) {
    Ref<ITask> task;
    Ref<ISSN> owner;
    bool suspendPending = false;
    // The init case gets a policy of its own because the fixture's one already has its ARM
    // attached. It is a plain pointer without FcfsEnd, so the test has to call destory() at the
    // end.
    R_FCFS* fresh = new R_FCFS();
    // The calls capture the locals by reference and run in the loop below, while those are alive.
    // A null instance manager gives one code in all four calls that take one, a null session
    // another in both of its calls, and a null ARM a third.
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code(c.code), raisedBy(c.call).code);
    }
    fresh->destory();
}

// Only the first session is served: the second gets neither instance
// managers nor tasks while the first stays, even with nothing queued in it.
TEST_F(FcfsTest, OnlyTheFirstSessionIsServed) {
    // Nothing is queued here, yet the session stays at the head and blocks the second one, which
    // has both a queue and a task.
    Ref<PolicySession> first = session(1, 0);
    Ref<PolicySession> second = session(2, 3);
    second->tasks.push_back(sessiontest::makeTask(second.get(), 4));
    std::vector<Ref<PolicyTep>> made = teps(2);

    policy->houseKeeping();
    EXPECT_EQ((Ids{"t1", "t2"}), freeIds());
    Ref<ITask> task;
    Ref<ISSN> from;
    // No task comes back, but the owner is still set to the first session, so a caller can't take
    // a filled owner as a sign of success.
    EXPECT_FALSE(policy->getNextTask(made[0].get(), task, from));
    EXPECT_EQ(first.get(), static_cast<PolicySession*>(from.get()));
    EXPECT_EQ(1u, second->tasks.size());

    first->pending = 2;
    // The notice alone moves nothing: the pool is unchanged until the next housekeeping.
    policy->onMoreTask(first.get());
    EXPECT_EQ((Ids{"t1", "t2"}), freeIds());
    policy->houseKeeping();
    EXPECT_EQ((Ids{"t1", "t2"}), first->held);
    // The flag is the removeIfIdle argument: this policy offers with true, so the session may let
    // an instance manager go once it is idle.
    EXPECT_EQ((std::vector<bool>{true, true}), first->offerFlags);
    EXPECT_EQ(Ids{}, second->offered);
    EXPECT_EQ(Ids{}, freeIds());
}

// A session listed twice is served until it is removed twice.
TEST_F(FcfsTest, ASessionAddedTwiceIsListedTwice) {
    Ref<PolicySession> twice = session(1, 1);
    // The list is now 1, 1 and, after the next line, 2.
    policy->addSession(twice.get());
    Ref<PolicySession> later = session(2, 1);
    std::vector<Ref<PolicyTep>> made = teps(1);
    Ref<ITask> task;
    Ref<ISSN> from;
    // Each turn asks for the owner and then removes session 1 once: the list goes from 1, 1, 2 to
    // 1, 2 and then to 2. The third removal finds session 1 no longer listed and must pass
    // quietly.
    const uint32_t expected[] = {1, 1, 2};
    for (uint32_t id : expected) {
        policy->getNextTask(made[0].get(), task, from);
        EXPECT_EQ(id, from->getId());
        policy->removeSession(twice.get());
    }
}

// Housekeeping asks for one more instance manager when the first session's
// queue is longer than the free and waiting ones together, before it hands
// out the free ones.
TEST_F(FcfsTest, HousekeepingAsksForMoreBeforeItHandsOutTheFreeOnes) {
    // Counts the requests made before each offer.
    class CountingSession : public PolicySession {
    public:
        CountingSession(policytest::PolicyARM* arm, int32_t queued) : PolicySession(1, 1, queued), arm_(arm) {}
        // Notes how many requests the ARM had received when the offer arrived, then accepts or
        // refuses as the base class does. The ARM's lock is released before the base call, so the
        // two are not nested.
        bool addResource(const Ref<IVorTep>& tep, bool removeIfIdle) override {
            {
                std::lock_guard<std::mutex> guard(arm_->lock);
                requestsAtOffer.push_back(arm_->requests.size());
            }
            return PolicySession::addResource(tep, removeIfIdle);
        }
        std::vector<size_t> requestsAtOffer;

    private:
        policytest::PolicyARM* arm_;
    };
    // A request is recorded as the number asked for and a count that equals the free ones. With 5
    // queued against 2 free and 1 waiting, 5 > 3 gives {1, 2}: one more, whatever the gap, and the
    // waiting one isn't in the 2. With 3 against 3 the queue is not longer, so nothing is asked.
    const struct {
        const char* name;
        int32_t queued;
        int free;
        bool waiting;
        std::vector<std::pair<uint32_t, int32_t>> requests;
    } cases[] = {
        {"5 queued, 2 free, 1 waiting", 5, 2, true, {{1, 2}}},
        {"3 queued, 3 free", 3, 3, false, {}},
        {"3 queued, 2 free, 1 waiting", 3, 2, true, {}},
        {"1 queued, none free", 1, 0, false, {{1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        policy.reset(new R_FCFS());
        // SetUp attached the ARM only to the first policy, so each new one needs it again. The ARM
        // double is shared by all cases, hence the clearing of its requests.
        R_FCFSTestAccess::attach(*policy, arm.get());
        arm->requests.clear();
        Ref<CountingSession> first(new CountingSession(arm.get(), c.queued));
        policy->addSession(first.get());
        std::vector<Ref<PolicyTep>> made = teps(c.free);
        Ref<PolicyTep> waiting;
        if (c.waiting) waiting = waitingTep("w1");
        policy->houseKeeping();
        EXPECT_EQ(c.requests, arm->requests);
        // One entry per free instance manager, each equal to the final number of requests. With 2
        // free and 1 request that is {1, 1}; offers made before the request would have recorded
        // {0, 0}.
        EXPECT_EQ(std::vector<size_t>(static_cast<size_t>(c.free), c.requests.size()), first->requestsAtOffer);
        EXPECT_EQ(static_cast<size_t>(c.free), first->held.size());
        EXPECT_EQ(c.waiting ? Ids{"w1"} : Ids{}, waitingIds());
    }
}

// A refused instance manager goes back to the pool only while it is available.
TEST_F(FcfsTest, ARefusedInstanceManagerReturnsOnlyWhenStillAvailable) {
    Ref<PolicySession> refusing = session(1, 2);
    refusing->refuses = true;
    std::vector<Ref<PolicyTep>> made = teps(2);
    // Done after the pool took it in, because addResource turns away an instance manager that
    // isn't available. Both are then offered and refused, and only t1 passes the check on the way
    // back.
    made[1]->available = false;
    policy->houseKeeping();
    EXPECT_EQ((Ids{"t1", "t2"}), refusing->offered);
    EXPECT_EQ(Ids{"t1"}, freeIds());
    EXPECT_TRUE(log.contains("DEBUG", "R_FCFS::addResource tepId: <t2> not valid.  Not added to policy"));
}

// Given back: straight to the pool, or for a session with common data
// through the waiting instance managers until the context is removed.
TEST_F(FcfsTest, GivenBackInstanceManagersWaitOnlyForCommonData) {
    Ref<PolicySession> plain(new PolicySession(3, 1, 0));
    Ref<PolicyTep> straight(new PolicyTep("t1"));
    straight->contextSession = plain.get();
    // The context removal reports a code, yet the instance manager still reaches the pool and the
    // code is only logged. Its low half, 0x84e2, is the 34018 in the expected line.
    straight->removeContextResult = code(0x890084e2);
    policy->returnResources({straight.get()});
    EXPECT_EQ(Ids{"t1"}, freeIds());
    EXPECT_EQ(1, straight->removeContexts.load());
    EXPECT_TRUE(log.contains("DEBUG", "R_FCFS::returnResources Code[S34018]"));
    EXPECT_TRUE(log.contains("DEBUG", "R_FCFS::returnResources Finished, Session id: <3> numRes: <1> FreePoolSize: "
                                      "<1> waitingRmCnxt: < 0>"));

    Ref<PolicyTep> waiting = waitingTep("t2");
    EXPECT_EQ(1, waiting->removeContexts.load());
    EXPECT_EQ(Ids{"t2"}, waitingIds());
    EXPECT_EQ(Ids{"t1"}, freeIds());
    // The report of the removed context moves t2 from the waiting ones to the back of the pool,
    // behind t1.
    policy->onContextRemoved(waiting.get());
    EXPECT_EQ(Ids{}, waitingIds());
    EXPECT_EQ((Ids{"t1", "t2"}), freeIds());

    // An empty list has no instance manager to read a session from, so the log names none and the
    // pool stays at 2.
    policy->returnResources({});
    EXPECT_TRUE(log.contains("DEBUG", "R_FCFS::returnResources Finished, Session id: <none> numRes: <0> FreePoolSize: "
                                      "<2> waitingRmCnxt: < 0>"));
}

// An instance manager already in the pool is not added again, whichever
// road brings it back: one pool entry can go to one session only.
TEST_F(FcfsTest, AnInstanceManagerIsInThePoolOnce) {
    std::vector<Ref<PolicyTep>> made = teps(1);
    policy->onContextRemoved(made[0].get());
    policy->addResource(made[0].get());
    EXPECT_EQ(Ids{"t1"}, freeIds());
    // With 2 queued, this session would take a second pool entry if there were one, and its offers
    // would read t1, t1.
    Ref<PolicySession> first = session(1, 2);
    Ref<PolicySession> second = session(2, 2);
    policy->houseKeeping();
    EXPECT_EQ(Ids{"t1"}, first->offered);
}

// The search stops at the first place that knows the instance manager. Sessions are asked only
// when neither the waiting ones nor the pool has it, and then the result depends on whether one of
// them let it go.
TEST_F(FcfsTest, RemovingAnInstanceManagerLooksInTheWaitingOnesThePoolAndTheSessions) {
    bool suspendPending = false;
    Ref<PolicyTep> stranger(new PolicyTep("t9"));
    // Without any session an unknown instance manager counts as removed.
    EXPECT_TRUE(policy->removeResource(stranger.get(), suspendPending, false));

    Ref<PolicySession> first = session(1, 0);
    Ref<PolicySession> second = session(2, 0);
    std::vector<Ref<PolicyTep>> made = teps(2);
    Ref<PolicyTep> waiting = waitingTep("w1");
    Ref<PolicyTep> held(new PolicyTep("h1"));
    second->hold(held.get());

    EXPECT_TRUE(policy->removeResource(waiting.get(), suspendPending, false));
    EXPECT_EQ(Ids{}, waitingIds());
    EXPECT_TRUE(policy->removeResource(made[1].get(), suspendPending, false));
    EXPECT_EQ(Ids{"t1"}, freeIds());
    // The waiting one and t2 were found before the sessions' turn, so neither session was asked.
    EXPECT_EQ(Ids{}, first->removed);
    EXPECT_EQ(Ids{}, second->removed);

    EXPECT_TRUE(policy->removeResource(held.get(), suspendPending, false));
    // The first session is asked too, although only the second holds h1.
    EXPECT_EQ(Ids{"h1"}, first->removed);
    EXPECT_EQ(Ids{"h1"}, second->removed);
    EXPECT_EQ(Ids{}, second->held);
    // The same call returned true above while no session was listed; with sessions present, none
    // of them lets it go and the answer is false.
    EXPECT_FALSE(policy->removeResource(stranger.get(), suspendPending, false));
}

// A session whose queue count blocks until the test lets it go.
class PolicyFcfsTestGatedSession : public PolicySession {
public:
    using PolicySession::PolicySession;

    // Holds the calling housekeeping run inside the policy until release(). Both flags stay set
    // once set, so the order of waitEntered() and the call doesn't matter, and later calls pass
    // straight through.
    int32_t getNumQueued() override {
        std::unique_lock<std::mutex> guard(gateLock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [this] { return released; });
        return pending;
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> guard(gateLock);
        // Gives up after 30 seconds and returns false, so a housekeeping that never comes fails
        // the test instead of hanging it.
        return changed.wait_for(guard, std::chrono::seconds(30), [this] { return entered; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(gateLock);
        released = true;
        changed.notify_all();
    }

    std::mutex gateLock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

// Has no SetUp that attaches the ARM: each test calls init itself, and from then on housekeeping
// may run at any moment beside the test.
class FcfsTimerTest : public ::testing::Test {
protected:
    testing_util::LogCollector log{"ork.policy.R_FCFS"};
    Ref<policytest::PolicyARM> arm{new policytest::PolicyARM(Ref<IApplicationProfile>())};
    std::unique_ptr<R_FCFS, FcfsEnd> policy{new R_FCFS()};
};

// Once the first session leaves, the next housekeeping run serves the second.
TEST_F(FcfsTimerTest, HousekeepingServesTheNextSessionWhenTheFirstLeaves) {
    policy->init(arm.get());
    // With nothing queued, this session is offered nothing even if housekeeping runs before it is
    // removed, so the final check doesn't depend on timing.
    Ref<PolicySession> first(new PolicySession(1, 1, 0));
    Ref<PolicySession> second(new PolicySession(2, 1, 4));
    policy->addSession(first.get());
    policy->addSession(second.get());
    Ref<PolicyTep> one(new PolicyTep("t1"));
    Ref<PolicyTep> two(new PolicyTep("t2"));
    policy->addResource(one.get());
    policy->addResource(two.get());
    policy->removeSession(first.get());
    EXPECT_TRUE(testing_util::eventually(
        [&] {
            // Housekeeping fills the held list from outside the test's thread, so it is read under
            // the session's lock.
            std::lock_guard<std::mutex> guard(second->lock);
            return second->held.size() == 2;
        },
        30000));
    EXPECT_EQ(Ids{}, first->offered);
}

// Ending the policy while housekeeping runs waits for the run to finish.
TEST_F(FcfsTimerTest, EndingThePolicyWaitsForARunningHousekeeping) {
    policy->init(arm.get());
    Ref<PolicyFcfsTestGatedSession> gated(new PolicyFcfsTestGatedSession(1, 1, 2));
    policy->addSession(gated.get());
    Ref<PolicyTep> one(new PolicyTep("t1"));
    policy->addResource(one.get());
    ASSERT_TRUE(gated->waitEntered());
    // The ending runs on another thread because it blocks until the gate opens, and this thread
    // has to open it.
    std::future<void> ended = std::async(std::launch::async, [&] { policy.reset(); });
    // Still not done after 200 milliseconds: the ending is waiting for the run that stands in
    // getNumQueued.
    EXPECT_EQ(std::future_status::timeout, ended.wait_for(std::chrono::milliseconds(200)));
    gated->release();
    ended.get();
    // The held run went on to hand out t1 after the gate opened, so it was completed and not cut
    // short.
    EXPECT_EQ(Ids{"t1"}, gated->held);
}

}  // namespace
