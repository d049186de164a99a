#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloErrors.h"
#include "SDK/base/core/WaitHandle.h"

#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <chrono>
#include <thread>

using kelo::IWaitHandle;

namespace {

class WaitHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, kelo::CreateInstance<kelo::WaitHandle>(kelo::IID_IWaitHandle, reinterpret_cast<void**>(&handle_)));
    }
    void TearDown() override { handle_->Release(); }

    // What wait(timeout) raised on a thread of its own. When it has not come
    // back by itself after a long while, the handle is signalled to free the
    // thread and the test fails.
    kelo_test::ErrorView waitOnAThread(int32_t timeout) {
        std::atomic<bool> done{false};
        kelo_test::ErrorView raised;
        std::thread waiter([&] {
            raised = kelo_test::raisedBy([&] { handle_->wait(timeout); });
            done = true;
        });
        const bool cameBack = testing_util::eventually([&] { return done.load(); }, 30000);
        if (!cameBack) handle_->signal();
        waiter.join();
        EXPECT_TRUE(cameBack) << "wait(" << timeout << ") did not come back by itself";
        return raised;
    }

    IWaitHandle* handle_ = nullptr;
};

TEST_F(WaitHandleTest, SignalBeforeWaitLetsEveryWaitThrough) {
    handle_->signal();
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(-1); }).code);
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(0); }).code);
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(5); }).code);
}

// A wait that only looks must come back on its own while nothing signals the
// handle; one that blocked would hold its thread until the handle is
// signalled here. No time bound: a loaded machine only makes it later.
TEST_F(WaitHandleTest, UnsignalledLookTimesOutWithoutASignal) {
    for (int32_t timeout : {0, -2, -30, INT32_MIN}) {
        kelo_test::ErrorView raised = waitOnAThread(timeout);
        EXPECT_EQ(kelo::KELO_E_WAIT_TIMEOUT, raised.code) << timeout;
        EXPECT_EQ("WaitHandle.wait.timoutinseconds", raised.description) << timeout;
    }
    // A negative time-out other than -1 sees the signal as 0 does.
    handle_->signal();
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(-2); }).code);
}

TEST_F(WaitHandleTest, OneSignalReleasesEveryWaiter) {
    std::atomic<int> started{0};
    std::atomic<int> released{0};
    auto waiter = [&] {
        ++started;
        handle_->wait(-1);
        ++released;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    EXPECT_TRUE(testing_util::eventually([&] { return started == 2; }));
    std::this_thread::yield();
    EXPECT_EQ(0, released);
    handle_->signal();
    first.join();
    second.join();
    EXPECT_EQ(2, released);
}

// A signal that lands while the waiter is on its way to sleep, or already
// asleep, is never lost: every round's waiter comes back.
TEST_F(WaitHandleTest, EverySignalReachesAWaiterThatIsGoingToSleep) {
    const int rounds = 2000;
    std::atomic<int> waiting{0};
    std::atomic<int> released{0};
    std::atomic<int> lost{0};
    std::thread waiter([&] {
        for (int round = 1; round <= rounds; ++round) {
            waiting = round;
            if (kelo_test::raisedBy([&] { handle_->wait(30); }).code != 0) {
                lost = round;
                return;
            }
            released = round;
            while (waiting.load() == round) std::this_thread::yield();
        }
    });
    for (int round = 1; round <= rounds && lost == 0; ++round) {
        while (waiting.load() < round) std::this_thread::yield();
        // Some signals find the waiter still looking, most find it asleep.
        if (round % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        handle_->signal();
        while (released.load() < round && lost == 0) std::this_thread::yield();
        handle_->reset();
        waiting = -round;
    }
    waiter.join();
    EXPECT_EQ(0, lost.load()) << "the signal of that round never reached the waiter";
    EXPECT_EQ(rounds, released.load());
}

// The wait runs for its second and then gives up by itself.
TEST_F(WaitHandleTest, ResetMakesTheNextWaitRunOutOfTime) {
    handle_->signal();
    handle_->reset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kelo::KELO_E_WAIT_TIMEOUT, waitOnAThread(1).code);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(WaitHandleTest, ContextTextAndInterfaces) {
    EXPECT_EQ("", handle_->getContext());
    handle_->setContext("first");
    handle_->setContext("CMG.ctx");
    EXPECT_EQ("CMG.ctx", handle_->getContext());

    void* out = nullptr;
    ASSERT_EQ(0, handle_->QueryInterface(kelo::IID_IWaitHandle, &out));
    EXPECT_EQ(handle_, out);
    handle_->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, handle_->QueryInterface(kelo::IID_IInputStream, &out));
    EXPECT_EQ(nullptr, out);
    kelo_test::takeLastException();
}

}  // namespace
