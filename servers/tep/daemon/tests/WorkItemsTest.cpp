#include "servers/tep/daemon/service/BrokerCommand.h"
#include "servers/tep/daemon/service/CommandResp.h"
#include "servers/tep/daemon/brokers/ControlState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tep;

namespace {

// The index of the first command made in this process, before any test runs.
uint32_t firstIndex = 0;

class FirstCommandEnvironment : public ::testing::Environment {
public:
    void SetUp() override { firstIndex = Command(Command::NotifyService).index; }
};

::testing::Environment* const workItemsTestEnvironment = ::testing::AddGlobalTestEnvironment(new FirstCommandEnvironment);

TEST(CommandTest, KindNames) {
    const char* const names[] = {"AllocateService", "ReallocateService", "RestartService",  "DeallocateService",
                                 "BindService",     "UnbindService",     "EnqueueTask",     "DequeueTask",
                                 "KillTask",        "SuspendTask",       "NotifyService",   "GroupAllocateService",
                                 "StopService",     "UpdateSession",     "RestartAndRebindService"};
    for (uint32_t kind = 0; kind < 15; ++kind)
        EXPECT_STREQ(names[kind], Command(kind).getName()) << kind;
    for (uint32_t kind : {15u, 16u, 0x7fffffffu, 0xffffffffu})
        EXPECT_STREQ("Unknown", Command(kind).getName()) << kind;
}

TEST(CommandTest, IndexesCountFromOneAcrossKindsAndThreads) {
    EXPECT_EQ(1u, firstIndex);
    const uint32_t start = Command(Command::EnqueueTask, 5).index;
    EXPECT_EQ(start + 1, Command(Command::KillTask).index);
    EXPECT_EQ(start + 2, Command(Command::AllocateService, 9).index);

    const int perThread = 2000;
    std::vector<std::vector<uint32_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& indexes : seen)
        threads.emplace_back([&indexes] {
            for (int i = 0; i < perThread; ++i)
                indexes.push_back(Command(Command::EnqueueTask).index);
        });
    for (auto& thread : threads)
        thread.join();
    std::vector<uint32_t> all;
    for (const auto& indexes : seen)
        all.insert(all.end(), indexes.begin(), indexes.end());
    std::sort(all.begin(), all.end());
    ASSERT_EQ(4u * perThread, all.size());
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(start + 3 + i, all[i]) << "indexes must be unique and without gaps";
}

TEST(CommandTest, DestroyingFreesWhatItStillHoldsAndNothingItGaveAway) {
    ACE_Message_Block common(16);
    ACE_Message_Block input(16);
    {
        Command holding(Command::BindService, 3);
        holding.commonData = common.duplicate();
        holding.task = new TaskInput();
        holding.task->data = input.duplicate();
        holding.versionList = new TextPairVector();
        holding.versionList->push_back(new TextPair{"pkg", "1.0"});
        holding.applicationName = new ACE_CString("App");
        EXPECT_EQ(2, common.data_block()->reference_count());
        EXPECT_EQ(2, input.data_block()->reference_count());
    }
    EXPECT_EQ(1, common.data_block()->reference_count());
    EXPECT_EQ(1, input.data_block()->reference_count());

    // A consumer that took the fields over nulls them.
    ACE_Message_Block* taken = common.duplicate();
    TaskInput* task = new TaskInput();
    {
        Command consumed(Command::EnqueueTask, 3);
        consumed.commonData = taken;
        consumed.task = task;
        consumed.commonData = nullptr;
        consumed.task = nullptr;
    }
    EXPECT_EQ(2, common.data_block()->reference_count());
    taken->release();
    delete task;
}

TEST(CommandRespTest, StartsEmptyAndOwnsItsError) {
    CommandResp plain(CommandResp::Bind, METHOD_SESSION_ENTER, 7);
    EXPECT_EQ(nullptr, plain.error);
    EXPECT_EQ(7, plain.controlCode);
    EXPECT_EQ(0u, plain.sessionId);
    EXPECT_EQ(nullptr, plain.notRunTasks);
    EXPECT_EQ(SI_ACTION_UNKNOWN, plain.action);
    EXPECT_FALSE(plain.defaultService);

    CommandResp failed(CommandResp::Invocation, new VorErrorInfo(-5, "x:1", "", "", {}), METHOD_INVOKE, 0);
    ASSERT_NE(nullptr, failed.error);
    failed.setError(nullptr);
    EXPECT_EQ(nullptr, failed.error);
}

// A result names its instance with the broker's own texts: reading them
// through the record, a copy taken of them and the record's end leave the
// broker's texts as they were.
TEST(CommandRespTest, LentServiceTextsAreReadWhereTheyAreAndCopiedOnCopy) {
    const ACE_CString key("instance-key-7");
    const ACE_CString name("vorping");
    ACE_CString copied;
    {
        CommandResp result(CommandResp::Invocation, METHOD_INVOKE, 0);
        result.lendServiceTexts(key, name);
        EXPECT_EQ(key.c_str(), result.serviceId.c_str());
        EXPECT_EQ(name.c_str(), result.serviceName.c_str());
        EXPECT_EQ(key.length(), result.serviceId.length());
        copied = result.serviceId;
        EXPECT_NE(key.c_str(), copied.c_str());

        CommandResp unnamed(CommandResp::Invocation, METHOD_INVOKE, 0);
        unnamed.lendServiceTexts(ACE_CString(), ACE_CString());
        EXPECT_EQ(0u, unnamed.serviceId.length());
        EXPECT_STREQ("", unnamed.serviceName.c_str());
    }
    EXPECT_EQ("instance-key-7", copied);
    EXPECT_STREQ("instance-key-7", key.c_str());
    EXPECT_STREQ("vorping", name.c_str());
}

TEST(ControlStateTest, CompareAndSetTransitions) {
    struct Case {
        int32_t from;
        int32_t expected;
        int32_t next;
        int32_t result;
        int32_t after;
    };
    const Case cases[] = {
        {ControlState::SuspendRequested, ControlState::Idle, ControlState::KillRequested, -1,
         ControlState::SuspendRequested},
        {ControlState::Idle, ControlState::Idle, ControlState::KillRequested, 0, ControlState::KillRequested},
        {ControlState::SuspendRequested, ControlState::SuspendRequested, ControlState::KillRequested, 0,
         ControlState::KillRequested},
        {ControlState::KillRequested, ControlState::KillRequested, ControlState::KillRunning, 0,
         ControlState::KillRunning},
        {ControlState::KillRunning, ControlState::KillRequested, ControlState::KillRunning, -1,
         ControlState::KillRunning},
        {ControlState::Closed, ControlState::Idle, ControlState::SuspendRequested, -1, ControlState::Closed},
    };
    for (const Case& c : cases) {
        ControlState state;
        ASSERT_EQ(0, state.setTaskState(c.from));
        EXPECT_EQ(c.result, state.setStateIfState(c.expected, c.next)) << c.from << "->" << c.next;
        EXPECT_EQ(c.after, state.getTaskState()) << c.from << "->" << c.next;
    }
    EXPECT_EQ(ControlState::Idle, ControlState().getTaskState());
}

// Threads racing for the same transition, as the messaging, broker and timer
// threads do: each round has exactly one winner.
TEST(ControlStateTest, RacedTransitionHasOneWinner) {
    const int threads = 4;
    const int rounds = 2000;
    for (int round = 0; round < rounds; ++round) {
        ControlState state;
        std::vector<int> won(threads, 0);
        std::vector<std::thread> racers;
        for (int t = 0; t < threads; ++t)
            racers.emplace_back([&state, &won, t] {
                won[t] = state.setStateIfState(ControlState::Idle, ControlState::KillRequested) == 0 ? 1 : 0;
            });
        for (std::thread& racer : racers) racer.join();
        ASSERT_EQ(1, std::count(won.begin(), won.end(), 1)) << "round " << round;
        ASSERT_EQ(ControlState::KillRequested, state.getTaskState());
    }
}

}  // namespace
