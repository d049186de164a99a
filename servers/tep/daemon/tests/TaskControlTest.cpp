#include "servers/tep/daemon/tests/BrokerTestSupport.h"
#include "testing/Eventually.h"

#include <chrono>

using namespace tep;
using namespace tep_test;
using testing_util::controlCommand;
using testing_util::enqueueCommand;
using testing_util::eventually;
using testing_util::LinkResult;

namespace {

using Clock = std::chrono::steady_clock;

long taskControlTestMillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::vector<uint32_t> tasks(std::initializer_list<uint32_t> ids) {
    return std::vector<uint32_t>(ids);
}

// Ten tasks of session 5 queued on an allocated instance, the first one
// running in the service.
class TaskControlTest : public BrokerTest {
protected:
    Instance& runTenTasks(bool answerOnInterrupt) {
        Instance& instance = newInstance();
        allocate(instance);
        instance.adaptor.blockInvocation(1, answerOnInterrupt);
        for (uint32_t task = 1; task <= 10; ++task)
            queue(instance, enqueueCommand(5, task));
        EXPECT_TRUE(instance.adaptor.waitForInvocation(1));
        return instance;
    }
};

TEST_F(TaskControlTest, AServiceThatIgnoresAKillTaskIsTerminatedAndRestarted) {
    Instance& instance = runTenTasks(false);
    const Clock::time_point killed = Clock::now();
    queue(instance, controlCommand(Command::KillTask, 5, 200));
    // The interrupt goes out at once, in whole seconds.
    EXPECT_EQ(std::vector<int32_t>{1}, instance.adaptor.interrupts());
    EXPECT_EQ(0, instance.adaptor.terminations());

    ASSERT_TRUE(eventually([&] { return instance.adaptor.terminations() == 1; }, 5000));
    const long terminatedAfter = taskControlTestMillisecondsSince(killed);
    EXPECT_GE(terminatedAfter, 190);
    EXPECT_LT(terminatedAfter, 2000);

    ASSERT_TRUE(link().waitForKind(CommandResp::Kill, 1));
    // The queued ReallocateService brings the service back: its result is the second allocation.
    ASSERT_TRUE(link().waitForKind(CommandResp::Allocation, 2));
    EXPECT_EQ(1u, instance.state->count("reallocateService"));

    const std::vector<LinkResult> kills = link().resultsOfKind(CommandResp::Kill);
    ASSERT_EQ(1u, kills.size());
    EXPECT_EQ(0, kills[0].errorCode);
    EXPECT_EQ(5u, kills[0].sessionId);
    EXPECT_EQ(instance.key, kills[0].serviceId);
    EXPECT_EQ(tasks({2, 3, 4, 5, 6, 7, 8, 9, 10, 1}), kills[0].notRunTasks);
    EXPECT_TRUE(link().resultsOfKind(CommandResp::Invocation).empty());
    // Nothing of the flushed work ran, and the KillTask itself was dropped by the flush.
    EXPECT_EQ(tasks({1}), instance.adaptor.invokedTasks());
    EXPECT_EQ(0u, instance.state->count("killTask"));
    EXPECT_EQ(std::vector<int32_t>{1}, instance.adaptor.interrupts());
    EXPECT_TRUE(eventually([&] { return instance.broker->getControlState().getTaskState() == ControlState::Idle; }));
    // A timer being dispatched leaves the table once its expiry has run.
    EXPECT_TRUE(eventually([&] { return manager().getEventHandler().pendingTimers() == 0; }));
}

TEST_F(TaskControlTest, AServiceThatAnswersAKillTaskInTimeKeepsRunning) {
    Instance& instance = runTenTasks(true);
    queue(instance, controlCommand(Command::KillTask, 5, 5000));
    ASSERT_TRUE(link().waitForKind(CommandResp::Kill, 1));

    // Interrupted with the time-out, then cleared when the service answered.
    EXPECT_EQ((std::vector<int32_t>{5, 0}), instance.adaptor.interrupts());
    EXPECT_EQ(0u, manager().getEventHandler().pendingTimers());
    EXPECT_EQ(0, instance.adaptor.terminations());
    const std::vector<LinkResult> kills = link().resultsOfKind(CommandResp::Kill);
    ASSERT_EQ(1u, kills.size());
    EXPECT_EQ(0, kills[0].errorCode);
    // The answered invocation is held back and listed first.
    EXPECT_EQ(tasks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), kills[0].notRunTasks);
    EXPECT_TRUE(link().resultsOfKind(CommandResp::Invocation).empty());
    EXPECT_EQ(1u, instance.state->count("killTask"));
    EXPECT_EQ(0u, instance.state->count("reallocateService"));
    EXPECT_TRUE(eventually([&] { return instance.broker->getControlState().getTaskState() == ControlState::Idle; }));
}

}  // namespace
