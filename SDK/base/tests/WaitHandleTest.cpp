/*
 * Tests the WaitHandle through its interface: a signal stays set until reset, releases all who
 * wait, and without it a wait ends in a raised time-out. The fixture makes a new, unsignalled
 * handle for each test. raisedBy turns a raised exception into a code and description, where code
 * 0 means nothing was raised.
 */
#include "ApiTestSupport.h"
#include "InterfaceIds.h"
#include "KeloErrors.h"
#include "WaitHandle.h"

#include "Eventually.h"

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
        // Made through CreateInstance, which hands over a reference that TearDown releases; the
        // handle is not deleted directly.
        ASSERT_EQ(0, kelo::CreateInstance<kelo::WaitHandle>(kelo::IID_IWaitHandle, reinterpret_cast<void**>(&handle_)));
    }
    void TearDown() override { handle_->Release(); }

    IWaitHandle* handle_ = nullptr;
};

TEST_F(WaitHandleTest, SignalBeforeWaitLetsEveryWaitThrough) {
    handle_->signal();
    // Infinite, zero and finite waits in turn: the first must not use up the signal, or the later
    // ones would time out.
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(-1); }).code);
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(0); }).code);
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(5); }).code);
}

TEST_F(WaitHandleTest, UnsignalledLookTimesOutAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    kelo_test::ErrorView raised = kelo_test::raisedBy([&] { handle_->wait(0); });
    EXPECT_EQ(kelo::KELO_E_WAIT_TIMEOUT, raised.code);
    EXPECT_EQ("WaitHandle.wait.timoutinseconds", raised.description);
    // The bound is loose to allow for a busy machine, yet far below one second, so a wait rounded
    // up to a second would be caught.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

// A negative time other than the infinite -1 only looks, as 0 does.
TEST_F(WaitHandleTest, NegativeTimeOnlyLooks) {
    // The smallest 32-bit value is included because negating it or scaling it to a smaller unit
    // would overflow.
    for (int32_t timeout : {-2, -30, INT32_MIN}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(kelo::KELO_E_WAIT_TIMEOUT, kelo_test::raisedBy([&] { handle_->wait(timeout); }).code) << timeout;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << timeout;
    }
    handle_->signal();
    EXPECT_EQ(0, kelo_test::raisedBy([&] { handle_->wait(-2); }).code);
}

TEST_F(WaitHandleTest, OneSignalReleasesEveryWaiter) {
    std::atomic<int> started{0};
    std::atomic<int> released{0};
    auto waiter = [&] {
        // Counted before the wait begins, so started == 2 does not prove that both threads are
        // already blocked. The test holds either way, since a late thread finds the signal still
        // set.
        ++started;
        handle_->wait(-1);
        ++released;
    };
    std::thread first(waiter);
    std::thread second(waiter);
    // An expectation, so that a failure still goes on to signal and join. Leaving the test early
    // would destroy joinable threads and end the process.
    EXPECT_TRUE(testing_util::eventually([&] { return started == 2; }));
    std::this_thread::yield();
    EXPECT_EQ(0, released);
    handle_->signal();
    first.join();
    second.join();
    EXPECT_EQ(2, released);
}

TEST_F(WaitHandleTest, ResetMakesTheNextWaitRunOutOfTime) {
    handle_->signal();
    handle_->reset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kelo::KELO_E_WAIT_TIMEOUT, kelo_test::raisedBy([&] { handle_->wait(1); }).code);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound sits a little under the one second asked for, to allow for timer rounding;
    // the upper one catches a wait that runs far too long.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(WaitHandleTest, ContextTextAndInterfaces) {
    EXPECT_EQ("", handle_->getContext());
    handle_->setContext("first");
    handle_->setContext("CMG.ctx");
    EXPECT_EQ("CMG.ctx", handle_->getContext());

    void* out = nullptr;
    ASSERT_EQ(0, handle_->QueryInterface(kelo::IID_IWaitHandle, &out));
    EXPECT_EQ(handle_, out);
    // Gives back the reference added by the successful query, leaving the fixture's own for
    // TearDown.
    handle_->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, handle_->QueryInterface(kelo::IID_IInputStream, &out));
    EXPECT_EQ(nullptr, out);
    // Clears the exception left by the refused query, so that it is not taken for a later test's.
    kelo_test::takeLastException();
}

}  // namespace
