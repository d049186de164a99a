#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/connections/PhysicalConnection.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/contracts/ReconnectDescriptor.h"
#include "SDK/base/streams/StreamAllocation.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

using kelo::BaseConnection;
using kelo::IPhysicalConnection;
using kelo::InterfaceSmartPtr;
using kelo::PhysicalConnection;
using Line = testing_util::LogCollector::Line;

double secondsBetween(const Line& from, const Line& to) {
    return std::chrono::duration<double>(to.at - from.at).count();
}

// The INFO lines of the attempts' outcomes, in order.
std::vector<Line> outcomes(const testing_util::LogCollector& log) {
    std::vector<Line> found;
    for (const Line& line : log.lines())
        if (line.level == "INFO" && line.message.rfind("re-connect ", 0) == 0) found.push_back(line);
    return found;
}

std::vector<std::string> texts(const std::vector<Line>& lines) {
    std::vector<std::string> found;
    for (const Line& line : lines) found.push_back(line.message.substr(0, line.message.find(':')));
    return found;
}

// A logical connection bound to the physical connection, as a binding leaves
// it (its registration with the manager is left out: there is none here). A
// physical connection not yet connected has no channel for a proxy: the
// connection then holds it without proxy and stub.
//
// Initialised, the connection is a shutdown client of the API, which holds it
// until it is closed; the API stays initialised for the whole program. It is
// closed when the test ends, so that it does not keep its physical connection
// (channel, connector and manager) alive past the test's peers, into the
// process's exit.
class BoundConnection {
public:
    BoundConnection(IPhysicalConnection* physical, const std::string& id) {
        EXPECT_EQ(0, kelo::CreateInstance<BaseConnection>(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&held_)));
        object_ = dynamic_cast<BaseConnection*>(held_.get());
        object_->initialize(kelo::ApiManagers::process(), "", "app1", nullptr);
        object_->setConnectionId(id);
        object_->setRemoteConnectionName("connection-" + id);
        const kelo_test::ErrorView enabled = kelo_test::raisedBy([&] { object_->enable(physical, false); });
        if (enabled.code != 0) { EXPECT_EQ("Proxy.ConnectionInstance", enabled.description); }
    }
    ~BoundConnection() { object_->close(-1, -1); }
    BoundConnection(const BoundConnection&) = delete;
    BoundConnection& operator=(const BoundConnection&) = delete;

    BaseConnection* get() const { return object_; }

private:
    InterfaceSmartPtr<kelo::IObjectUnknown> held_;
    BaseConnection* object_ = nullptr;
};

// An action pending on the connection, entered while it counts as connected
// so that no reconnection of its own starts: the outcome of a reconnection
// shows on it (failed with 0x86004E70 when the connection gives up).
class PendingOnConnection {
public:
    PendingOnConnection(BaseConnection* connection, IPhysicalConnection* physical)
        : connection_(connection), action_(new kelo_test::QuietAction(physical)) {
        const bool connected = connection->getIsConnected();
        connection->setIsConnected(true);
        *&waitHandle_ = connection->submit(action_, true);
        connection->setIsConnected(connected);
    }
    ~PendingOnConnection() {
        connection_->cancel(action_);
        action_->Release();
    }
    PendingOnConnection(const PendingOnConnection&) = delete;
    PendingOnConnection& operator=(const PendingOnConnection&) = delete;

    kelo_test::QuietAction* operator->() const { return action_; }
    bool failed() const { return action_->getState() == kelo::ACTION_FAILED; }
    kelo_test::ErrorView failure() const { return kelo_test::lastExceptionOf(action_); }

private:
    BaseConnection* connection_;
    kelo_test::QuietAction* action_;
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle_;
};


// A session's descriptor: its sync, the physical connection and "SID".
InterfaceSmartPtr<kelo::IReconnectDescriptor> sessionDescriptor(kelo::IReconnectSync* sync,
                                                                IPhysicalConnection* physical, uint32_t sessionId) {
    InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor = kelo::queryMade<kelo::IReconnectDescriptor>(
        new kelo::ReconnectDescriptor(sync, physical), kelo::IID_IReconnectDescriptor, "QI", "test", __LINE__);
    descriptor->AddContext("SID", std::to_string(sessionId));
    return descriptor;
}

// A reconnection host that keeps what is registered with it.
class RecordingHost : public kelo::BaseObjectRoot, public kelo::IReconnectHost {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answerQuery(iid, out, {{kelo::IID_IReconnectHost, static_cast<kelo::IReconnectHost*>(this)}}, "test");
    }
    void registerForReconnect(kelo::IReconnectDescriptor* descriptor) override {
        std::lock_guard<std::mutex> guard(lock_);
        registered_.emplace_back(descriptor);
    }
    std::vector<InterfaceSmartPtr<kelo::IReconnectDescriptor>> registered() {
        std::lock_guard<std::mutex> guard(lock_);
        return registered_;
    }

private:
    std::mutex lock_;
    std::vector<InterfaceSmartPtr<kelo::IReconnectDescriptor>> registered_;
};

// How often the connection manager was asked to run a reconnection (its
// trace at ALL).
size_t registrations(const testing_util::LogCollector& trace) {
    size_t found = 0;
    for (const Line& line : trace.lines())
        found += line.message.rfind("ConnectionManager::registerForReconnect(this:", 0) == 0 &&
                 line.message.find("[Entered]") != std::string::npos;
    return found;
}

TEST(ReconnectDescriptorTest, StoresTextsAndSignalsOnce) {
    kelo_test::RecordingSync* sync = new kelo_test::RecordingSync();
    InterfaceSmartPtr<IPhysicalConnection> physical =
        kelo_test::makePhysicalConnection("127.0.0.1:1", PhysicalConnection::PEER_SESSION_MANAGER);
    InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor = sessionDescriptor(sync, physical.get(), 3);
    EXPECT_EQ(-1, descriptor->getPeriodicID());
    // A session's descriptor names no kind of reconnection.
    EXPECT_EQ("", descriptor->getContext(kelo::CONTEXT_KIND));
    EXPECT_EQ("3", descriptor->getContext("SID"));
    descriptor->AddContext("SID", "5");
    EXPECT_EQ("5", descriptor->getContext("SID"));
    // Signalled before anyone waits, and for every later wait.
    descriptor->signalComplete();
    descriptor->waitForComplete();
    descriptor->waitForComplete();
    sync->Release();
}

// Reconnections that cannot run are refused at once, without an attempt.
TEST(ReconnectionTest, ARegistrationThatCannotRunIsRefusedAtOnce) {
    const struct {
        const char* name;
        const char* limit;
        const char* attempts;
        bool initialized;
    } cases[] = {{"limit 0", "0", "0", true}, {"limit reached", "3", "3", true}, {"not initialised", "3", "0", false}};
    for (const auto& c : cases) {
        kelo::ConnectionManager* manager = new kelo::ConnectionManager(kelo::ApiManagers::process());
        if (c.initialized) manager->initializeComponent(0);
        InterfaceSmartPtr<IPhysicalConnection> physical =
            kelo_test::makePhysicalConnection("127.0.0.1:1", PhysicalConnection::PEER_SESSION_MANAGER);
        kelo_test::RecordingSync* sync = new kelo_test::RecordingSync();
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
            kelo_test::makeDescriptor(sync, physical.get(), kelo::KIND_SAME_MANAGER, c.limit, "1", c.attempts);
        testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getDebug());
        manager->registerForReconnect(descriptor.get());
        EXPECT_EQ(std::vector<std::string>{kelo::KIND_SAME_MANAGER}, sync->failures()) << c.name;
        EXPECT_FALSE(log.contains("DEBUG", "successfully registered with periodic manager")) << c.name;
        EXPECT_EQ(-1, descriptor->getPeriodicID());
        sync->Release();
        manager->shutdownComponent();
        manager->uninitializeComponent();
        manager->Release();
    }
}

// Each attempt waits 2 s for a connect that never comes; with an interval
// of 1 s the next attempt starts as soon as one has failed.
TEST(ReconnectionTest, AnAttemptLongerThanTheIntervalIsFollowedAtOnce) {
    kelo_test::ApiConfiguration configuration({{"API_CALL_TIMEOUT", "2"}, {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "0"}});
    kelo_test::SilentListener listener;
    kelo_test::OwnManager manager;
    InterfaceSmartPtr<IPhysicalConnection> physical =
        kelo_test::makePhysicalConnection(listener.address(), PhysicalConnection::PEER_SESSION_MANAGER, manager.get());
    BoundConnection bound(physical.get(), "k1");
    BaseConnection* connection = bound.get();
    PendingOnConnection pending(connection, physical.get());
    InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
        kelo_test::makeDescriptor(connection, physical.get(), kelo::KIND_SAME_MANAGER, "2", "1");
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getDebug());
    const auto registered = std::chrono::steady_clock::now();
    manager->registerForReconnect(descriptor.get());
    ASSERT_TRUE(testing_util::eventually([&] { return pending.failed(); }, 15000));

    std::vector<Line> starts;
    for (const Line& line : log.lines())
        if (line.message.find("attempting re-connection to " + listener.address()) != std::string::npos)
            starts.push_back(line);
    const std::vector<Line> ends = outcomes(log);
    ASSERT_EQ(2u, starts.size());
    ASSERT_EQ((std::vector<std::string>{"re-connect stat0", "re-connect stat1 (giving up)"}), texts(ends));
    const double firstDelay = std::chrono::duration<double>(starts[0].at - registered).count();
    EXPECT_NEAR(1.0, firstDelay, 0.4);
    EXPECT_NEAR(2.0, secondsBetween(starts[0], ends[0]), 0.5);
    EXPECT_LT(secondsBetween(ends[0], starts[1]), 0.3);
    EXPECT_TRUE(log.contains("DEBUG", "From the beginning of reconnection to the result returned, the elapsed time is <"));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, pending.failure().code);
    EXPECT_EQ(kelo::KIND_THROUGH_DIRECTOR, descriptor->getContext(kelo::CONTEXT_KIND));
}

// The director stays; one of two session managers goes: only the work on
// the lost connection fails, and only that connection is forgotten, also
// when it was opened with a transport URL.
TEST(ReconnectionTest, ALossFailsOnlyTheWorkOfTheLostConnection) {
    kelo_test::StandIn lost("manager");
    kelo_test::StandIn kept("manager");
    kelo_test::OwnManager manager;
    const std::string lostUrl = "tranzo:TCPIPv4||" + lost.address();
    InterfaceSmartPtr<IPhysicalConnection> lostConnection =
        manager->getAConnection(lostUrl, PhysicalConnection::PEER_SESSION_MANAGER, true);
    InterfaceSmartPtr<IPhysicalConnection> keptConnection =
        manager->getAConnection(kept.address(), PhysicalConnection::PEER_SESSION_MANAGER, true);
    kelo_test::QuietAction* onLost = new kelo_test::QuietAction(lostConnection.get());
    kelo_test::QuietAction* onKept = new kelo_test::QuietAction(keptConnection.get());
    for (kelo_test::QuietAction* action : {onLost, onKept}) {
        InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
        *&waitHandle = manager->submit(action, true);
    }
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getDebug());
    lost.stop();
    ASSERT_TRUE(testing_util::eventually([&] { return onLost->getState() == kelo::ACTION_FAILED; }));
    const kelo_test::ErrorView failure = kelo_test::lastExceptionOf(onLost);
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, failure.code);
    EXPECT_EQ("Client disconnected from system: QuietAction", failure.description);
    EXPECT_EQ(kelo::ACTION_CREATED, onKept->getState());
    EXPECT_EQ(1u, log.messagesAt("INFO").size());
    EXPECT_TRUE(log.contains("INFO", "disconnect sensed: " + lost.address()));
    EXPECT_TRUE(log.contains("DEBUG", ") ... connection discarded"));

    kelo_test::StandIn back("manager", "", lost.port());
    EXPECT_NE(lostConnection.get(),
              manager->getAConnection(lostUrl, PhysicalConnection::PEER_SESSION_MANAGER, true).get());
    EXPECT_EQ(keptConnection.get(),
              manager->getAConnection(kept.address(), PhysicalConnection::PEER_SESSION_MANAGER, true).get());
    for (kelo_test::QuietAction* action : {onLost, onKept}) {
        manager->cancel(action);
        action->Release();
    }
}

// An attempt blocked on an action that is never answered: shutdown fails
// the action, and returns only once the attempt has given up.
TEST(ReconnectionTest, ShutdownWaitsForTheRunningAttempt) {
    kelo_test::ApiConfiguration configuration;
    kelo_test::StandIn silent("silent-manager");
    kelo_test::OwnManager manager;
    InterfaceSmartPtr<IPhysicalConnection> physical =
        manager->getAConnection(silent.address(), PhysicalConnection::PEER_SESSION_MANAGER, false);
    BoundConnection bound(physical.get(), "k1");
    BaseConnection* connection = bound.get();
    PendingOnConnection pending(connection, physical.get());
    InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
        kelo_test::makeDescriptor(connection, physical.get(), kelo::KIND_SAME_MANAGER, "5", "0");
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getInfo());
    manager->registerForReconnect(descriptor.get());
    ASSERT_TRUE(testing_util::eventually([&] { return !silent.linesStartingWith("reconnect k1").empty(); }));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, manager->shutdownComponent());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
    EXPECT_EQ(std::vector<std::string>{"re-connect stat1 (giving up)"}, texts(outcomes(log)));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, pending.failure().code);
}

TEST(ReconnectionTest, ShutdownCancelsReconnectionsWaitingOnTheirTimers) {
    kelo_test::OwnManager manager;
    InterfaceSmartPtr<IPhysicalConnection> physical =
        kelo_test::makePhysicalConnection("127.0.0.1:1", PhysicalConnection::PEER_SESSION_MANAGER, manager.get());
    BoundConnection bound(physical.get(), "k1");
    BaseConnection* connection = bound.get();
    PendingOnConnection pending(connection, physical.get());
    InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
        kelo_test::makeDescriptor(connection, physical.get(), kelo::KIND_SAME_MANAGER, "5", "60");
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getDebug());
    manager->registerForReconnect(descriptor.get());
    ASSERT_NE(-1, descriptor->getPeriodicID());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, manager->shutdownComponent());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_FALSE(log.contains("DEBUG", "attempting re-connection"));
    EXPECT_FALSE(pending.failed());
    EXPECT_EQ(1, pending->executed.load());
}

// A client of the stand-ins whose two peers go away, reconnected as the
// logical connection does it, with the schedule of the environment.
class ClientReconnectionTest : public ::testing::Test {
protected:
    ClientReconnectionTest()
        : manager_("manager"),
          director_("director", manager_.address()),
          configuration_({{"APIDEBUG_BYPASS_RUD", "yes"},
                          {"LUM_HOST", "127.0.0.1"},
                          {"LUM_PORT", std::to_string(director_.port())},
                          {"KELO_RECONNECTION_RETRY_LIMIT", "3"},
                          {"KELO_RECONNECTION_RETRY_INTERVAL", "1"},
                          {"KELO_RELOCATED_RECONNECTION_RETRY_LIMIT", "2"},
                          {"KELO_RELOCATED_RECONNECTION_RETRY_INTERVAL", "2"}}) {
        kelo::IObjectUnknown* made = nullptr;
        EXPECT_EQ(0, keloConnect("app1", nullptr, nullptr, nullptr, &made));
        held_ = made;
        if (made) made->Release();
        connection_ = dynamic_cast<BaseConnection*>(made);
    }
    // Closed, its reconnection run over, while the stand-ins are still
    // there: left open, it would sense their end and reconnect through the
    // next case's director, into that case's log.
    ~ClientReconnectionTest() override {
        if (connection_ == nullptr) return;
        connection_->close(-1, -1);
        EXPECT_TRUE(testing_util::eventually([&] { return !connection_->getIsReconnecting(); }, 30000));
    }

    kelo_test::StandIn manager_;
    kelo_test::StandIn director_;
    kelo_test::ApiConfiguration configuration_;
    InterfaceSmartPtr<kelo::IObjectUnknown> held_;
    BaseConnection* connection_ = nullptr;
};

// The connection reconnects by itself when its transport breaks with an
// action pending: first to the same session manager, then through the
// director, then it gives up and the action fails.
TEST_F(ClientReconnectionTest, FirstTheSameSessionManagerThenThroughTheDirectorThenLostForGood) {
    ASSERT_NE(nullptr, connection_);
    kelo::ConnectionManager* manager = kelo::KeloAPI::getConnectionManager();
    kelo_test::QuietAction* onManager = new kelo_test::QuietAction(connection_->getPhysicalConnection());
    InterfaceSmartPtr<kelo::IWaitHandle> waitHandle;
    *&waitHandle = manager->submit(onManager, true);
    PendingOnConnection onConnection(connection_, connection_->getPhysicalConnection());
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getInfo());
    manager_.stop();
    director_.stop();
    ASSERT_TRUE(testing_util::eventually([&] { return onManager->getState() == kelo::ACTION_FAILED; }));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, kelo_test::lastExceptionOf(onManager).code);
    EXPECT_EQ("Client disconnected from system: QuietAction", kelo_test::lastExceptionOf(onManager).description);

    ASSERT_TRUE(testing_util::eventually([&] { return onConnection.failed(); }, 30000));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, onConnection.failure().code);
    EXPECT_EQ("Client disconnected from system: QuietAction", onConnection.failure().description);
    const std::vector<Line> ends = outcomes(log);
    ASSERT_EQ((std::vector<std::string>{"re-connect stat0", "re-connect stat0", "re-connect stat1 (giving up)",
                                        "re-connect stat0", "re-connect stat1 (giving up)"}),
              texts(ends));
    size_t sensed = 0;
    for (const std::string& line : log.messagesAt("INFO")) sensed += line.rfind("disconnect sensed: ", 0) == 0;
    EXPECT_EQ(2u, sensed);
    // Failed attempts end at once, so their ends are as far apart as their starts.
    EXPECT_NEAR(1.0, secondsBetween(ends[0], ends[1]), 0.4);
    EXPECT_NEAR(1.0, secondsBetween(ends[1], ends[2]), 0.4);
    EXPECT_NEAR(2.0, secondsBetween(ends[2], ends[3]), 0.5);
    EXPECT_NEAR(2.0, secondsBetween(ends[3], ends[4]), 0.5);
    EXPECT_NE(std::string::npos, ends[1].message.find("KELO_RECONNECTION_RETRY_LIMIT")) << ends[1].message;
    EXPECT_NE(std::string::npos, ends[4].message.find("KELO_RELOCATED_RECONNECTION_RETRY_LIMIT")) << ends[4].message;
    // Given up, the connection stays valid and disconnected, free to try again.
    EXPECT_TRUE(connection_->getIsValid());
    EXPECT_FALSE(connection_->getIsConnected());
    EXPECT_FALSE(connection_->getIsReconnecting());
    manager->cancel(onManager);
    onManager->Release();
}

TEST_F(ClientReconnectionTest, TheSessionManagerBackOnItsPortEndsTheReconnection) {
    ASSERT_NE(nullptr, connection_);
    const std::string id = connection_->getConnectionId();
    PendingOnConnection pending(connection_, connection_->getPhysicalConnection());
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getInfo());
    manager_.stop();
    ASSERT_TRUE(log.waitFor("INFO", "disconnect sensed: " + manager_.address()));
    ASSERT_TRUE(log.waitFor("INFO", "re-connect stat0"));
    EXPECT_TRUE(connection_->getIsReconnecting());
    kelo_test::StandIn back("manager", "", manager_.port());
    ASSERT_TRUE(testing_util::eventually([&] { return !connection_->getIsReconnecting(); }, 10000));
    EXPECT_EQ((std::vector<std::string>{"re-connect stat0", "re-connect sucessful"}), texts(outcomes(log)));
    EXPECT_TRUE(log.contains("INFO", "re-connect sucessful: " + manager_.address()));
    EXPECT_EQ(std::vector<std::string>{"reconnect " + id + " channel=1"}, back.linesStartingWith("reconnect"));
    // Bound again, the connection asks which sessions the manager kept and
    // sends its pending action again.
    EXPECT_NE("", back.awaitLine("getSessions - on "));
    EXPECT_TRUE(testing_util::eventually([&] { return pending->executed.load() == 2; }));
    EXPECT_FALSE(pending.failed());
    EXPECT_TRUE(connection_->getIsConnected());
}

// A session manager restarted at another address (the director now names
// it) is rejoined at the first attempt: the dead address is tried once, then
// the director is asked at once, not after the whole first run.
TEST_F(ClientReconnectionTest, ASessionManagerRestartedElsewhereIsRejoinedAtTheFirstAttempt) {
    ASSERT_NE(nullptr, connection_);
    PendingOnConnection pending(connection_, connection_->getPhysicalConnection());
    kelo_test::StandIn moved("manager");
    director_.stop();
    kelo_test::StandIn director("director", moved.address(), director_.port());
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getInfo());
    manager_.stop();
    ASSERT_TRUE(log.waitFor("INFO", "disconnect sensed: " + manager_.address()));
    // Waited for by its line: right after the loss is sensed the reconnection may not have begun.
    ASSERT_TRUE(log.waitFor("INFO", "re-connect sucessful: " + moved.address(), nullptr, 10000));
    ASSERT_TRUE(testing_util::eventually([&] { return !connection_->getIsReconnecting(); }, 10000));
    EXPECT_EQ((std::vector<std::string>{"re-connect sucessful"}), texts(outcomes(log)));
    EXPECT_NE("", director.awaitLine("connect "));
    EXPECT_TRUE(testing_util::eventually([&] { return pending->executed.load() == 2; }));
    EXPECT_FALSE(pending.failed());
    EXPECT_TRUE(connection_->getIsConnected());
}

// A connection its user closes while it reconnects makes no further
// attempt: the next one ends the run without trying, and the connection is
// no longer reconnecting.
TEST_F(ClientReconnectionTest, AClosedConnectionCancelsItsRemainingAttempts) {
    ASSERT_NE(nullptr, connection_);
    PendingOnConnection pending(connection_, connection_->getPhysicalConnection());
    testing_util::LogCollector log("api.base.ConnectionManager", log4cxx::Level::getInfo());
    manager_.stop();
    director_.stop();
    ASSERT_TRUE(log.waitFor("INFO", "re-connect stat0"));
    ASSERT_TRUE(connection_->getIsReconnecting());
    connection_->close(-1, -1);
    ASSERT_TRUE(testing_util::eventually([&] { return !connection_->getIsReconnecting(); }, 30000));
    // An attempt under way as the close came may still end as it would; the
    // run does not go on to its limit.
    const std::vector<std::string> ends = texts(outcomes(log));
    EXPECT_LE(ends.size(), 2u);
    for (const std::string& end : ends) EXPECT_EQ("re-connect stat0", end);
}

// The connection's runs of reconnection and the sessions registering with it.
TEST_F(ClientReconnectionTest, Runs) {
    ASSERT_NE(nullptr, connection_);
    IPhysicalConnection* physical = connection_->getPhysicalConnection();
    uint32_t sessionId = 0;
    std::string instance;
    {
        SCOPED_TRACE("two threads that sense one break hand over one descriptor");
        testing_util::LogCollector trace("api.base.ConnectionManager", log4cxx::Level::getAll());
        PendingOnConnection pending(connection_, physical);
        connection_->setIsConnected(false);
        pending->disconnectSensed();
        std::thread other([&] { connection_->beginReconnect(); });
        connection_->beginReconnect();
        other.join();
        ASSERT_TRUE(testing_util::eventually([&] { return !connection_->getIsReconnecting(); }, 20000));
        EXPECT_EQ(1u, registrations(trace));
        EXPECT_TRUE(connection_->getIsConnected());
        EXPECT_TRUE(testing_util::eventually([&] { return pending->executed.load() == 2; }));
    }
    {
        SCOPED_TRACE("a session registering once the connection is usable is attached at once");
        InterfaceSmartPtr<kelo::IOutputStream> common;
        ASSERT_EQ(0, kelo::ikeloAllocateOutputStream(&common));
        kelo::IObjectUnknown* made = nullptr;
        ASSERT_EQ(0, connection_->createSession("s1", "t", 0, nullptr, common.get(), &made));
        InterfaceSmartPtr<kelo::IObjectUnknown> session(made);
        made->Release();
        sessionId = dynamic_cast<kelo::BaseSession*>(made)->getSessionId();
        instance = dynamic_cast<kelo::BaseSession*>(made)->getRemoteSessionName();
        kelo_test::RecordingSync* sync = new kelo_test::RecordingSync();
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor = sessionDescriptor(sync, physical, sessionId);
        connection_->registerForReconnect(descriptor.get());
        EXPECT_EQ(1, sync->successes());
        EXPECT_EQ(instance, descriptor->getContext("SINST"));
        EXPECT_NE("", manager_.awaitLine("attachSession "));
        EXPECT_FALSE(connection_->getIsReconnecting());
        sync->Release();
    }
    {
        SCOPED_TRACE("a session registering while the connection is down waits for the end of the run");
        connection_->setIsConnected(false);
        kelo_test::RecordingSync* sync = new kelo_test::RecordingSync();
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor = sessionDescriptor(sync, physical, sessionId);
        connection_->registerForReconnect(descriptor.get());
        EXPECT_EQ(0, sync->successes());
        EXPECT_TRUE(connection_->getIsReconnecting());
        ASSERT_TRUE(testing_util::eventually([&] { return sync->successes() == 1; }, 20000));
        EXPECT_EQ(instance, descriptor->getContext("SINST"));
        EXPECT_EQ(instance, connection_->knownSessionInstance(sessionId));
        sync->Release();
    }
    {
        SCOPED_TRACE("the first kind failed: the same descriptor goes back for the second, with its defaults");
        kelo_test::ApiConfiguration defaults;
        RecordingHost* host = new RecordingHost();
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
            kelo_test::makeDescriptor(connection_, physical, kelo::KIND_SAME_MANAGER, "3", "1", "3");
        connection_->reconnectFailed(host, descriptor.get());
        ASSERT_EQ(1u, host->registered().size());
        EXPECT_EQ(descriptor.get(), host->registered()[0].get());
        EXPECT_EQ(kelo::KIND_THROUGH_DIRECTOR, descriptor->getContext(kelo::CONTEXT_KIND));
        EXPECT_EQ("60", descriptor->getContext(kelo::CONTEXT_LIMIT));
        EXPECT_EQ("5", descriptor->getContext(kelo::CONTEXT_INTERVAL));
        EXPECT_EQ("0", descriptor->getContext(kelo::CONTEXT_ATTEMPTS));
        EXPECT_TRUE(connection_->getSessionsResolved());
        host->Release();
    }
    {
        SCOPED_TRACE("GetSessions refused: reported, and the sessions learnt before stay");
        manager_.tell("refuse-getSessions");
        ASSERT_NE("", manager_.awaitLine("steered refuse-getSessions"));
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor =
            kelo_test::makeDescriptor(connection_, physical, kelo::KIND_SAME_MANAGER, "3", "1");
        testing_util::LogCollector warnings("api.base.BaseConnection", log4cxx::Level::getWarn());
        connection_->reconnectSuccessful(nullptr, descriptor.get());
        EXPECT_TRUE(warnings.contains("WARN", "the sessions could not be synchronised with the session manager"));
        EXPECT_EQ(instance, connection_->knownSessionInstance(sessionId));
        EXPECT_TRUE(testing_util::eventually(
            [&] { return !manager_.linesStartingWith("getSessions").empty() &&
                         manager_.linesStartingWith("getSessions").back().find("-> refused") != std::string::npos; }));
    }
    {
        SCOPED_TRACE("a session registering on a closed connection fails at once with the closing reason");
        connection_->close(-1, -1);
        kelo_test::RecordingSync* sync = new kelo_test::RecordingSync();
        InterfaceSmartPtr<kelo::IReconnectDescriptor> descriptor = sessionDescriptor(sync, physical, sessionId);
        connection_->registerForReconnect(descriptor.get());
        EXPECT_EQ(std::vector<std::string>{""}, sync->failures());
        InterfaceSmartPtr<kelo::IException> reason;
        descriptor->getLastException(&reason);
        EXPECT_EQ(static_cast<int32_t>(0x86004E9F), kelo_test::view(reason.get()).code);
        EXPECT_FALSE(connection_->getIsReconnecting());
        sync->Release();
    }
}

// A request made while the second kind runs joins that run: the connection
// manager is asked twice in all (the first kind and its hand-back), and the
// connection counts as reconnecting until the run ends.
TEST_F(ClientReconnectionTest, ARequestDuringTheSecondRunJoinsIt) {
    ASSERT_NE(nullptr, connection_);
    PendingOnConnection pending(connection_, connection_->getPhysicalConnection());
    testing_util::LogCollector trace("api.base.ConnectionManager", log4cxx::Level::getAll());
    manager_.stop();
    ASSERT_TRUE(trace.waitFor("INFO", "re-connect stat1 (giving up)", nullptr, 30000));
    EXPECT_TRUE(connection_->getIsReconnecting());
    connection_->beginReconnect();
    PendingOnConnection joining(connection_, connection_->getPhysicalConnection());
    ASSERT_TRUE(testing_util::eventually([&] { return pending.failed() && joining.failed(); }, 30000));
    EXPECT_EQ(kelo::KELO_E_CLIENT_DISCONNECTED, joining.failure().code);
    EXPECT_EQ(2u, registrations(trace));
    EXPECT_FALSE(connection_->getIsReconnecting());
}

// A start that fails once the reconnection was marked (here: the API is
// shut down, so there is no connection manager to hand the descriptor to)
// leaves the connection free to start again: the next request tries anew
// instead of waiting for a run that never began.
TEST_F(ClientReconnectionTest, AFailedStartLeavesTheConnectionFreeToStartAgain) {
    ASSERT_NE(nullptr, connection_);
    PendingOnConnection pending(connection_, connection_->getPhysicalConnection());
    ASSERT_EQ(0, keloUninitialize());
    connection_->setIsConnected(false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(static_cast<int32_t>(0x86004E88), kelo_test::raisedBy([&] { connection_->beginReconnect(); }).code)
            << attempt;
        EXPECT_FALSE(connection_->getIsReconnecting()) << attempt;
    }
    // The rest of the program finds the API as it was.
    EXPECT_EQ(0, keloInitialize());
}

}  // namespace
