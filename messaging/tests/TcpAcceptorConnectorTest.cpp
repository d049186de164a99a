// The TCP driver's acceptor and connector.
#include "messaging/tests/DriverTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <future>

using namespace drvtest;

namespace {

// Holds the driver's only worker until released, so that completions wait.
class BlockingTask : public aio::Task {
public:
    // Parks the worker in a predicate wait, which lets go of lock_ while it sleeps so that
    // waitRunning() and release() can take it. A release() that came first is not lost: the
    // predicate already holds and the task returns at once.
    void runTask(intptr_t) override {
        std::unique_lock<std::mutex> guard(lock_);
        running_ = true;
        cond_.notify_all();
        cond_.wait(guard, [this] { return released_; });
    }
    // Once this returns, a worker is known to sit inside runTask(). With a driver of one worker,
    // no completion is delivered from then until release().
    void waitRunning() {
        std::unique_lock<std::mutex> guard(lock_);
        cond_.wait(guard, [this] { return running_; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        // The same condition variable serves both waits, the task's for released_ and the test's
        // for running_, so waking just one waiter could pick the wrong one.
        cond_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    // Both flags go from false to true only, guarded by lock_, so one object can hold a worker
    // once.
    bool running_ = false;
    bool released_ = false;
};

// Gives each test its own driver with four workers and three recording handlers. Tests that must
// control when completions run destroy that driver and put one with a single worker in its place.
class AcceptorConnectorTest : public ::testing::Test {
protected:
    void TearDown() override {
        // driver_ is null here when the test has already gone through destroyDriverThenAccepted(),
        // which keeps the driver from being destroyed twice.
        if (driver_) driver_->destroy();
    }

    // A fresh channel connects to the address, the client hears success and
    // the server its accept; both ends are destroyed again.
    void connectAndSeeBothEnds(const std::string& address, RecordingHandler& server, RecordingHandler& client) {
        // A failed ASSERT leaves only this helper; the calling test goes on after it.
        tranzodrv::Connector* connector = driver_->createConnector();
        tranzodrv::Channel* channel = driver_->createChannel();
        ASSERT_EQ(0, connector->connect(channel, address.c_str(), &client, 5000));
        ASSERT_TRUE(client.waitFor(Event::CONNECT, 1));
        EXPECT_EQ(0, client.events(Event::CONNECT)[0].code);
        // Looks at the first ACCEPT event of the server's handler, so the handler must not have
        // recorded an accept before the call.
        ASSERT_TRUE(server.waitFor(Event::ACCEPT, 1));
        // The channel handed to the accept callback is the receiver's to destroy, just as the
        // connecting channel belongs to whoever created it.
        server.events(Event::ACCEPT)[0].channel->destroy();
        channel->destroy();
        connector->destroy();
    }

    // Destroys the driver, whose last callbacks may still hand the server
    // accepted channels, then those channels.
    void destroyDriverThenAccepted(RecordingHandler& server) {
        // The order matters: the list of accepted channels is complete only when destroy() has
        // returned, so walking it earlier could miss a channel.
        driver_->destroy();
        // Tells TearDown() that there is no driver left to destroy.
        driver_ = nullptr;
        // The end of accepting is recorded as an ACCEPT event too, but with a null channel, hence
        // the check before each destroy.
        for (const Event& e : server.events(Event::ACCEPT))
            if (e.channel) e.channel->destroy();
    }
    // Handlers outlive the driver, which delivers its last callbacks when destroyed.
    RecordingHandler handlers_[3];
    // GoogleTest builds a new fixture for each test, so this initializer runs once per test and no
    // driver is shared between tests.
    tranzoTcpDrv::TcpDriver* driver_ = makeDriver(4);
};

// An acceptor serves for one accept() in its life: a second call gives -22 while the first is in
// force, and again after it was stopped.
TEST_F(AcceptorConnectorTest, SecondAcceptIsRefusedAndStopEndsAcceptingOnceWithAFixedPositiveCode) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver_);
    std::string address = loopback(testing_util::freeLoopbackPort());
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(address.c_str());
    ASSERT_NE(nullptr, acceptor);
    ASSERT_EQ(0, acceptor->accept(&handler, 0));
    EXPECT_EQ(-22, acceptor->accept(&handler, 0));
    // The descriptor is not part of what this test uses through the Acceptor interface, so it
    // casts to the TCP class to reach it.
    int listener = dynamic_cast<tranzoTcpDrv::TcpAcceptor*>(acceptor)->handle();
    ASSERT_GE(listener, 0);
    EXPECT_TRUE(fcntl(listener, F_GETFD) & FD_CLOEXEC);

    EXPECT_EQ(0, acceptor->stopAccept());
    // The end comes through the same callback as a connection. What tells them apart is the code,
    // ACCEPT_ENDED instead of 0, and the null channel.
    ASSERT_TRUE(handler.waitFor(Event::ACCEPT, 1));
    // Leaves time for a second end to arrive, which the count of exactly one below would then
    // catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<Event> events = handler.events(Event::ACCEPT);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(tranzoTcpDrv::ACCEPT_ENDED, events[0].code);
    EXPECT_EQ(nullptr, events[0].channel);
    EXPECT_EQ(-22, acceptor->accept(&handler, 0));
    acceptor->destroy();
}

// Fault mend: the end of an aborted accept was reported with the current time
// in seconds, which turns negative in 2038.
TEST_F(AcceptorConnectorTest, AcceptTimeOutWithoutAConnectionEndsWithTheFixedPositiveCode) {
    RecordingHandler &handler = handlers_[0];
    std::string address = loopback(testing_util::freeLoopbackPort());
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(address.c_str());
    // Taken before accept() starts the timer, so the time measured cannot come out shorter than
    // the wait itself.
    auto start = Clock::now();
    ASSERT_EQ(0, acceptor->accept(&handler, 100));
    ASSERT_TRUE(handler.waitFor(Event::ACCEPT, 1));
    // The time-out is 100 ms; asking for 90 leaves some slack for the granularity of clocks and
    // timers while still catching an end that comes at once.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 90);
    Event end = handler.events(Event::ACCEPT)[0];
    EXPECT_EQ(tranzoTcpDrv::ACCEPT_ENDED, end.code);
    EXPECT_GT(end.code, 0);
    EXPECT_NE(static_cast<int32_t>(std::time(nullptr)), end.code);
    EXPECT_EQ(nullptr, end.channel);
    EXPECT_STREQ("Operation timeout", driver_->strerror(end.code));
    // Accepting ended: the listener is gone.
    EXPECT_EQ(-1, dynamic_cast<tranzoTcpDrv::TcpAcceptor*>(acceptor)->handle());
    acceptor->destroy();
}

// The time-out limits the wait for a first connection. Once one has come, accepting goes on
// without a limit until it is stopped or the acceptor is destroyed.
TEST_F(AcceptorConnectorTest, AcceptTimeOutCoversTheFirstConnectionOnly) {
    RecordingHandler& handler = handlers_[0];
    int port = testing_util::freeLoopbackPort();
    std::string address = loopback(port);
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(address.c_str());
    ASSERT_EQ(0, acceptor->accept(&handler, 300));
    int first = rawConnect(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(handler.waitFor(Event::ACCEPT, 1));
    // 500 ms is well past the 300 ms given to accept(). Were the timer still running, the second
    // event would be an end with a null channel rather than a connection with code 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int second = rawConnect(port);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(handler.waitFor(Event::ACCEPT, 2));
    std::vector<Event> events = handler.events(Event::ACCEPT);
    EXPECT_EQ(0, events[0].code);
    EXPECT_EQ(0, events[1].code);
    for (const Event& e : events) e.channel->destroy();
    acceptor->destroy();
    // Destroying an acceptor that is still accepting also reports an end: two connections and the
    // end make three events.
    ASSERT_TRUE(handler.waitFor(Event::ACCEPT, 3));
    ::close(first);
    ::close(second);
}

// createAcceptor() does not judge the address and returns an acceptor for a bad one too. The error
// comes from accept(), so callers must check that result and still destroy the acceptor.
TEST_F(AcceptorConnectorTest, WrongAddressSurfacesAtAccept) {
    RecordingHandler &handler = handlers_[0];
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor("no.such.host.invalid:1234");
    ASSERT_NE(nullptr, acceptor);
    // The top-level name "invalid" is reserved and never resolves. Only the sign is checked for
    // it, while the port 99999, above the highest port 65535, must give exactly -22.
    EXPECT_LT(acceptor->accept(&handler, 0), 0);
    acceptor->destroy();
    tranzodrv::Acceptor* badPort = driver_->createAcceptor("127.0.0.1:99999");
    EXPECT_EQ(-22, badPort->accept(&handler, 0));
    badPort->destroy();
}

// The result has three meanings: 0 when the text was written, negative when the acceptor is not
// listening, and positive for the buffer length needed when the given one is too short.
TEST_F(AcceptorConnectorTest, GetConnectAddrGivesHostAndPortOrTheNeededLength) {
    RecordingHandler &handler = handlers_[0], &connectHandler = handlers_[1];
    int port = testing_util::freeLoopbackPort();
    // Listening on every interface leaves no single address to hand out, so the text must name the
    // machine instead of 0.0.0.0.
    std::string listen = "0.0.0.0:" + std::to_string(port);
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(listen.c_str());
    char buffer[256];
    EXPECT_LT(acceptor->getConnectAddr(buffer, sizeof(buffer)), 0);  // not listening yet
    ASSERT_EQ(0, acceptor->accept(&handler, 0));

    // Four letters and the terminator fill the array, so a partial write by the refused call would
    // show in the comparison below.
    char small[5] = "xxxx";
    int32_t needed = acceptor->getConnectAddr(small, sizeof(small));
    EXPECT_GT(needed, 5);
    EXPECT_STREQ("xxxx", small);
    ASSERT_EQ(0, acceptor->getConnectAddr(buffer, sizeof(buffer)));
    std::string text(buffer);
    // The needed length counts the terminating zero: a text of 10 characters asks for a buffer of
    // 11.
    EXPECT_EQ(static_cast<size_t>(needed), text.size() + 1);
    std::string suffix = ":" + std::to_string(port);
    ASSERT_GT(text.size(), suffix.size());
    EXPECT_EQ(suffix, text.substr(text.size() - suffix.size()));
    char host[256];
    gethostname(host, sizeof(host));
    // The machine's name, or a fully qualified form of it.
    EXPECT_EQ(0u, text.find(host)) << text;

    // The text is an address a connector reaches.
    connectAndSeeBothEnds(text, handler, connectHandler);
    acceptor->destroy();
}

// A refused connection may show in either of two ways, as the result of connect() itself or, after
// a 0, in the callback. The code is -10061 both times, and callers have to handle both.
TEST_F(AcceptorConnectorTest, ConnectToAClosedPortFails) {
    RecordingHandler &handler = handlers_[0];
    int port = testing_util::freeLoopbackPort();
    tranzodrv::Connector* connector = driver_->createConnector();
    tranzodrv::Channel* channel = driver_->createChannel();
    std::string address = loopback(port);
    int32_t r = connector->connect(channel, address.c_str(), &handler, 2000);
    if (r == 0) {
        ASSERT_TRUE(handler.waitFor(Event::CONNECT, 1));
        EXPECT_EQ(-10061, handler.events(Event::CONNECT)[0].code);
        // A failed connect still names its channel, so the handler can tell which attempt ended.
        EXPECT_EQ(channel, handler.events(Event::CONNECT)[0].channel);
    } else {
        EXPECT_EQ(-10061, r);
    }
    // Nothing is pending after the failure, on either path, so there is nothing to cancel.
    EXPECT_EQ(-9, connector->cancel(channel));
    // The failed attempt does not use the channel up: these calls are refused for their own
    // arguments, an unknown host, a port that is no number and a null channel, and not for the
    // channel's state.
    EXPECT_EQ(-11003, connector->connect(channel, "no.such.host.invalid:80", &handler, 0));
    EXPECT_EQ(-22, connector->connect(channel, "127.0.0.1:notaport", &handler, 0));
    EXPECT_EQ(-22, connector->connect(nullptr, address.c_str(), &handler, 0));
    channel->destroy();
    connector->destroy();
}

TEST_F(AcceptorConnectorTest, SecondConnectWhileConnectingIsRefusedAndCancelAbortsIt) {
    // The fixture's driver has four workers, and a free one could deliver the completion before
    // the cancel. With one worker, the blocking task holds back every completion.
    driver_->destroy();
    driver_ = makeDriver(1);  // one worker, held below, so completions wait
    RecordingHandler &server = handlers_[0], &handler = handlers_[1];
    int port = testing_util::freeLoopbackPort();
    std::string address = loopback(port);
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(address.c_str());
    ASSERT_EQ(0, acceptor->accept(&server, 0));

    BlockingTask block;
    driver_->engine()->postTask(&block, 0);
    // Without this wait the connect could complete on the worker before the blocking task gets
    // hold of it.
    block.waitRunning();
    tranzodrv::Connector* connector = driver_->createConnector();
    tranzodrv::Channel* channel = driver_->createChannel();
    ASSERT_EQ(0, connector->connect(channel, address.c_str(), &handler, 0));
    // The first attempt counts as pending until it completes, and its completion cannot run now,
    // so this refusal does not depend on timing.
    EXPECT_EQ(-22, connector->connect(channel, address.c_str(), &handler, 0));
    EXPECT_EQ(0, connector->cancel(channel));
    // The first cancel has already taken the attempt, so a second finds nothing to cancel although
    // the callback is still to come.
    EXPECT_EQ(-9, connector->cancel(channel));
    block.release();
    ASSERT_TRUE(handler.waitFor(Event::CONNECT, 1));
    // Gives a second callback time to show up. The refused connect and the two cancels must add
    // nothing to the one callback of the accepted connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(1u, handler.count(Event::CONNECT));
    EXPECT_EQ(-995, handler.events(Event::CONNECT)[0].code);
    EXPECT_EQ(channel, handler.events(Event::CONNECT)[0].channel);
    char b[1];
    // A cancelled connect leaves the channel unconnected, even if the system had already set the
    // connection up.
    EXPECT_EQ(-9, channel->receive(b, 1, &handler, 0));
    channel->destroy();
    connector->destroy();
    acceptor->destroy();
    // The server side may have seen the connection; destroy what it got.
    destroyDriverThenAccepted(server);
}

TEST_F(AcceptorConnectorTest, ConnectWithAPreferredNetworkMask) {
    RecordingHandler &server = handlers_[0], &handler = handlers_[1];
    int port = testing_util::freeLoopbackPort();
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(loopback(port).c_str());
    ASSERT_EQ(0, acceptor->accept(&server, 0));
    connectAndSeeBothEnds("localhost:" + std::to_string(port) + " 10.0.0.0/8 127.0.0.0/8", server, handler);
    acceptor->destroy();
}

TEST_F(AcceptorConnectorTest, DestroyingAConnectorWithAPendingConnectStillReportsIt) {
    driver_->destroy();
    // As in the cancel test, a single worker held by the blocking task keeps the connect pending
    // until the connector is destroyed.
    driver_ = makeDriver(1);
    RecordingHandler &server = handlers_[0], &handler = handlers_[1];
    int port = testing_util::freeLoopbackPort();
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(loopback(port).c_str());
    ASSERT_EQ(0, acceptor->accept(&server, 0));
    BlockingTask block;
    driver_->engine()->postTask(&block, 0);
    block.waitRunning();
    tranzodrv::Connector* connector = driver_->createConnector();
    tranzodrv::Channel* channel = driver_->createChannel();
    ASSERT_EQ(0, connector->connect(channel, loopback(port).c_str(), &handler, 1000));
    // Destroying the connector acts like a cancel of what it has pending: the handler still gets
    // its callback, with -995, and the channel remains the test's to destroy.
    connector->destroy();
    block.release();
    ASSERT_TRUE(handler.waitFor(Event::CONNECT, 1));
    EXPECT_EQ(-995, handler.events(Event::CONNECT)[0].code);
    channel->destroy();
    acceptor->destroy();
    destroyDriverThenAccepted(server);
}

// The end of accepting is told after the callback of a connection accepted
// just before it has returned: the handler may go with the end. The accept
// issued again completes, aborted by the stop, on another worker while the
// connection's callback is held.
TEST_F(AcceptorConnectorTest, TheEndIsToldOnlyAfterTheCallbackOfTheLastConnectionReturned) {
    // Stays in the callback of the one connection until the test sets leave, and notes whether the
    // end arrives meanwhile. Its promises can be set once each, so it is good for one connection
    // and one end.
    class HeldHandler : public tranzodrv::Handler {
    public:
        void accept_CB(int32_t code, tranzodrv::Channel* channel) override {
            if (code != 0) {
                // Stored before ended is set, so a test that has waited for ended reads the final
                // value.
                endedWhileHeld = inside.load();
                ended.set_value();
                return;
            }
            inside = true;
            // Stored before entered is set, so the channel is there once the test has seen
            // entered.
            accepted = channel;
            entered.set_value();
            // Blocks one of the driver's four workers, which leaves others free to complete the
            // aborted accept in the meantime.
            leave.get_future().wait();
            inside = false;
        }
        void connect_CB(int32_t, tranzodrv::Channel*) override {}
        void receive_CB(int32_t, char*, size_t, tranzodrv::Channel*) override {}
        void send_CB(void*, int32_t, tranzodrv::Channel*) override {}

        std::atomic<bool> inside{false};
        std::atomic<bool> endedWhileHeld{false};
        tranzodrv::Channel* accepted = nullptr;
        std::promise<void> entered, leave, ended;
    };
    // If the end never comes, TearDown() destroys the driver after this function has returned, and
    // a handler on the stack would be gone by then. In that case the object is deliberately left
    // undeleted.
    auto* handler = new HeldHandler;  // kept for the driver's last callbacks unless the end was told
    std::future<void> entered = handler->entered.get_future();
    std::future<void> ended = handler->ended.get_future();
    const int port = testing_util::freeLoopbackPort();
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(loopback(port).c_str());
    ASSERT_EQ(0, acceptor->accept(handler, 0));
    const int peer = rawConnect(port);
    // From here on the checks are EXPECTs: an early return would skip setting leave and keep a
    // worker stuck in the callback while TearDown() destroys the driver.
    EXPECT_GE(peer, 0);
    EXPECT_EQ(std::future_status::ready, entered.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(0, acceptor->stopAccept());
    // Time for the aborted accept to complete on another worker.
    ended.wait_for(std::chrono::milliseconds(300));
    // Set whatever happened before, since the held callback ends only through it.
    handler->leave.set_value();
    const bool endTold = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(endTold);
    EXPECT_FALSE(handler->endedWhileHeld) << "the end came while a connection's callback still ran";
    acceptor->destroy();
    if (handler->accepted) handler->accepted->destroy();
    if (peer >= 0) ::close(peer);
    if (endTold) delete handler;
}

}  // namespace
