#include "testing/ErrorExpectations.h"
#include "servers/ork/policies/OrkR_DataLocality.h"
#include "servers/ork/tests/MinServicesAccess.h"
#include "servers/ork/tests/PolicyFixture.h"

#include <ctime>
#include <functional>
#include <memory>

namespace {

using policytest::Ids;
using policytest::PolicySession;
using policytest::PolicyTep;
using sessiontest::deliver;
using sessiontest::submit;

class PolicyReleaseTest : public PolicyFixture {
protected:
    // The session holds the instance managers, bound to it as a pass leaves
    // them, with the counts given.
    void holdAll(const Ref<PolicySession>& owner, const std::vector<Ref<PolicyTep>>& held, uint32_t eligible) {
        for (const Ref<PolicyTep>& tep : held) {
            bool suspendPending = false;
            policy->removeResource(tep.get(), suspendPending, false);
            R_ProportionTestAccess::bind(*policy, tep.get(), owner->getId());
            owner->held.push_back(tep->getTepId().c_str());
            tep->contextSession = owner.get();
        }
        R_ProportionTestAccess::setCounts(*policy, owner->getId(), eligible, static_cast<uint32_t>(held.size()));
    }

    bool nextTask(const Ref<PolicyTep>& tep) {
        Ref<ITask> task;
        Ref<ISSN> owner;
        return policy->getNextTask(tep.get(), task, owner);
    }
};

// A session that holds more than it deserves loses one instance manager at
// each request for work until it holds no more; with common data the
// instance manager waits for the removal of its context.
TEST_F(PolicyReleaseTest, ASessionHoldingMoreThanItDeservesGivesOneBackPerRequest) {
    for (bool commonData : {false, true}) {
        SCOPED_TRACE(commonData ? "with common data" : "without common data");
        policy.reset(new R_Proportion());
        configure(policytest::Marks());
        Ref<PolicySession> owner = session(4, 1, 10);
        owner->commonData = commonData;
        owner->endless = true;
        owner->endlessTask = sessiontest::makeTask(owner.get(), 1);
        std::vector<Ref<PolicyTep>> made = teps(3);
        holdAll(owner, made, 2);

        EXPECT_FALSE(nextTask(made[0]));
        EXPECT_EQ(Ids{"t1"}, owner->removed);
        EXPECT_EQ(1, made[0]->removeContexts.load());
        EXPECT_EQ(std::make_pair(2u, 2u), R_ProportionTestAccess::counts(*policy, 4));
        EXPECT_TRUE(nextTask(made[1]));
        if (commonData) {
            EXPECT_EQ((Ids{"t1:4", "t2:4", "t3:4"}), boundIds());
            EXPECT_EQ(Ids{}, freeIds());
            policy->onContextRemoved(made[0].get());
        }
        EXPECT_EQ((Ids{"t2:4", "t3:4"}), boundIds());
        EXPECT_EQ(Ids{"t1"}, freeIds());
        EXPECT_TRUE(nextTask(made[2]));
    }
}

TEST_F(PolicyReleaseTest, ASessionWithNothingLeftLetsGoOfItsInstanceManager) {
    for (bool commonData : {false, true}) {
        SCOPED_TRACE(commonData ? "with common data" : "without common data");
        policy.reset(new R_Proportion());
        markLog();
        configure(policytest::Marks());
        Ref<PolicySession> owner = session(4, 1, 1);
        owner->commonData = commonData;
        std::vector<Ref<PolicyTep>> made = teps(1);
        holdAll(owner, made, 1);
        owner->tasks.push_back(sessiontest::makeTask(owner.get(), 9));

        Ref<ITask> task;
        Ref<ISSN> from;
        ASSERT_TRUE(policy->getNextTask(made[0].get(), task, from));
        EXPECT_EQ(9u, task->getId());
        EXPECT_EQ(owner.get(), static_cast<PolicySession*>(from.get()));
        EXPECT_FALSE(policy->getNextTask(made[0].get(), task, from));
        EXPECT_EQ(1u, countLines("R_Proportion::getNextTask tep <t1> couldn't get next task from session <4>, unbind "
                                 "from it."));
        if (commonData) policy->onContextRemoved(made[0].get());
        EXPECT_EQ(Ids{"t1"}, freeIds());
        EXPECT_EQ(Ids{}, boundIds());
        // Taken off once by the unbind and once by the completed removal: the
        // count stops at 0 instead of wrapping round.
        EXPECT_EQ(std::make_pair(1u, 0u), R_ProportionTestAccess::counts(*policy, 4));
    }
}

// The instance managers of a session the policy no longer has are unbound
// at their next request, when the connection still names that session.
TEST_F(PolicyReleaseTest, InstanceManagersOfARemovedSessionAreUnboundWhenTheyAsk) {
    Ref<PolicySession> owner = session(4, 1, 10);
    Ref<PolicySession> other(new PolicySession(8, 1, 1));
    std::vector<Ref<PolicyTep>> made = teps(3);
    holdAll(owner, made, 3);
    made[1]->contextSession = other.get();
    made[2]->contextSession = Ref<ISSN>();
    policy->removeSession(owner.get());

    for (const Ref<PolicyTep>& tep : made) EXPECT_FALSE(nextTask(tep));
    EXPECT_EQ(Ids{"t1"}, freeIds());
    EXPECT_EQ((Ids{"t2:4", "t3:4"}), boundIds());
    EXPECT_EQ(1u, countLines("R_Proportion::getNextSsn Session <4> is no longer in the policy - unbind TEP<t1>."));
    EXPECT_EQ((std::vector<std::string>{
                  "R_Proportion::getNextSsn TepInfo for TEP<t2> indicates AssignedSSN<4>, but TEP indicates SSN<8>.",
                  "R_Proportion::getNextSsn TepInfo for TEP<t3> indicates AssignedSSN<4>, but TEP indicates SSN<none>."}),
              log.messagesAt("ERROR"));
}

TEST_F(PolicyReleaseTest, FreeingAndForgettingInstanceManagers) {
    Ref<PolicySession> owner = session(4, 1, 10);
    std::vector<Ref<PolicyTep>> made = teps(4);
    holdAll(owner, {made[0], made[1]}, 2);
    Ref<PolicyTep> stranger(new PolicyTep("t9"));
    bool suspendPending = false;

    // Already free: still one record each.
    policy->onContextRemoved(made[2].get());
    policy->returnResources({made[3].get()});
    EXPECT_EQ((Ids{"t3", "t4"}), freeIds());
    EXPECT_EQ(1u, countLines("R_Proportion::onContextRemoved tep <t3> unbounded."));
    EXPECT_EQ(1u, countLines("R_Proportion::addResource tep <t4> is already in the policy, not added again."));

    // Given back by its session, with a failing context removal.
    made[0]->removeContextResult = code(0x890084e2);
    policy->returnResources({made[0].get()});
    EXPECT_EQ((Ids{"t3", "t4", "t1"}), freeIds());
    EXPECT_EQ(Ids{"t1"}, owner->removed);
    EXPECT_EQ(std::make_pair(2u, 1u), R_ProportionTestAccess::counts(*policy, 4));
    EXPECT_EQ(1u, countLines("R_Proportion::returnResources Code[S34018]"));

    // Forgotten: bound or free, and an unknown one.
    EXPECT_TRUE(policy->removeResource(made[1].get(), suspendPending, false));
    EXPECT_TRUE(policy->removeResource(made[2].get(), suspendPending, false));
    EXPECT_FALSE(policy->removeResource(stranger.get(), suspendPending, false));
    EXPECT_EQ((Ids{"t4", "t1"}), freeIds());
    EXPECT_EQ(Ids{}, boundIds());
    EXPECT_EQ((Ids{"t1", "t2"}), owner->removed);
    EXPECT_EQ(1u, countLines("R_Proportion::removeResource Tep <t9> doesn't exist in proportion policy"));

    // An instance manager the policy does not hold asks for work.
    EXPECT_FALSE(nextTask(stranger));
    EXPECT_EQ(1u, countLines("R_Proportion::getNextSsn exit - TEP <t9> not in policy."));
    policy->returnResources({});
    EXPECT_EQ(1u, countLines("R_Proportion::returnResources return total tep 0"));
}

// An instance manager a concurrent unbind has just freed is given back again
// by its session: it must not get a second record, or one pass could hand
// it to two sessions.
TEST_F(PolicyReleaseTest, AnInstanceManagerGivenBackTwiceIsFreeOnce) {
    Ref<PolicySession> first = session(1, 1, 10);
    Ref<PolicySession> second = session(2, 1, 10);
    std::vector<Ref<PolicyTep>> made = teps(1);
    holdAll(first, made, 0);
    EXPECT_FALSE(nextTask(made[0]));
    made[0]->contextSession = Ref<ISSN>();
    policy->returnResources({made[0].get()});
    EXPECT_EQ(Ids{"t1"}, freeIds());

    policy->pass();
    EXPECT_EQ(Ids{"t1"}, first->held);
    EXPECT_EQ(Ids{}, second->offered);
}

// The whole road with the session object: a pass binds the instance
// managers and starts tasks on them; as results come back each asks the
// policy for more until the session has none and lets them go.
TEST_F(PolicyReleaseTest, APassAndTheRequestsForWorkRunASessionsTasks) {
    Request request;
    request.type = "Batch";
    Ref<SSN> real = create(request, 5);
    for (int i = 0; i < 3; ++i) ASSERT_NE(0u, submit(real.get()));
    policy->addSession(real.get());
    std::vector<Ref<PolicyTep>> made = teps(2);

    policy->pass();
    EXPECT_EQ((Ids{"t1:5", "t2:5"}), boundIds());
    EXPECT_EQ(Ids{}, freeIds());
    for (const Ref<PolicyTep>& tep : made) ASSERT_EQ(1u, tep->sent.size());
    EXPECT_EQ(1u, made[0]->sent[0].second);
    EXPECT_EQ(2u, made[1]->sent[0].second);

    // The second instance manager answers first and is given the third task.
    deliver(real.get(), made[1].get(), made[1]->tasks.front(), WORKLOAD_SUCCEED);
    deliver(real.get(), made[0].get(), made[0]->tasks.front(), WORKLOAD_SUCCEED);
    Ref<ITask> task;
    Ref<ISSN> from;
    ASSERT_TRUE(policy->getNextTask(made[1].get(), task, from));
    EXPECT_EQ(3u, task->getId());
    EXPECT_EQ(real.get(), static_cast<SSN*>(from.get()));
    EXPECT_FALSE(policy->getNextTask(made[0].get(), task, from));
    EXPECT_EQ(Ids{"t1"}, freeIds());

    // Sent as the resource manager sends it; after its result nothing is left.
    real->onTaskDispatched(task, made[1].get());
    ASSERT_EQ(0, made[1]->enqueueTaskRequest(5, task));
    deliver(real.get(), made[1].get(), task, WORKLOAD_SUCCEED);
    EXPECT_FALSE(policy->getNextTask(made[1].get(), task, from));
    EXPECT_EQ((Ids{"t1", "t2"}), freeIds());
    EXPECT_EQ(Ids{}, boundIds());
    EXPECT_EQ(0, real->getNumTeps());
    EXPECT_EQ(3, real->getNumDone());
}

// The policies' free lists far beyond a large cluster's size: adding,
// adding again and taking out each of many thousands of instance managers
// costs about the same whatever the number already free (a walk of the free
// list for each, as a duplicate check or a removal once made it, costs
// seconds to a minute here).
const int INSTANCE_MANAGERS = 50000;
// The linear work takes about 0.4 s of this thread's processor time; the
// walks took 4 s (the proportional policy's walk over pointers) to a minute.
// Processor time, not elapsed time: a busy machine stretches the latter
// threefold and more. Sanitized code runs about ten times slower, the walks
// with it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const long long BOUND_MS = 20000;
#else
const long long BOUND_MS = 2000;
#endif

struct PolicyCase {
    const char* name;
    bool lastFreedFirst;
    std::function<IPolicy*(const Ref<IARM>&, bool lastFreedFirst)> make;
    std::function<Ids(IPolicy&)> freeIds;
};

template <class Policy>
IPolicy* shareBased(const Ref<IARM>& arm, bool lastFreedFirst) {
    Policy* policy = new Policy();
    policytest::Marks marks;
    marks.lastFreedFirst = lastFreedFirst;
    R_ProportionTestAccess::configure(*policy, arm, marks);
    return policy;
}

IPolicy* minServices(const Ref<IARM>& arm, bool lastFreedFirst) {
    R_MinServices* policy = new R_MinServices();
    policytest::Marks marks;
    marks.lastFreedFirst = lastFreedFirst;
    R_MinServicesTestAccess::configure(*policy, arm, marks);
    return policy;
}

IPolicy* firstCome(const Ref<IARM>& arm, bool) {
    R_FCFS* policy = new R_FCFS();
    R_FCFSTestAccess::attach(*policy, arm);
    return policy;
}

struct End {
    void operator()(IPolicy* policy) const { policy->destory(); }
};

long long threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

TEST(PolicyScaleTest, ThousandsOfInstanceManagersAreAddedAndTakenOutInLinearTimeInTheirOrder) {
    const PolicyCase cases[] = {
        {"proportion", false, shareBased<R_Proportion>,
         [](IPolicy& p) { return R_ProportionTestAccess::freeIds(static_cast<R_Proportion&>(p)); }},
        {"proportion, last freed first", true, shareBased<R_Proportion>,
         [](IPolicy& p) { return R_ProportionTestAccess::freeIds(static_cast<R_Proportion&>(p)); }},
        {"data locality", false, shareBased<R_DataLocality>,
         [](IPolicy& p) { return R_ProportionTestAccess::freeIds(static_cast<R_Proportion&>(p)); }},
        {"minimum services", false, minServices,
         [](IPolicy& p) { return R_MinServicesTestAccess::freeIds(static_cast<R_MinServices&>(p)); }},
        {"minimum services, last freed first", true, minServices,
         [](IPolicy& p) { return R_MinServicesTestAccess::freeIds(static_cast<R_MinServices&>(p)); }},
        {"first come", false, firstCome, [](IPolicy& p) { return R_FCFSTestAccess::freeIds(static_cast<R_FCFS&>(p)); }},
    };
    std::vector<Ref<PolicyTep>> teps;
    for (int i = 1; i <= INSTANCE_MANAGERS; ++i) teps.emplace_back(new PolicyTep(("t" + std::to_string(i)).c_str()));
    Ref<policytest::PolicyARM> arm(new policytest::PolicyARM(Ref<IApplicationProfile>()));
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IPolicy, End> policy(c.make(arm.get(), c.lastFreedFirst));
        const long long start = threadCpuMs();
        for (const Ref<PolicyTep>& tep : teps) policy->addResource(tep.get());
        // Each once only.
        for (const Ref<PolicyTep>& tep : teps) policy->addResource(tep.get());
        const long long added = threadCpuMs() - start;
        Ids expected;
        for (const Ref<PolicyTep>& tep : teps) expected.push_back(tep->getTepId().c_str());
        if (c.lastFreedFirst) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(expected, c.freeIds(*policy));

        // Every other one out (t1, t3, ...); the rest keep their order.
        const long long removing = threadCpuMs();
        for (size_t i = 0; i < teps.size(); i += 2) {
            bool suspendPending = false;
            EXPECT_TRUE(policy->removeResource(teps[i].get(), suspendPending, false));
        }
        const long long removed = threadCpuMs() - removing;
        Ids left;
        for (size_t i = 0; i < expected.size(); ++i)
            if ((std::stoi(expected[i].substr(1)) - 1) % 2 == 1) left.push_back(expected[i]);
        EXPECT_EQ(left, c.freeIds(*policy));
        EXPECT_LT(added, BOUND_MS) << INSTANCE_MANAGERS << " added twice";
        EXPECT_LT(removed, BOUND_MS) << INSTANCE_MANAGERS / 2 << " taken out";
    }
}

}  // namespace
