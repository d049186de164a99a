// The diagnostic application of the run command on a whole stack of its own
// with a few instance-manager slots: how soon a session has every slot, and
// which slots a synchronous client's tasks run on, in the policy's order of
// free instance managers and with the one freed last first.
#include "bench/stack/StackClient.h"
#include "testing/RunInChild.h"
#include "testing/ScopedEnv.h"
#include "testing/StackTestHelpers.h"
#include "SDK/cpp/kelo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SLOTS = 3;
// Enough work for one slot for about 15 s: the session has tasks waiting
// until every slot is leased.
constexpr int BATCH = 300;
constexpr int RUN_TIME_MS = 50;
constexpr int ROUND_TRIPS = 12;
// A few seconds: the resource balance of the sample profiles (every second;
// at the default of 5 seconds it takes longer than this) and the start of
// the instance managers and their services on a busy machine.
constexpr double EVERY_SLOT_WITHIN_S = 4.0;

// A stack of its own and a client connected to its diagnostic application.
// The client library keeps the director it found for the process: each
// stack runs in a child process of its own (runInChild).
class StackClient {
public:
    StackClient() {
        if (!bench::startStack(stack, user, password)) {
            ADD_FAILURE() << "the stack did not start";
            return;
        }
        kelo::initialize();
        initialized = true;
        security.reset(new kelo::DefaultSecurityCallback(user.c_str(), password.c_str()));
        connection = kelo::connect("vorping4.0", security.get());
    }
    ~StackClient() {
        connection = nullptr;
        if (initialized) kelo::uninitialize();
    }
    bool connected() const { return static_cast<bool>(connection); }

    // Sends the batch at once and fetches its results one by one: the
    // seconds from the first task to the first answer of the last slot to
    // answer, and how many slots answered.
    double secondsToEverySlot(int& services) {
        kelo::KeloSmartPtr<kelo::Session> session(bench::openSession(*connection, "ramp-up", 0x10));
        bench::Tally tally(BATCH);
        const Clock::time_point start = Clock::now();
        for (int task = 1; task <= BATCH; ++task) bench::send(*session, task, bench::PAYLOAD, RUN_TIME_MS);
        int taken = 0;
        while (taken < BATCH) {
            const int before = taken;
            kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(1, 120));
            EXPECT_TRUE(bench::take(*results, tally, taken));
            if (taken == before) break;
        }
        std::string problem;
        EXPECT_TRUE(tally.allOnce(problem)) << problem;
        services = tally.services();
        return std::chrono::duration<double>(tally.lastNewService() - start).count();
    }

    // The service processes that answered a synchronous client's round trips.
    int servicesOfRoundTrips() {
        kelo::KeloSmartPtr<kelo::Session> session(bench::openSession(*connection, "round-trips", 0x105));
        bench::Tally tally(ROUND_TRIPS);
        for (int task = 1; task <= ROUND_TRIPS; ++task) {
            bench::send(*session, task);
            kelo::KeloSmartPtr<kelo::EnumItems> results(session->fetchTaskOutput(1, 120));
            int taken = 0;
            EXPECT_TRUE(bench::take(*results, tally, taken));
            EXPECT_EQ(1, taken) << "task " << task;
        }
        std::string problem;
        EXPECT_TRUE(tally.allOnce(problem)) << problem;
        return tally.services();
    }

private:
    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT, SLOTS};
    testing_util::AgentStopAtEnd stopAtEnd{stack};
    std::string user, password;
    bool initialized = false;
    std::unique_ptr<kelo::DefaultSecurityCallback> security;
    kelo::KeloSmartPtr<kelo::Connection> connection;
};

// Every slot within seconds of the session's first task, then the
// synchronous client's round trips: the services that answered them.
void rampUpThenRoundTrips(int expectedServices) {
    try {
        StackClient client;
        if (!client.connected()) return;
        int services = 0;
        const double seconds = client.secondsToEverySlot(services);
        std::printf("every slot answered %.2f s after the first task\n", seconds);
        EXPECT_EQ(SLOTS, services);
        EXPECT_LE(seconds, EVERY_SLOT_WITHIN_S);
        EXPECT_EQ(expectedServices, client.servicesOfRoundTrips());
    } catch (const kelo::KeloException& e) {
        ADD_FAILURE() << "the client: " << e.what();
    }
}

// The policy binds the free instance manager free longest: a synchronous
// client goes round every slot.
TEST(TaskRoadStackTest, ASessionHasEverySlotWithinSecondsAndASynchronousClientGoesRoundThem) {
    testing_util::runInChild([] { rampUpThenRoundTrips(SLOTS); });
}

// With ORK_LAST_FREED_FIRST the policy binds the instance manager freed last:
// a synchronous client stays on one slot once every slot is leased.
TEST(TaskRoadStackTest, WithTheLastFreedFirstASynchronousClientStaysOnOneSlot) {
    testing_util::runInChild([] {
        // Before the stack starts: the agent hands it to the director, the
        // director to the session manager.
        testing_util::ScopedEnv lastFreedFirst("ORK_LAST_FREED_FIRST", "1");
        rampUpThenRoundTrips(1);
    });
}

}  // namespace
