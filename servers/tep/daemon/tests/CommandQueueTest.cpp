#include "servers/tep/daemon/brokers/CommandQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using tep::Command;
using tep::CommandQueue;
using Clock = std::chrono::steady_clock;

// The kinds of a chain the queue handed over, in order; the chain is freed.
std::vector<uint32_t> kindsOf(Command* first) {
    std::vector<uint32_t> kinds;
    while (first) {
        Command* next = first->queueNext;
        kinds.push_back(first->type);
        delete first;
        first = next;
    }
    return kinds;
}

std::vector<uint32_t> popAll(CommandQueue& queue) {
    std::vector<uint32_t> kinds;
    while (Command* command = queue.pop(0)) {
        kinds.push_back(command->type);
        delete command;
    }
    return kinds;
}

TEST(CommandQueueTest, HigherPrioritiesComeFirstAndEqualOnesInArrivalOrder) {
    CommandQueue queue;
    for (uint32_t kind : {Command::EnqueueTask, Command::SuspendTask, Command::BindService, Command::KillTask,
                          Command::RestartService, Command::ReallocateService, Command::RestartAndRebindService,
                          Command::DeallocateService, Command::UpdateSession})
        ASSERT_TRUE(queue.push(new Command(kind)));
    EXPECT_EQ((std::vector<uint32_t>{Command::DeallocateService, Command::RestartService,
                                     Command::RestartAndRebindService, Command::ReallocateService, Command::KillTask,
                                     Command::SuspendTask, Command::EnqueueTask, Command::BindService,
                                     Command::UpdateSession}),
              popAll(queue));
}

// A sleeping consumer is woken by the push, not by the end of its wait; the
// rounds push at once (the consumer finds it spinning or not yet waiting)
// and later (asleep).
TEST(CommandQueueTest, AWaitingPopIsWokenByAPush) {
    CommandQueue queue;
    for (int round = 0; round < 20; ++round) {
        std::promise<Clock::duration> waited;
        std::thread consumer([&] {
            const Clock::time_point start = Clock::now();
            std::unique_ptr<Command> command(queue.pop(4000000));
            waited.set_value(command ? Clock::now() - start : Clock::duration::max());
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 2 == 0 ? 0 : 20));
        ASSERT_TRUE(queue.push(new Command(Command::EnqueueTask)));
        const Clock::duration took = waited.get_future().get();
        consumer.join();
        EXPECT_LT(took, std::chrono::seconds(2)) << "round " << round;
    }
}

TEST(CommandQueueTest, APopWithNothingQueuedEndsWhenItsWaitIsOver) {
    CommandQueue queue;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(nullptr, queue.pop(50000));
    const Clock::duration took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(50));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(CommandQueueTest, AClosedQueueHandsBackWhatItHeldAndTakesNoMore) {
    CommandQueue queue;
    ASSERT_TRUE(queue.push(new Command(Command::EnqueueTask)));
    ASSERT_TRUE(queue.push(new Command(Command::KillTask)));
    ASSERT_TRUE(queue.push(new Command(Command::UnbindService)));
    EXPECT_FALSE(queue.isClosed());
    EXPECT_EQ((std::vector<uint32_t>{Command::KillTask, Command::EnqueueTask, Command::UnbindService}),
              kindsOf(queue.close()));
    EXPECT_TRUE(queue.isClosed());
    Command refused(Command::DeallocateService);
    EXPECT_FALSE(queue.push(&refused));
    EXPECT_EQ(nullptr, queue.pop(0));
}

// What keepOnly leaves keeps its order, and a command queued afterwards
// comes after it at its own priority (the level's end moved with what left).
TEST(CommandQueueTest, KeepOnlyLeavesTheRestInOrder) {
    CommandQueue queue;
    for (uint32_t kind : {Command::EnqueueTask, Command::BindService, Command::KillTask, Command::UpdateSession,
                          Command::EnqueueTask, Command::SuspendTask})
        ASSERT_TRUE(queue.push(new Command(kind)));
    std::vector<uint32_t> offered;
    queue.keepOnly([&](Command* command) {
        offered.push_back(command->type);
        if (command->type != Command::EnqueueTask && command->type != Command::SuspendTask) return true;
        delete command;
        return false;
    });
    EXPECT_EQ((std::vector<uint32_t>{Command::KillTask, Command::SuspendTask, Command::EnqueueTask,
                                     Command::BindService, Command::UpdateSession, Command::EnqueueTask}),
              offered);
    ASSERT_TRUE(queue.push(new Command(Command::UnbindService)));
    ASSERT_TRUE(queue.push(new Command(Command::SuspendTask)));
    EXPECT_EQ((std::vector<uint32_t>{Command::KillTask, Command::SuspendTask, Command::BindService,
                                     Command::UpdateSession, Command::UnbindService}),
              kindsOf(queue.takeAll()));
    EXPECT_FALSE(queue.isClosed());
}

}  // namespace
