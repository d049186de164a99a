#include "servers/tep/daemon/tests/BrokerTestSupport.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "testing/Regex.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

using namespace tep;
using namespace tep_test;
using testing_util::allocateCommand;
using testing_util::enqueueCommand;
using testing_util::eventually;
using testing_util::groupAllocateCommand;
using testing_util::LinkGroup;
using testing_util::LogCollector;

namespace {

using Clock = std::chrono::steady_clock;

long brokerRegistryTestMillisecondsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

const uint32_t MARK_TASK = 999;

class BrokerRegistryTest : public BrokerTest {
protected:
    void TearDown() override {
        manager().clearGroupResults();
        BrokerTest::TearDown();
    }

    // Queued on the broker itself, as a request for a new broker is, so its
    // entry is neither marked started nor used; returns once the
    // allocation has answered.
    void queueDirectly(Instance& instance, Command* command) {
        const size_t answers = instance.state->answers();
        ASSERT_EQ(0, instance.broker->handleOrkRequest(command));
        ASSERT_TRUE(instance.state->waitForAnswers(answers + 1));
    }

    // The keys of the brokers the manager stopped, in order.
    static std::vector<std::string> stopped(const LogCollector& log) {
        const std::string prefix = "ServiceManager::stopLeastUsedBroker(): Stopping service instance: ";
        std::vector<std::string> keys;
        for (const std::string& line : log.messagesAt("DEBUG"))
            if (line.rfind(prefix, 0) == 0) keys.push_back(line.substr(prefix.size()));
        return keys;
    }
};

TEST_F(BrokerRegistryTest, AnEmptyKeyAlwaysMakesANewBrokerUnderAUuidKey) {
    const testing_util::Regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    std::set<std::string> keys;
    for (int i = 0; i < 3; ++i) {
        Instance& instance = newInstance();
        EXPECT_TRUE(testing_util::regexMatch(instance.key, uuid)) << instance.key;
        keys.insert(instance.key);
        EXPECT_EQ(instance.broker, manager().getServiceBroker(instance.key.c_str()));
    }
    EXPECT_EQ(3u, keys.size());
}

TEST_F(BrokerRegistryTest, AnUnknownKeyIsRefusedAndTheCommandStaysWithTheCaller) {
    newInstance();
    LogCollector log("tep.frontend.ServiceManager", log4cxx::Level::getDebug());
    Command* command = enqueueCommand(5, 1);
    EXPECT_EQ(-3, manager().handleOrkRequest("00000000-0000-0000-0000-000000000000", command));
    EXPECT_TRUE(log.contains("DEBUG", "Service broker not found, can not service call"));
    EXPECT_EQ(1u, command->task->taskId);
    delete command;
}

TEST_F(BrokerRegistryTest, ABrokerUsedAgainStopsEveryRunningBrokerWhenItAllowsNoOthers) {
    manager().setNumBrokers(10);
    Instance& a = newInstance();
    Instance& b = newInstance();
    queueDirectly(a, allocateCommand());
    queueDirectly(b, allocateCommand());
    Instance& c = newInstance();
    c.state->groupAnswer(false, "", 0);
    queueDirectly(c, groupAllocateCommand());
    LogCollector log("tep.frontend.ServiceManager", log4cxx::Level::getDebug());
    // c allows 0 others: both running brokers stop, the later key first
    // (neither was ever used through the registry, so they tie).
    queue(c, new Command(Command::NotifyService));
    EXPECT_EQ((std::vector<std::string>{std::max(a.key, b.key), std::min(a.key, b.key)}), stopped(log));
    // Without a destroyService time-out they are terminated at once.
    EXPECT_EQ(1, a.adaptor.terminations());
    EXPECT_EQ(1, b.adaptor.terminations());
    // c counts as started now: using it again stops nothing.
    queue(c, new Command(Command::NotifyService));
    EXPECT_EQ(2u, stopped(log).size());
}

TEST_F(BrokerRegistryTest, ABrokerThatNoResultDescribedStopsNoOtherOnItsFirstUse) {
    Instance& a = newInstance();
    Instance& b = newInstance();
    queueDirectly(a, allocateCommand());
    queueDirectly(b, allocateCommand());
    Instance& c = newInstance();
    LogCollector log("tep.frontend.ServiceManager", log4cxx::Level::getDebug());
    queue(c, new Command(Command::NotifyService));
    EXPECT_TRUE(stopped(log).empty());
    EXPECT_EQ(0, a.adaptor.terminations());
    EXPECT_EQ(0, b.adaptor.terminations());
    EXPECT_TRUE(log.contains("DEBUG", "ServiceManager::getServiceBroker(): Requested broker is not started: " + c.key));
}

TEST_F(BrokerRegistryTest, ABrokerUsedAgainLeavesAsManyRunningAsTheSmallestMaxOtherInstances) {
    manager().setNumBrokers(10);
    Instance& a = newInstance();
    Instance& b = newInstance();
    Instance& c = newInstance();
    a.state->groupAnswer(true, "101", 1);
    b.state->groupAnswer(true, "102", 1);
    c.state->groupAnswer(false, "", 1);
    queueDirectly(a, groupAllocateCommand());
    queueDirectly(b, groupAllocateCommand());
    queueDirectly(c, groupAllocateCommand());
    LogCollector log("tep.frontend.ServiceManager", log4cxx::Level::getDebug());
    queue(c, new Command(Command::NotifyService));
    EXPECT_EQ(1u, stopped(log).size());
    EXPECT_EQ(1, a.adaptor.terminations() + b.adaptor.terminations());
    EXPECT_TRUE(log.contains("DEBUG", "Brokers started: 2, min MaxOtherInstances: 1"));
}

TEST_F(BrokerRegistryTest, GroupResultsGoOutTogetherOnceEveryBrokerOfTheGroupAnswered) {
    manager().setNumBrokers(2);
    Instance& a = newInstance();
    Instance& b = newInstance();
    a.state->groupAnswer(true, "101", 0);
    b.state->groupAnswer(false, "", 0);
    queueDirectly(a, groupAllocateCommand());
    EXPECT_TRUE(link().groups().empty());
    queueDirectly(b, groupAllocateCommand());
    ASSERT_TRUE(eventually([] { return link().groups().size() == 1; }));
    const LinkGroup group = link().groups()[0];
    EXPECT_EQ(0, group.errorCode);
    ASSERT_EQ(2u, group.entries.size());
    EXPECT_EQ(a.key, group.entries[0].serviceId);
    EXPECT_EQ("101", group.entries[0].instanceInfo);
    EXPECT_EQ(b.key, group.entries[1].serviceId);
    EXPECT_EQ("", group.entries[1].instanceInfo);
    EXPECT_TRUE(link().resultsOfKind(CommandResp::GroupAllocation).empty());
}

TEST_F(BrokerRegistryTest, AResultOfAnUnregisteredServiceNeverCompletesTheGroup) {
    manager().setNumBrokers(2);
    Instance& a = newInstance();
    auto result = [](const std::string& serviceId) {
        std::unique_ptr<CommandResp> made(new CommandResp(CommandResp::GroupAllocation, METHOD_CREATE_SERVICE, 0));
        made->serviceId = serviceId.c_str();
        made->instanceInfo = "7";
        return made;
    };
    EXPECT_EQ(0, manager().handleSiResponse(*result(a.key)));
    EXPECT_EQ(0, manager().handleSiResponse(*result("not-a-broker")));
    EXPECT_EQ(0, manager().handleSiResponse(*result(a.key)));
    EXPECT_TRUE(link().groups().empty());

    // Cleared, the group completes at the count.
    manager().clearGroupResults();
    EXPECT_EQ(0, manager().handleSiResponse(*result(a.key)));
    EXPECT_EQ(1, manager().handleSiResponse(*result(a.key)));
    ASSERT_EQ(1u, link().groups().size());

    // A failed member: the group call carries its error, and a copy stays in the entry.
    manager().setNumBrokers(1);
    std::unique_ptr<CommandResp> failed = result(a.key);
    failed->error = new VorErrorInfo(-7, "Here:1", "", "", vor::ArgList{"x"});
    EXPECT_EQ(1, manager().handleSiError(*failed));
    ASSERT_EQ(2u, link().groups().size());
    EXPECT_EQ(-7, link().groups()[1].errorCode);
    EXPECT_EQ(-7, link().groups()[1].entries[0].errorCode);
}

TEST_F(BrokerRegistryTest, WithoutADestroyServiceTimeOutStopTerminatesAtOnceAndReleaseStillWaits) {
    Instance& instance = newInstance();
    allocate(instance);
    Clock::time_point start = Clock::now();
    instance.broker->stopServiceInstance();
    EXPECT_LT(brokerRegistryTestMillisecondsSince(start), 500);
    EXPECT_EQ(1, instance.adaptor.terminations());

    // The next task restarts the service; then its deallocation takes a while.
    queue(instance, enqueueCommand(5, MARK_TASK));
    ASSERT_TRUE(instance.adaptor.waitForInvocation(MARK_TASK));
    instance.state->before("deallocateService", [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
    start = Clock::now();
    EXPECT_EQ(0, instance.broker->release());
    const long released = brokerRegistryTestMillisecondsSince(start);
    EXPECT_GE(released, 450);
    EXPECT_LT(released, 5000);
    // It ended by itself: nothing was terminated for the release.
    EXPECT_EQ(1, instance.adaptor.terminations());
    EXPECT_EQ(0, instance.broker->release());
}

TEST_F(BrokerRegistryTest, ReleaseTerminatesAServiceThatDoesNotEndWithinItsDestroyServiceTimeOut) {
    Instance& instance = newInstance();
    instance.broker->getServiceProperty().setServiceTimeoutActions("destroyService", "1", "", "", "");
    allocate(instance);
    // The deallocation hangs until the process is gone.
    instance.state->before("deallocateService", [&instance] {
        eventually([&instance] { return !instance.adaptor.isProcessAlive(0); }, 10000);
    });
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(0, instance.broker->release());
    const long released = brokerRegistryTestMillisecondsSince(start);
    EXPECT_GE(released, 950);
    EXPECT_LT(released, 5000);
    EXPECT_EQ(1, instance.adaptor.terminations());
}

TEST_F(BrokerRegistryTest, ABrokerWhoseThreadDiedRefusesFurtherWork) {
    LogCollector log("tep.backend.ServiceBroker", log4cxx::Level::getWarn());
    Instance& instance = newInstance();
    allocate(instance);
    Gate gate;
    instance.adaptor.onInvoke([&gate](uint32_t task) {
        if (task == 100) gate.wait();
    });
    queue(instance, enqueueCommand(5, 100));
    ASSERT_TRUE(instance.adaptor.waitForInvocation(100));
    instance.state->throwOn("bindService");
    queue(instance, testing_util::bindCommand(5, "cd"));
    queue(instance, enqueueCommand(5, 1));
    queue(instance, enqueueCommand(5, 2));
    gate.open();
    instance.broker->wait();

    EXPECT_TRUE(log.contains("ERROR", "ended on an error"));
    const std::vector<LogCollector::Line> lines = log.lines();
    EXPECT_EQ(2, std::count_if(lines.begin(), lines.end(), [](const LogCollector::Line& line) {
                  return line.level == "WARN" &&
                         line.message.find("Did not execute operation: EnqueueTask") != std::string::npos;
              }));
    Command* late = enqueueCommand(5, 3);
    EXPECT_EQ(-1, manager().handleOrkRequest(instance.key.c_str(), late));
    delete late;
    // The process still runs, but the broker no longer counts it.
    EXPECT_TRUE(instance.adaptor.isProcessAlive(0));
    EXPECT_FALSE(instance.broker->getServiceInstanceState());
    EXPECT_EQ((std::vector<uint32_t>{100}), instance.adaptor.invokedTasks());
    // Release still ends the service process.
    EXPECT_EQ(0, instance.broker->release());
    EXPECT_EQ(1, instance.adaptor.terminations());
}

}  // namespace
