#include "testing/Eventually.h"
#include "servers/ork/policies/PolicySchedulingThread.h"
#include "servers/ork/tests/PolicyFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace {

using policytest::Ids;
using policytest::PolicySession;
using policytest::PolicyTep;
using testing_util::LogCollector;

// The policy started as its resource manager starts it, over a profile with
// the given consumer attributes.
class PolicyThreadTest : public ProfileTest {
protected:
    void start(const std::string& consumerAttributes) {
        profile = new ApplicationProfile();
        load(profileXml("<Consumer applicationName=\"app1\" consumerId=\"/c1\" " + consumerAttributes + "/>"
                        "<Service name=\"S\" default=\"true\"><osTypes/></Service>"));
        arm = new policytest::PolicyARM(Ref<IApplicationProfile>(profile.get()));
        policy.reset(new R_Proportion());
        policy->init(arm.get());
    }
    size_t countLines(const std::string& fragment) {
        size_t count = 0;
        for (const std::string& line : log.messagesAt("DEBUG"))
            if (line.find(fragment) != std::string::npos) ++count;
        return count;
    }

    LogCollector log{"ork.policy.R_Proportion"};
    Ref<policytest::PolicyARM> arm;
    policytest::PolicyHolder policy;
};

// Whole hours between passes: every pass in these tests is one a wake asked for.
const char* const HOURLY = "sessionSchedulingInterval=\"3600000\"";

TEST_F(PolicyThreadTest, InitReadsTheSchedulingValuesOfTheProfile) {
    const struct {
        const char* preStart;
        const char* line;
    } cases[] = {
        {"false", "R_Proportion::init taskHighWaterMark = 4 taskLowWaterMark = 0.5 sessionSchedulingInterval = "
                  "3600000 numOfPreloadedServices = 0"},
        {"true", "R_Proportion::init taskHighWaterMark = 4 taskLowWaterMark = 0.5 sessionSchedulingInterval = "
                 "3600000 numOfPreloadedServices = 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preStart);
        start(std::string(HOURLY) + " taskHighWaterMark=\"4\" taskLowWaterMark=\"0.5\" numOfPreloadedServices=\"3\"" +
              " preStartApplication=\"" + c.preStart + "\"");
        EXPECT_TRUE(log.contains("DEBUG", c.line));
        policy.reset();
    }
}

TEST_F(PolicyThreadTest, TheFirstInstanceManagerForWaitingSessionsStartsAPassAtOnce) {
    start(HOURLY);
    ASSERT_TRUE(log.waitFor("DEBUG", "R_Proportion::scheduleInit Entered: bound tep (0) unbound tep (0)", nullptr, 30000));
    Ref<PolicySession> waiting(new PolicySession(1, 1, 5));
    policy->addSession(waiting.get());
    Ref<PolicyTep> first(new PolicyTep("t1"));
    Ref<PolicyTep> second(new PolicyTep("t2"));
    policy->addResource(first.get());
    EXPECT_TRUE(log.waitFor("DEBUG", "R_Proportion::assignService Assign tep <t1> to session <1>", nullptr, 30000));
    policy->addResource(second.get());
    EXPECT_EQ(1u, countLines("First tep to add in while sessions are pending, start scheduling ."));
}

// A session whose pass blocks in it until the test lets that pass go on.
class PolicyThreadTestGatedSession : public PolicySession {
public:
    using PolicySession::PolicySession;

    int32_t getNumPending() override {
        std::unique_lock<std::mutex> guard(gateLock);
        ++entered;
        changed.notify_all();
        changed.wait(guard, [this] { return entered <= released; });
        return pending;
    }
    bool waitEntered(int count) {
        std::unique_lock<std::mutex> guard(gateLock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&] { return entered >= count; });
    }
    // Does a pass start within the time? (A pass that must not start.)
    bool entersWithin(int count, std::chrono::milliseconds time) {
        std::unique_lock<std::mutex> guard(gateLock);
        return changed.wait_for(guard, time, [&] { return entered >= count; });
    }
    void release(int count) {
        std::lock_guard<std::mutex> guard(gateLock);
        released = count;
        changed.notify_all();
    }

    std::mutex gateLock;
    std::condition_variable changed;
    int entered = 0;
    int released = 0;
};

TEST_F(PolicyThreadTest, WakesDuringAPassGiveOneMorePassAndAStopWaitsForThePass) {
    start(HOURLY);
    ASSERT_TRUE(log.waitFor("DEBUG", "R_Proportion::scheduleInit Entered: bound tep (0) unbound tep (0)", nullptr, 30000));
    Ref<PolicyThreadTestGatedSession> gated(new PolicyThreadTestGatedSession(1, 1, 5));
    policy->addSession(gated.get());

    policy->wake();
    ASSERT_TRUE(gated->waitEntered(1));
    for (int i = 0; i < 5; ++i) policy->wake();
    gated->release(1);
    ASSERT_TRUE(gated->waitEntered(2));
    gated->release(2);
    EXPECT_FALSE(gated->entersWithin(3, std::chrono::milliseconds(300)));

    policy->wake();
    ASSERT_TRUE(gated->waitEntered(3));
    std::future<void> stopped = std::async(std::launch::async, [&] { R_ProportionTestAccess::stopThread(*policy); });
    EXPECT_EQ(std::future_status::timeout, stopped.wait_for(std::chrono::milliseconds(100)));
    gated->release(100);
    stopped.get();
    EXPECT_EQ(3, gated->entered);
    EXPECT_EQ(3u, countLines("R_Proportion::assignService Assign scheduled sessions - 1"));

    // Stopping again does nothing.
    R_ProportionTestAccess::stopThread(*policy);
    policy.reset();
    EXPECT_EQ(1u, countLines("R_Proportion::schedulingThread Proportional Share Scheduling Exit ..."));
    EXPECT_EQ(3u, countLines("R_Proportion::stopThread Finished:..."));
}

// A session whose first pass tries to end the policy on the scheduling thread.
class EndingSession : public PolicySession {
public:
    using PolicySession::PolicySession;

    int32_t getNumPending() override {
        if (!tried.exchange(true)) policy->destory();
        return pending;
    }

    R_Proportion* policy = nullptr;
    std::atomic<bool> tried{false};
};

// The thread cannot wait for itself to end: the policy refuses, its pass goes
// on, and the policy ends later from its owner's thread.
TEST_F(PolicyThreadTest, TheSchedulingThreadCannotEndThePolicy) {
    start(HOURLY);
    ASSERT_TRUE(log.waitFor("DEBUG", "R_Proportion::scheduleInit Entered: bound tep (0) unbound tep (0)", nullptr, 30000));
    LogCollector root(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    Ref<EndingSession> ending(new EndingSession(1, 1, 5));
    ending->policy = policy.get();
    policy->addSession(ending.get());
    policy->wake();
    EXPECT_TRUE(root.waitFor("ERROR", "VOR_ASSERT: <!onSchedulingThread> failed", nullptr, 30000));
    EXPECT_TRUE(log.waitFor("DEBUG", "R_Proportion::assignService Assign scheduled sessions - 1", nullptr, 30000));
    policy.reset();
    EXPECT_EQ(1u, countLines("R_Proportion::schedulingThread Proportional Share Scheduling Exit ..."));
}

// The thread's wake event alone: a wake that races the thread going to sleep
// is never lost (a lost one would leave the loop asleep for the hour), and
// without wakes the interval still brings passes.
TEST(PolicySchedulingThreadTest, EveryWakeBringsAPassAndTheIntervalBringsThemToo) {
    const struct {
        const char* name;
        int32_t intervalMs;
        int wakes;
    } cases[] = {{"woken, hourly", 3600000, 2000}, {"never woken, every 5 ms", 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolicySchedulingThread scheduler;
        std::atomic<int> passes{0};
        scheduler.start([&] {
            for (;;) {
                passes.fetch_add(1);
                if (scheduler.waitNext(c.intervalMs)) break;
            }
        });
        ASSERT_TRUE(testing_util::eventually([&] { return passes.load() >= 1; }));
        for (int i = 0; i < c.wakes; ++i) {
            const int before = passes.load();
            // Every other wake finds the thread still about to sleep.
            if (i % 2 == 0) std::this_thread::yield();
            scheduler.wake();
            // Polled without a pause: a wake is answered in microseconds.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (passes.load() == before && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            ASSERT_GT(passes.load(), before) << "wake " << i << " lost";
        }
        if (c.wakes == 0) { EXPECT_TRUE(testing_util::eventually([&] { return passes.load() >= 5; })); }
        scheduler.stop();
        const int stopped = passes.load();
        scheduler.stop();
        EXPECT_EQ(stopped, passes.load());
    }
}

class PolicyFeedingTest : public PolicyFixture {};

TEST_F(PolicyFeedingTest, AnUnavailableInstanceManagerIsNotAdded) {
    Ref<PolicyTep> going(new PolicyTep("t1"));
    going->available = false;
    policy->addResource(going.get());
    EXPECT_EQ(Ids{}, freeIds());
    EXPECT_EQ(1u, countLines("R_Proportion::addResource tepId: <t1> not valid.  Not added to policy"));
}

TEST_F(PolicyFeedingTest, MoreTasksWakeTheThreadOnlyWhenTheyCanGetAnInstanceManager) {
    Ref<PolicySession> holding = session(1, 1, 5);
    holding->held.push_back("t0");
    Ref<PolicySession> without = session(2, 1, 5);
    policy->onMoreTask(holding.get());
    policy->onMoreTask(without.get());
    teps(1);
    policy->onMoreTask(without.get());
    EXPECT_EQ((std::vector<std::string>{"R_Proportion::onMoreTask Session <1> already got resource, return.",
                                        "R_Proportion::onMoreTask more tasks come, but no free resource currently.",
                                        "R_Proportion::onMoreTask more tasks triggered scheduling."}),
              [&] {
                  std::vector<std::string> lines;
                  for (const std::string& line : log.messagesAt("DEBUG"))
                      if (line.rfind("R_Proportion::onMoreTask", 0) == 0) lines.push_back(line);
                  return lines;
              }());
}

TEST_F(PolicyFeedingTest, AddingASessionAgainReplacesItsEntry) {
    Ref<PolicySession> first = session(1, 1, 5);
    R_ProportionTestAccess::setCounts(*policy, 1, 3, 3);
    first->priority = 7;
    policy->addSession(first.get());
    EXPECT_EQ(std::make_pair(0u, 0u), R_ProportionTestAccess::counts(*policy, 1));
    policy->removeSession(first.get());
    policy->removeSession(first.get());
    EXPECT_EQ(1u, countLines("R_Proportion::removeSession Removed session <1>"));
}

// The first cpu factor is the process's: each case runs in a process of its own.
TEST(PolicyCpuFactorTest, DifferentCpuFactorsAreNoticedAndTheFastestServeFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        std::vector<float> factors;
        std::vector<bool> mixed;
        // The instance manager a one-task session gets.
        const char* first;
    } cases[] = {
        {"1, 1, 2", {1.0f, 1.0f, 2.0f}, {false, false, true}, "t3"},
        {"0 then 1", {0.0f, 1.0f}, {false, false}, "t1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                R_Proportion policy;
                bool matched = true;
                std::vector<Ref<PolicyTep>> teps;
                for (size_t i = 0; i < c.factors.size(); ++i) {
                    teps.emplace_back(new PolicyTep(("t" + std::to_string(i + 1)).c_str(), c.factors[i]));
                    policy.addResource(teps.back().get());
                    matched = matched && R_ProportionTestAccess::mixedCpuFactors(policy) == c.mixed[i];
                }
                Ref<PolicySession> one(new PolicySession(1, 1, 1));
                SessionScheduleInfo info;
                info.m_ssn = one.get();
                info.m_eligibleTeps = 1;
                R_Proportion::SessionList scheduled{info};
                policy.assignService(scheduled);
                matched = matched && one->held == Ids{c.first};
                std::exit(matched ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
