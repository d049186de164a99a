#include "servers/ork/policies/OrkR_DataLocality.h"
#include "servers/ork/tests/PolicyFixture.h"

#include <algorithm>

namespace {

using policytest::Ids;
using policytest::Marks;
using policytest::PolicySession;
using policytest::PolicyTep;

// The data-locality policy without its thread, over doubles.
class DataLocalityTest : public PolicyFixture {
protected:
    void SetUp() override {
        PolicyFixture::SetUp();
        restart();
    }
    void restart() {
        policy.reset(new R_DataLocality());
        configure(Marks());
    }
    size_t localityLines(const std::string& fragment) {
        const std::vector<std::string> lines = localityLog.messagesAt("DEBUG");
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        }));
    }
    // The session holds the instance managers, bound to it as a pass leaves them.
    void holdAll(const Ref<PolicySession>& owner, const std::vector<Ref<PolicyTep>>& held) {
        for (const Ref<PolicyTep>& tep : held) {
            bool suspendPending = false;
            policy->removeResource(tep.get(), suspendPending, false);
            R_ProportionTestAccess::bind(*policy, tep.get(), owner->getId());
            owner->hold(tep.get());
            tep->contextSession = owner.get();
        }
    }

    testing_util::LogCollector localityLog{"ork.policy.R_DataLocality"};
};

// Every session gets a share by priority whether it has tasks or not, in
// one cycle; the leftover goes one at a time in share order.
TEST_F(DataLocalityTest, EverySessionGetsItsShareTasksOrNot) {
    const struct {
        const char* name;
        // (priority, waiting tasks) of sessions 1, 2, ...
        std::vector<std::pair<int32_t, int32_t>> sessions;
        int teps;
        std::vector<uint32_t> eligible;
        std::vector<Ids> got;
    } cases[] = {
        {"one idle, one busy", {{1, 0}, {1, 10}}, 4, {2, 2}, {{"t1", "t2"}, {"t3", "t4"}}},
        {"not capped by the tasks", {{1, 1}, {3, 0}}, 8, {2, 6}, {{"t7", "t8"}, {"t1", "t2", "t3", "t4", "t5", "t6"}}},
        {"the leftover by share order", {{1, 0}, {1, 0}, {1, 0}}, 7, {3, 2, 2},
         {{"t1", "t2", "t3"}, {"t4", "t5"}, {"t6", "t7"}}},
        {"fractions only", {{1, 5}, {1, 5}, {1, 5}}, 2, {1, 1, 0}, {{"t1"}, {"t2"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        std::vector<Ref<PolicySession>> sessions;
        for (size_t i = 0; i < c.sessions.size(); ++i)
            sessions.push_back(session(static_cast<uint32_t>(i + 1), c.sessions[i].first, c.sessions[i].second));
        teps(c.teps);
        policy->pass();
        for (size_t i = 0; i < sessions.size(); ++i) {
            const uint32_t id = static_cast<uint32_t>(i + 1);
            EXPECT_EQ(c.eligible[i], R_ProportionTestAccess::counts(*policy, id).first) << "session " << id;
            EXPECT_EQ(c.got[i], sessions[i]->held) << "session " << id;
            // Offered without letting an idle one go.
            EXPECT_EQ(std::vector<bool>(c.got[i].size(), false), sessions[i]->offerFlags) << "session " << id;
        }
        EXPECT_EQ(Ids{}, freeIds());
    }
}

TEST_F(DataLocalityTest, WithoutSessionsThePassOnlyChecksTheWaterMarks) {
    teps(2);
    policy->pass();
    EXPECT_EQ(1u, countLines("R_Proportion::checkTaskWaterMark No need to release any tep."));
    EXPECT_EQ(0u, localityLines("R_DataLocality::allocateDesiredShare"));
    EXPECT_EQ((Ids{"t1", "t2"}), freeIds());
}

// A session whose last task is done keeps its instance manager, idle and bound.
TEST_F(DataLocalityTest, AnIdleInstanceManagerStaysWithItsSession) {
    Ref<PolicySession> owner = session(1, 1, 1);
    owner->tasks.push_back(sessiontest::makeTask(owner.get(), 7));
    std::vector<Ref<PolicyTep>> made = teps(1);
    policy->pass();
    Ref<ITask> task;
    Ref<ISSN> from;
    ASSERT_TRUE(policy->getNextTask(made[0].get(), task, from));
    EXPECT_EQ(7u, task->getId());
    EXPECT_FALSE(policy->getNextTask(made[0].get(), task, from));
    EXPECT_EQ(1u, localityLines("R_Proportion::getNextTask tep <t1> couldn't get next task from session <1>, but TEP "
                                "was already removed from session. Did not unbind from session."));
    EXPECT_EQ(Ids{"t1"}, owner->held);
    EXPECT_EQ(Ids{"t1:1"}, boundIds());
    EXPECT_EQ(Ids{}, freeIds());
    EXPECT_EQ(0, made[0]->removeContexts.load());
}

// Session 1 holds all three instance managers but deserves 1 beside
// session 2 of priority 2: the pass takes back its two idle ones (the busy
// one stays) and hands them to session 2 at once, or after the context
// removal where session 1 uses common data. The busy one then goes on
// serving session 1, which holds no more than it deserves.
TEST_F(DataLocalityTest, APassTakesBackIdleInstanceManagersBeyondTheShare) {
    for (bool commonData : {false, true}) {
        SCOPED_TRACE(commonData ? "with common data" : "without common data");
        restart();
        Ref<PolicySession> holder = session(1, 1, 1);
        holder->commonData = commonData;
        Ref<PolicySession> waiting = session(2, 2, 4);
        std::vector<Ref<PolicyTep>> made = teps(3);
        holdAll(holder, made);
        holder->busy = {"t2"};

        const std::string reclaim =
            "R_DataLocality::reclaimIdleTepFromSession Session <1> occupied Tep <3 > eligible Tep <1 > return TEP < 2 >. ";
        const size_t before = localityLines(reclaim);
        policy->pass();
        EXPECT_EQ(before + 1, localityLines(reclaim));
        EXPECT_EQ(Ids{"t2"}, holder->held);
        if (commonData) {
            EXPECT_EQ((Ids{"t1:1", "t2:1", "t3:1"}), boundIds());
            EXPECT_EQ(Ids{}, waiting->held);
            EXPECT_EQ(1, made[0]->removeContexts.load());
            policy->onContextRemoved(made[0].get());
            policy->onContextRemoved(made[2].get());
            policy->pass();
        }
        EXPECT_EQ((Ids{"t1", "t3"}), waiting->held);
        EXPECT_EQ((Ids{"t1:2", "t2:1", "t3:2"}), boundIds());
        EXPECT_EQ(Ids{}, freeIds());

        holder->tasks.push_back(sessiontest::makeTask(holder.get(), 5));
        Ref<ITask> task;
        Ref<ISSN> from;
        EXPECT_TRUE(policy->getNextTask(made[1].get(), task, from));
        EXPECT_EQ(Ids{"t2"}, holder->held);
    }
}

}  // namespace
