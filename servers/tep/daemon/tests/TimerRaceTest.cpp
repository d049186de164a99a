#include "servers/tep/daemon/tests/BrokerTestSupport.h"
#include "testing/Eventually.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace tep;
using namespace tep_test;
using testing_util::eventually;

namespace {

// Counts expiries per timer id; each takes a little while, so that cancels
// meet timers in the middle of their expiry.
class SlowTarget : public ServiceEvent {
public:
    void timerHandler(int32_t timerId) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard<std::mutex> guard(lock_);
        ++fired_[timerId];
    }
    int firedCount(int32_t timerId) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = fired_.find(timerId);
        return found == fired_.end() ? 0 : found->second;
    }

private:
    std::mutex lock_;
    std::map<int32_t, int> fired_;
};

class TimerRaceTest : public BrokerTest {};

TEST_F(TimerRaceTest, ACancelMeetingAnExpiryLeavesTheTimerToIt) {
    EventHandler& timers = manager().getEventHandler();
    SlowTarget target;
    struct Outcome {
        int32_t id;
        int cancelled;
    };
    std::vector<Outcome> outcomes;
    for (int round = 0; round < 1500; ++round) {
        const int32_t id = timers.startTimer(round % 3 == 0 ? 1 : 0, &target);
        ASSERT_GE(id, 0);
        if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round % 200));
        outcomes.push_back({id, timers.cancelTimer(id)});
    }
    ASSERT_TRUE(eventually([&] { return timers.pendingTimers() == 0; }));
    int32_t previous = -1;
    for (const Outcome& outcome : outcomes) {
        // Ids are the registry's own and never come back.
        EXPECT_GT(outcome.id, previous);
        previous = outcome.id;
        if (outcome.cancelled == 1)
            EXPECT_EQ(0, target.firedCount(outcome.id)) << outcome.id;
        else
            EXPECT_EQ(1, target.firedCount(outcome.id)) << outcome.id;
        // A late cancel finds nothing, whatever timer is armed by then.
        EXPECT_EQ(0, timers.cancelTimer(outcome.id));
    }
}

TEST_F(TimerRaceTest, AnExpiringControlTimerDoesNotForgetTheOneArmedAfterIt) {
    Instance& instance = newInstance();
    allocate(instance);
    ServiceBroker* broker = instance.broker;
    EventHandler& timers = manager().getEventHandler();
    Command expiring(Command::KillTask, 5);
    expiring.timeout = 0;
    Command rearmed(Command::KillTask, 5);
    rearmed.timeout = 60000;
    for (int round = 0; round < 300; ++round) {
        // The control state stays Idle, so an expiry terminates nothing.
        ASSERT_EQ(0, broker->startTimer(expiring));
        if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round % 100));
        broker->cancelTimer(false);
        ASSERT_EQ(0, broker->startTimer(rearmed));
        ASSERT_TRUE(eventually([&] { return timers.pendingTimers() == 1; })) << round;
        // The re-armed timer is still the broker's: cancelling it clears the interrupt.
        broker->cancelTimer(true);
        ASSERT_EQ(0u, timers.pendingTimers()) << round;
        ASSERT_EQ(0, instance.adaptor.interrupts().back()) << round;
    }
    EXPECT_EQ(0, instance.adaptor.terminations());
}

}  // namespace
