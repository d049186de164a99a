#include "servers/tep/daemon/tests/BrokerTestSupport.h"
#include "testing/LogCollector.h"

#include <functional>
#include <sstream>

using namespace tep;
using namespace tep_test;
using testing_util::controlCommand;
using testing_util::enqueueCommand;
using testing_util::LinkResult;
using testing_util::LogCollector;

namespace {

// What the link received, one text per result: kind:session, "#task" for
// an invocation, "[not run tasks]" for a KillTask or SuspendTask.
std::vector<std::string> summary(const std::vector<LinkResult>& results) {
    std::vector<std::string> lines;
    for (const LinkResult& result : results) {
        std::ostringstream line;
        line << result.kind << ":" << result.sessionId;
        if (result.taskId >= 0) line << "#" << result.taskId;
        if (result.kind == CommandResp::Kill || result.kind == CommandResp::Suspend) {
            line << "[";
            for (size_t i = 0; i < result.notRunTasks.size(); ++i)
                line << (i ? "," : "") << result.notRunTasks[i];
            line << "]";
        }
        if (result.errorCode != 0) line << " error";
        lines.push_back(line.str());
    }
    return lines;
}

const uint32_t HELD_TASK = 100;
const uint32_t LAST_TASK = 999;

// Commands queued while the broker thread runs task 100 of session 5 and is
// held there; then it goes on. Last comes task 999 of session 7, so its
// result marks the end (unless the broker closed).
struct QueueCase {
    const char* name;
    std::vector<std::function<Command*()>> queued;
    std::vector<int32_t> interruptsWhileHeld;
    int32_t stateWhileHeld;
    size_t timersWhileHeld;
    // Results after allocation and binding.
    std::vector<std::string> results;
    std::vector<uint32_t> invoked;
    std::vector<int32_t> interrupts;
    const char* warning;
};

std::function<Command*()> enqueue(uint32_t session, uint32_t task) {
    return [=] { return enqueueCommand(session, task); };
}

std::function<Command*()> control(uint32_t kind, uint32_t session, uint32_t timeoutMs) {
    return [=] { return controlCommand(kind, session, timeoutMs); };
}

std::function<Command*()> plain(uint32_t kind, uint32_t session) {
    return [=] { return new Command(kind, session); };
}

class BrokerQueueTest : public BrokerTest {};

TEST_F(BrokerQueueTest, QueuePrioritiesAndFlushes) {
    const QueueCase cases[] = {
        {"DeallocateService runs first and the rest is dropped unanswered",
         {enqueue(5, 1), plain(Command::UnbindService, 5), enqueue(6, 2),
          control(Command::DeallocateService, 0, 10000)},
         {},
         ControlState::Closed,
         0,
         {"4:5#100"},
         {HELD_TASK},
         {},
         nullptr},
        {"higher priorities first, equal priorities in arrival order",
         {enqueue(6, 1), enqueue(6, 2), enqueue(5, 3), control(Command::SuspendTask, 8, 1000),
          plain(Command::RestartService, 0)},
         {},
         ControlState::Idle,
         0,
         {"4:5#100", "0:0", "7:8[]", "4:6#1", "4:6#2", "4:5#3", "4:7#999"},
         {HELD_TASK, 1, 2, 3, LAST_TASK},
         {},
         nullptr},
        {"a KillTask overrides a pending SuspendTask and re-arms with its own time-out",
         {enqueue(5, 1), control(Command::SuspendTask, 5, 3000), control(Command::KillTask, 5, 7000)},
         {3, 7},
         ControlState::KillRequested,
         1,
         {"6:5[100,1]", "4:7#999"},
         {HELD_TASK, LAST_TASK},
         {3, 7, 0},
         "Ignoring operation: SuspendTask due to overriding KillTask"},
        {"a SuspendTask while a KillTask is pending changes nothing",
         {control(Command::KillTask, 5, 5000), control(Command::SuspendTask, 5, 3000)},
         {5},
         ControlState::KillRequested,
         1,
         {"6:5[100]", "7:5[]", "4:7#999"},
         {HELD_TASK, LAST_TASK},
         {5, 0},
         nullptr},
        {"an executing KillTask drops older work of its session only",
         {enqueue(5, 1), enqueue(6, 2), plain(Command::UnbindService, 5), enqueue(6, 3),
          control(Command::KillTask, 5, 5000), enqueue(5, 4)},
         {5},
         ControlState::KillRequested,
         1,
         {"6:5[100,1]", "4:6#2", "4:6#3", "4:5#4", "4:7#999"},
         {HELD_TASK, 2, 3, 4, LAST_TASK},
         {5, 0},
         "Did not execute operation: UnbindService"},
        {"a KillTask of another session arms nothing and changes no state",
         {control(Command::KillTask, 6, 200)},
         {},
         ControlState::Idle,
         0,
         {"4:5#100", "6:6[]", "4:7#999"},
         {HELD_TASK, LAST_TASK},
         {},
         nullptr},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        link().clear();
        LogCollector log("tep.backend.ServiceBroker");
        Instance& instance = newInstance();
        allocate(instance);
        Gate gate;
        instance.adaptor.onInvoke([&gate](uint32_t task) {
            if (task == HELD_TASK) gate.wait();
        });
        queue(instance, enqueueCommand(5, HELD_TASK));
        ASSERT_TRUE(instance.adaptor.waitForInvocation(HELD_TASK));
        for (const auto& make : c.queued)
            queue(instance, make());
        EXPECT_EQ(c.interruptsWhileHeld, instance.adaptor.interrupts());
        EXPECT_EQ(c.stateWhileHeld, instance.broker->getControlState().getTaskState());
        EXPECT_EQ(c.timersWhileHeld, manager().getEventHandler().pendingTimers());
        link().clear();
        gate.open();
        if (c.stateWhileHeld == ControlState::Closed) {
            // The broker thread ends; a closed broker takes no more work.
            instance.broker->wait();
            Command* late = enqueueCommand(5, LAST_TASK);
            EXPECT_EQ(-1, instance.broker->handleOrkRequest(late));
            delete late;
        } else {
            queue(instance, enqueueCommand(7, LAST_TASK));
            ASSERT_TRUE(instance.adaptor.waitForInvocation(LAST_TASK));
            ASSERT_TRUE(link().waitForResults(c.results.size()));
        }
        EXPECT_EQ(c.results, summary(link().results()));
        EXPECT_EQ(c.invoked, instance.adaptor.invokedTasks());
        EXPECT_EQ(c.interrupts, instance.adaptor.interrupts());
        if (c.warning) {
            EXPECT_TRUE(log.contains("WARN", c.warning)) << c.warning;
        }
        EXPECT_EQ(0u, manager().getEventHandler().pendingTimers());
    }
}

// Which state operations each command kind runs on an allocated, bound
// instance, and with a dead service process first where that matters.
TEST_F(BrokerQueueTest, EachKindRunsItsStateOperations) {
    struct KindCase {
        uint32_t kind;
        bool processDead;
        std::vector<std::string> calls;
    };
    const KindCase cases[] = {
        {Command::ReallocateService, false, {}},
        {Command::ReallocateService, true, {"reallocateService"}},
        {Command::RestartService, false, {"deallocateService", "reallocateService"}},
        {Command::RestartService, true, {"reallocateService"}},
        {Command::RestartAndRebindService,
         false,
         {"deallocateService", "reallocateService", "bindService(no reply)", "updateSession(forced)"}},
        // The marker task then finds the process dead and restarts it.
        {Command::StopService,
         false,
         {"deallocateService", "reallocateService", "bindService(no reply)", "updateSession(forced)"}},
        {Command::StopService, true, {"reallocateService", "bindService(no reply)", "updateSession(forced)"}},
        {Command::UnbindService, false, {"unbindService"}},
        {Command::UnbindService, true, {"reallocateService", "unbindService"}},
        {Command::BindService, true, {"reallocateService", "bindService"}},
        {Command::UpdateSession, false, {"updateSession"}},
        {Command::UpdateSession, true,
         {"reallocateService", "bindService(no reply)", "updateSession(forced)", "updateSession"}},
        {Command::EnqueueTask, true,
         {"reallocateService", "bindService(no reply)", "updateSession(forced)", "invokeService"}},
        {Command::DequeueTask, false, {}},
        {Command::NotifyService, false, {}},
        {Command::DeallocateService, false, {"deallocateService"}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::string(Command::nameOf(c.kind)) + (c.processDead ? " with the process dead" : ""));
        Instance& instance = newInstance();
        allocate(instance);
        bind(instance, 5);
        const size_t before = instance.state->calls().size();
        if (c.processDead) instance.adaptor.setAlive(false);
        Command* command = c.kind == Command::EnqueueTask ? enqueueCommand(5, 1) : new Command(c.kind, 5);
        if (c.kind == Command::DeallocateService) command->timeout = 10000;
        queue(instance, command);
        std::vector<std::string> expected = c.calls;
        if (c.kind == Command::DeallocateService) {
            // The broker thread ends.
            instance.broker->wait();
        } else {
            // A task of another session marks the end.
            queue(instance, enqueueCommand(6, LAST_TASK));
            ASSERT_TRUE(instance.adaptor.waitForInvocation(LAST_TASK));
            expected.push_back("invokeService");
        }
        const std::vector<std::string> calls = instance.state->calls();
        EXPECT_EQ(expected, std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()));
    }
}

TEST_F(BrokerQueueTest, ABindKeepsTheCommonDataTheSessionAlreadyHolds) {
    Instance& instance = newInstance();
    allocate(instance);
    bind(instance, 5, "first");
    EXPECT_EQ("first", instance.state->boundCommonData());
    bind(instance, 5, "second");
    EXPECT_EQ("first", instance.state->boundCommonData());
    // After an unbind of its session the property is gone, so new data is taken.
    queue(instance, new Command(Command::UnbindService, 5));
    ASSERT_TRUE(link().waitForKind(CommandResp::Unbind, 1));
    bind(instance, 6, "third");
    EXPECT_EQ("third", instance.state->boundCommonData());
}

// A service process that dies between tasks is noticed without a command,
// logged, replaced and bound again to its session.
TEST_F(BrokerQueueTest, AProcessThatDiesWhileIdleIsReplacedAndBoundAgain) {
    Instance& instance = newInstance();
    allocate(instance);
    bind(instance, 5);
    LogCollector log("tep.backend.ServiceBroker", log4cxx::Level::getWarn());
    const size_t before = instance.state->calls().size();
    instance.adaptor.setAlive(false);
    ASSERT_TRUE(instance.state->waitForCount("updateSession(forced)", 1));
    const std::vector<std::string> calls = instance.state->calls();
    EXPECT_EQ((std::vector<std::string>{"reallocateService", "bindService(no reply)", "updateSession(forced)"}),
              std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()));
    EXPECT_TRUE(log.contains("WARN", "the process of service instance " + instance.key +
                                         " ended while idle; a new one is started"));
}

TEST_F(BrokerQueueTest, AnUpdateAnswersWithTheLastAppliedSequence) {
    Instance& instance = newInstance();
    allocate(instance);
    bind(instance, 5);
    for (uint32_t sequence : {1u, 2u, 4u}) {
        Command* update = new Command(Command::UpdateSession, 5);
        update->commonData = new ACE_Message_Block(4);
        update->updateSequence = sequence;
        queue(instance, update);
    }
    ASSERT_TRUE(link().waitForKind(CommandResp::Update, 3));
    std::vector<uint32_t> sequences;
    for (const LinkResult& result : link().resultsOfKind(CommandResp::Update))
        sequences.push_back(result.updateSequence);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 2}), sequences);
}

}  // namespace
