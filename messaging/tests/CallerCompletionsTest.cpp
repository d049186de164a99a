// Completions kept by the thread that started the operation (a
// CallerCompletions scope), seen through the TCP driver's channels: where and
// when a send's callback runs, that a lock the sender held is free by then,
// and that nothing the scope must not hold waits for its end.
#include "messaging/tests/DriverTestSupport.h"
#include "messaging/aio/CompletionEngine.h"
#include "messaging/driver/DriverErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

using namespace drvtest;

namespace {

// The act of a numbered send.
void* act(intptr_t number) { return reinterpret_cast<void*>(number); }

// A lock that knows its holder, so that a callback run by the holder itself
// reports the self-deadlock instead of hanging in it.
class HeldLock {
public:
    void lock() {
        lock_.lock();
        holder_ = std::this_thread::get_id();
    }
    void unlock() {
        holder_ = std::thread::id();
        lock_.unlock();
    }
    bool heldByMe() const { return holder_.load() == std::this_thread::get_id(); }

private:
    std::mutex lock_;
    std::atomic<std::thread::id> holder_{};
};

class CallerCompletionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = makeDriver(4);
        ASSERT_NE(nullptr, driver_);
        channel_ = connectToRawPeer(driver_, peer_);
        ASSERT_NE(nullptr, channel_);
    }
    void TearDown() override {
        if (channel_) channel_->destroy();
        if (peer_ >= 0) ::close(peer_);
        if (driver_) driver_->destroy();
    }
    std::string readPeer(size_t length) {
        std::string got(length, '\0');
        return rawReadAll(peer_, &got[0], length) ? got : std::string();
    }
    // Outlives the driver, which delivers its last callbacks when destroyed.
    RecordingHandler handler_;
    tranzoTcpDrv::TcpDriver* driver_ = nullptr;
    tranzodrv::Channel* channel_ = nullptr;
    int peer_ = -1;
};

// A send that finishes at once calls back on a worker without a scope, and on
// the sending thread at the end of the outermost scope with one: not inside
// the send, not at the end of an inner scope.
TEST_F(CallerCompletionsTest, ASendThatFinishesAtOnceCallsBackWhereTheScopeSays) {
    enum Scopes { NONE, ONE, NESTED };
    const struct {
        Scopes scopes;
        bool onCaller;
    } cases[] = {{ONE, true}, {NESTED, true}, {NONE, false}};
    // The case without a scope comes last: a worker may still hold the
    // channel's send side for a moment after its callback was seen.
    intptr_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scopes);
        std::atomic<bool> ranOnCaller{false};
        const std::thread::id caller = std::this_thread::get_id();
        handler_.onSend = [&](void*, int32_t, tranzodrv::Channel*) {
            ranOnCaller = std::this_thread::get_id() == caller;
        };
        const size_t before = handler_.count(Event::SEND);
        if (c.scopes == NONE) {
            ASSERT_EQ(0, sendText(channel_, "m", &handler_, act(++sent)));
        } else {
            aio::CallerCompletions outer;
            if (c.scopes == NESTED) {
                aio::CallerCompletions inner;
                ASSERT_EQ(0, sendText(channel_, "m", &handler_, act(++sent)));
            } else {
                ASSERT_EQ(0, sendText(channel_, "m", &handler_, act(++sent)));
            }
            EXPECT_EQ(before, handler_.count(Event::SEND)) << "called back before the outermost scope ended";
        }
        if (c.onCaller) { EXPECT_EQ(before + 1, handler_.count(Event::SEND)) << "not called back by the scope's end"; }
        ASSERT_TRUE(handler_.waitFor(Event::SEND, before + 1));
        EXPECT_EQ(c.onCaller, ranOnCaller.load());
        EXPECT_EQ(0, handler_.events(Event::SEND).back().code);
        EXPECT_EQ("m", readPeer(1));
    }
}

// The sender holds a lock while it sends and the callback takes that lock,
// then sends again on the same channel: run inside the send, the callback
// would deadlock on the sender's own lock. Kept until the scope's end (opened
// outside the lock) it finds the lock free, and both messages and callbacks
// keep their order.
TEST_F(CallerCompletionsTest, ACallbackThatTakesTheSendersLockRunsOnceTheLockIsFree) {
    HeldLock senderLock;
    std::atomic<int> selfDeadlocks{0};
    std::vector<intptr_t> order;
    handler_.onSend = [&](void* sent, int32_t, tranzodrv::Channel* channel) {
        if (senderLock.heldByMe()) {
            ++selfDeadlocks;
            return;
        }
        std::lock_guard<HeldLock> guard(senderLock);
        order.push_back(reinterpret_cast<intptr_t>(sent));
        if (sent == act(1)) sendText(channel, "second", &handler_, act(2));
    };
    {
        Watchdog watchdog(20, "a send under the sender's lock");
        aio::CallerCompletions scope;
        std::lock_guard<HeldLock> guard(senderLock);
        ASSERT_EQ(0, sendText(channel_, "first", &handler_, act(1)));
    }
    EXPECT_EQ(0, selfDeadlocks.load());
    ASSERT_TRUE(handler_.waitFor(Event::SEND, 2));
    EXPECT_EQ((std::vector<intptr_t>{1, 2}), order);
    EXPECT_EQ("firstsecond", readPeer(11));
}

// What a scope does not keep: a send that had to wait for room completes
// when the peer reads, and a cancelled one is aborted, both on a worker while
// the sender still waits inside its scope.
TEST_F(CallerCompletionsTest, SendsThatWaitOrAreCancelledCallBackInsideTheScope) {
    Watchdog watchdog(60, "sends waited for inside a scope");
    aio::CallerCompletions scope;
    std::vector<char> big(BIG, 'W');
    const char* buffers[] = {big.data()};
    size_t lengths[] = {big.size()};
    ASSERT_EQ(0, channel_->send(1, buffers, lengths, &handler_, 0, act(1)));
    std::thread reader([&] { EXPECT_EQ(std::string(BIG, 'W'), readPeer(BIG)); });
    ASSERT_TRUE(handler_.waitFor(Event::SEND, 1, 30000));
    reader.join();
    EXPECT_EQ(0, handler_.events(Event::SEND)[0].code);

    ASSERT_EQ(0, channel_->send(1, buffers, lengths, &handler_, 0, act(2)));
    ASSERT_EQ(0, channel_->cancelSend(act(2)));
    ASSERT_TRUE(handler_.waitFor(Event::SEND, 2));
    EXPECT_EQ(-tranzodrv::ERR_ABORTED, handler_.events(Event::SEND)[1].code);
}

// A callback that always sends again makes a chain that never ends by
// itself: the scope runs a bounded part of it and leaves the rest to the
// workers, so that the sender gets its thread back; no message is lost.
TEST_F(CallerCompletionsTest, AnEndlessChainOfCallbacksDoesNotHoldTheSender) {
    std::atomic<bool> stop{false};
    std::atomic<int> onCaller{0}, onWorkers{0};
    const std::thread::id caller = std::this_thread::get_id();
    handler_.onSend = [&](void*, int32_t code, tranzodrv::Channel* channel) {
        ++(std::this_thread::get_id() == caller ? onCaller : onWorkers);
        if (code == 0 && !stop) sendText(channel, "c", &handler_, act(3));
    };
    {
        Watchdog watchdog(20, "the scope of an endless chain");
        aio::CallerCompletions scope;
        ASSERT_EQ(0, sendText(channel_, "c", &handler_, act(3)));
    }
    stop = true;
    EXPECT_GT(onCaller.load(), 1) << "the chain did not run on the sender";
    ASSERT_TRUE(eventually([&] { return onWorkers.load() > 0; })) << "the workers did not take the chain over";
    // Once the chain has stopped, every callback told of a sent message.
    ASSERT_TRUE(eventually([&] {
        const size_t n = handler_.count(Event::SEND);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return n == handler_.count(Event::SEND);
    }));
    for (const Event& e : handler_.events(Event::SEND)) ASSERT_EQ(0, e.code);
    const size_t sent = handler_.count(Event::SEND);
    EXPECT_EQ(std::string(sent, 'c'), readPeer(sent));
}

// A process whose two sides are two drivers writes to one side from a
// callback of the other (the session manager's instance-manager side sends
// a result to a client): the write's callback runs on that very worker after
// its current callback, not inside the send, and wakes none of the other
// driver's workers.
TEST_F(CallerCompletionsTest, ASendFromAnotherDriversWorkerCallsBackOnThatWorker) {
    tranzoTcpDrv::TcpDriver* other = makeDriver(4);
    ASSERT_NE(nullptr, other);
    int otherPeer = -1;
    tranzodrv::Channel* otherChannel = connectToRawPeer(other, otherPeer);
    ASSERT_NE(nullptr, otherChannel);
    RecordingHandler otherHandler;
    std::atomic<bool> calledBackInside{false};
    std::thread::id firstWorker, secondCallback;
    handler_.onSend = [&](void*, int32_t, tranzodrv::Channel*) {
        firstWorker = std::this_thread::get_id();
        sendText(otherChannel, "x", &otherHandler, act(2));
        calledBackInside = otherHandler.count(Event::SEND) != 0;
    };
    otherHandler.onSend = [&](void*, int32_t, tranzodrv::Channel*) { secondCallback = std::this_thread::get_id(); };
    ASSERT_EQ(0, sendText(channel_, "m", &handler_, act(1)));
    ASSERT_TRUE(handler_.waitFor(Event::SEND, 1));
    ASSERT_TRUE(otherHandler.waitFor(Event::SEND, 1));
    EXPECT_FALSE(calledBackInside.load()) << "called back inside the send";
    EXPECT_EQ(firstWorker, secondCallback) << "called back on the other driver's worker";
    EXPECT_EQ(0, otherHandler.events(Event::SEND)[0].code);
    EXPECT_EQ("m", readPeer(1));
    std::string got(1, '\0');
    EXPECT_TRUE(rawReadAll(otherPeer, &got[0], 1));
    EXPECT_EQ("x", got);
    otherChannel->destroy();
    ::close(otherPeer);
    other->destroy();
}

}  // namespace
