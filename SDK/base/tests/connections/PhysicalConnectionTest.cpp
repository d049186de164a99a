#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "messaging/core/ChannelConnector.h"
#include "SDK/base/connections/ConnectionRouter.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/connections/PhysicalConnection.h"

#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "messaging/core/MessagingLimits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using kelo::IPhysicalConnection;
using kelo::InterfaceSmartPtr;
using kelo::PhysicalConnection;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

InterfaceSmartPtr<IPhysicalConnection> makeConnection(const std::string& address, int32_t kind,
                                                      kelo::IConnectionRouter* router = nullptr) {
    return kelo_test::makePhysicalConnection(address, kind, nullptr, router);
}

// A connector that refuses its first connects at once, as a transport does
// that cannot even start; later ones go through.
class RefusingConnector : public tranzo::ChannelConnector {
public:
    RefusingConnector(tranzo::IODriver* io, int refusals) : ChannelConnector(io), refusals_(refusals) {}
    int connect(const char* url, tranzo::Channel* channel, tranzo::CompletionHandler* handler,
                int32_t timeoutMs) override {
        if (refusals_-- > 0) return -22;
        return ChannelConnector::connect(url, channel, handler, timeoutMs);
    }

private:
    int refusals_;
};

class RefusingRouter : public kelo::ConnectionRouter {
public:
    explicit RefusingRouter(int refusals) : ConnectionRouter("", "", ""), refusals_(refusals) {}
    tranzo::ChannelConnector* createConnector() override { return new RefusingConnector(ioDriver(), refusals_); }

private:
    int refusals_;
};

TEST(PhysicalConnectionTest, ARefusedConnectFailsAtOnceAndALaterAttemptIsJudgedOnItsOwn) {
    kelo_test::StandIn manager("manager");
    RefusingRouter* router = new RefusingRouter(1);
    InterfaceSmartPtr<IPhysicalConnection> connection =
        makeConnection(manager.address(), PhysicalConnection::PEER_SESSION_MANAGER, router);
    router->Release();

    testing_util::LogCollector log("api.base.PhysicalConnection", log4cxx::Level::getDebug());
    connection->beginConnect();
    EXPECT_TRUE(log.contains("DEBUG", "error (-22) on connecting to \"" + manager.address() + "\""));
    EXPECT_TRUE(log.contains("DEBUG", ") ... faking connect_CB(...)"));
    const Clock::time_point start = Clock::now();
    kelo_test::ErrorView failed = kelo_test::raisedBy([&] { connection->waitForConnect(); });
    EXPECT_LT(secondsSince(start), 1.0);
    EXPECT_EQ(kelo::KELO_E_CONNECT_FAILED, failed.code);
    EXPECT_EQ(" ... could not connect to server " + manager.address(), failed.description);
    EXPECT_FALSE(connection->isValid());
    // Thrown again by a second wait: the failure stays until a new attempt.
    EXPECT_EQ(kelo::KELO_E_CONNECT_FAILED, kelo_test::raisedBy([&] { connection->waitForConnect(); }).code);

    connection->beginConnect();
    EXPECT_EQ(0, kelo_test::raisedBy([&] { connection->waitForConnect(); }).code);
    EXPECT_TRUE(connection->isValid());
    EXPECT_EQ("ORK", connection->getPeerName());
    EXPECT_TRUE(testing_util::eventually([&] { return manager.linesStartingWith("accepted").size() == 1; }));
}

// How a wait for a connect that never completes ends.
struct WaitCase {
    const char* name;
    const char* callTimeout;  // API_CALL_TIMEOUT, null for the default (no limit)
    enum { NONE, CANCEL, SHUTDOWN } interrupt;
    int32_t code;
    double atLeast;  // seconds from the start of the wait, or from the interruption
    double atMost;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, EndsAsItShould) {
    const WaitCase& c = GetParam();
    // The messaging layer's own handshake limit must not be what ends the wait.
    const int32_t handshakeLimit = tranzo::handshakeTimeLimitMs();
    tranzo::setHandshakeTimeLimitMs(60000);
    std::unique_ptr<kelo_test::ApiConfiguration> configuration(
        c.callTimeout ? new kelo_test::ApiConfiguration({{"API_CALL_TIMEOUT", c.callTimeout}})
                      : new kelo_test::ApiConfiguration());
    kelo_test::SilentListener listener;
    kelo_test::OwnManager manager;
    testing_util::LogCollector log("api.base.PhysicalConnection", log4cxx::Level::getDebug());
    InterfaceSmartPtr<IPhysicalConnection> connection;
    if (c.interrupt != WaitCase::SHUTDOWN)
        connection = makeConnection(listener.address(), PhysicalConnection::PEER_DIRECTOR);

    Clock::time_point start = Clock::now();
    std::future<kelo_test::ErrorView> waited = std::async(std::launch::async, [&] {
        return kelo_test::raisedBy([&] {
            if (connection) {
                connection->beginConnect();
                connection->waitForConnect();
            } else {
                manager->getAConnection(listener.address(), PhysicalConnection::PEER_DIRECTOR, true);
            }
        });
    });
    ASSERT_TRUE(testing_util::eventually([&] { return listener.accepted() == 1; }));
    if (c.interrupt == WaitCase::CANCEL) {
        start = Clock::now();
        connection->cancelConnect("the test gives up");
    } else if (c.interrupt == WaitCase::SHUTDOWN) {
        start = Clock::now();
        EXPECT_EQ(0, manager->shutdownComponent());
    }
    const kelo_test::ErrorView raised = waited.get();
    const double seconds = secondsSince(start);
    tranzo::setHandshakeTimeLimitMs(handshakeLimit);

    EXPECT_EQ(c.code, raised.code) << raised.description;
    EXPECT_GE(seconds, c.atLeast);
    EXPECT_LE(seconds, c.atMost);
    const std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(1u, errors.size());
    char form[64];
    std::snprintf(form, sizeof form, " {(0x%08x:1, 6, %d)@(PhysicalConnection : ", static_cast<uint32_t>(c.code),
                  kelo::messageIdOf(c.code));
    EXPECT_NE(std::string::npos, errors[0].find(raised.description + form)) << errors[0];
    EXPECT_EQ(")}", errors[0].substr(errors[0].size() - 2));
    if (c.interrupt == WaitCase::NONE) {
        EXPECT_EQ("PhysicalConnection::waitForConnect.Timeout: no connection to " + listener.address() + " in time",
                  raised.description);
    }
    if (c.interrupt == WaitCase::CANCEL) {
        EXPECT_EQ(" ... connection to " + listener.address() + " cancelled: the test gives up", raised.description);
    }
    if (c.interrupt == WaitCase::SHUTDOWN) {
        EXPECT_EQ(" ... connection to " + listener.address() + " cancelled: the connection manager is being unintialized",
                  raised.description);
        kelo_test::QuietAction* action = new kelo_test::QuietAction(nullptr);
        kelo_test::ErrorView refused = kelo_test::raisedBy([&] { manager->submit(action, true); });
        EXPECT_EQ(kelo::KELO_E_SHUT_DOWN, refused.code);
        EXPECT_NE(std::string::npos, refused.description.find("ConnectionManager::submit()")) << refused.description;
        EXPECT_EQ(0, action->executed.load());
        action->Release();
    }
}

INSTANTIATE_TEST_SUITE_P(
    PhysicalConnectionTest, WaitTest,
    ::testing::Values(WaitCase{"CallTimeoutOfFive", "5", WaitCase::NONE, kelo::KELO_E_CONNECT_TIMEOUT, 4.0, 6.0},
                      WaitCase{"DefaultIsCappedAtThirtySeconds", nullptr, WaitCase::NONE, kelo::KELO_E_CONNECT_TIMEOUT,
                               29.0, 31.5},
                      WaitCase{"CancelEndsItAtOnce", nullptr, WaitCase::CANCEL, kelo::KELO_E_CONNECT_CANCELLED, 0.0,
                               1.0},
                      WaitCase{"ShutdownEndsItAtOnce", nullptr, WaitCase::SHUTDOWN, kelo::KELO_E_CONNECT_CANCELLED,
                               0.0, 1.0}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST(PhysicalConnectionTest, ACancelledConnectionIsNotConnectedAgain) {
    kelo_test::StandIn manager("manager");
    InterfaceSmartPtr<IPhysicalConnection> connection =
        makeConnection(manager.address(), PhysicalConnection::PEER_SESSION_MANAGER);
    connection->cancelConnect("done");
    kelo_test::ErrorView raised = kelo_test::raisedBy([&] { connection->beginConnect(); });
    EXPECT_EQ(kelo::KELO_E_CREATE_QUERY, raised.code);
    EXPECT_EQ(kelo::KELO_E_CONNECT_CANCELLED, kelo_test::raisedBy([&] { connection->waitForConnect(); }).code);
    EXPECT_TRUE(manager.linesStartingWith("accepted").empty());
}

TEST(PhysicalConnectionTest, OnlyTheDirectorAndSessionManagerKindsAreMade) {
    kelo::ConnectionRouter* router = new kelo::ConnectionRouter("", "", "");
    for (int32_t kind : {0, 3, -1}) {
        kelo_test::ErrorView raised = kelo_test::raisedBy(
            [&] { new PhysicalConnection("127.0.0.1:1", kind, router, nullptr, kelo::ApiManagers::process()); });
        EXPECT_EQ(kelo::KELO_E_CREATE_QUERY, raised.code) << kind;
        EXPECT_EQ("PhysicalConnection::initStub.unknown entity", raised.description);
    }
    router->Release();
}

// The loss of the channel, sensed through the stub of each peer kind.
TEST(PhysicalConnectionTest, ABrokenChannelIsSensedAndNamesThePeerKind) {
    const struct {
        const char* role;
        int32_t kind;
        const char* peer;
    } cases[] = {{"manager", PhysicalConnection::PEER_SESSION_MANAGER, "*ORK*"},
                 {"director", PhysicalConnection::PEER_DIRECTOR, "*LUM*"}};
    for (const auto& c : cases) {
        kelo_test::StandIn peer(c.role, c.kind == PhysicalConnection::PEER_DIRECTOR ? "127.0.0.1:1" : "");
        InterfaceSmartPtr<IPhysicalConnection> connection = makeConnection(peer.address(), c.kind);
        connection->beginConnect();
        connection->waitForConnect();
        ASSERT_TRUE(connection->isValid());
        testing_util::LogCollector log("api.base.PhysicalConnection", log4cxx::Level::getDebug());
        peer.stop();
        EXPECT_TRUE(log.waitFor("DEBUG", std::string(") ... disconnect detected from ") + c.peer)) << c.role;
        EXPECT_FALSE(connection->isValid());
    }
}

// The messaging layer holds the connection through its proxy side: the API
// count's end lets the transport go, but the object stays until that
// reference goes too.
TEST(PhysicalConnectionTest, TheLastApiReferenceLeavesTheObjectToTheMessagingLayer) {
    kelo::ConnectionRouter* router = new kelo::ConnectionRouter("", "", "");
    PhysicalConnection* connection = new PhysicalConnection("127.0.0.1:1", PhysicalConnection::PEER_SESSION_MANAGER,
                                                            router, nullptr, kelo::ApiManagers::process());
    router->Release();
    testing_util::LogCollector log("api.base.PhysicalConnection", log4cxx::Level::getAll());
    tranzo::Proxy* held = connection->getProxy()->reference();
    connection->Release();
    EXPECT_TRUE(log.contains("DEBUG", ") ... calling ... tranzo::RemoteProxy::destroy"));
    EXPECT_FALSE(log.contains("ALL", "PhysicalConnection::~PhysicalConnection"));
    held->release();
    EXPECT_TRUE(log.contains("ALL", "PhysicalConnection::~PhysicalConnection"));
}

}  // namespace
