#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/ConnectionRouter.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/connections/PhysicalConnection.h"

#include "messaging/core/IODriver.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

namespace {

using kelo::ConnectionRouter;
using kelo::IPhysicalConnection;
using kelo::InterfaceSmartPtr;
using kelo::PhysicalConnection;

// Connects a physical connection over the router to the peer and reports
// whether the connect came through.
bool connectsOver(kelo::IConnectionRouter* router, const std::string& address) {
    InterfaceSmartPtr<IPhysicalConnection> connection =
        kelo_test::makePhysicalConnection(address, PhysicalConnection::PEER_SESSION_MANAGER, nullptr, router);
    kelo_test::ErrorView raised = kelo_test::raisedBy([&] {
        connection->beginConnect();
        connection->waitForConnect();
    });
    return raised.code == 0 && connection->isValid();
}

TEST(ConnectionRouterTest, RoutersOfTheEmptyTripleShareTheProcessDriverAndANamedOneOwnsItsOwn) {
    kelo_test::StandIn manager("manager");
    testing_util::LogCollector log("api.base.ConnectionRouter", log4cxx::Level::getDebug());
    ConnectionRouter* first = new ConnectionRouter("", "", "");
    ConnectionRouter* second = new ConnectionRouter("", "", "");
    ConnectionRouter* named = new ConnectionRouter("TCPIPv4", "", "");
    EXPECT_EQ(create_IO_Driver(0, nullptr, nullptr, nullptr), first->ioDriver());
    EXPECT_EQ(first->ioDriver(), second->ioDriver());
    ASSERT_NE(nullptr, named->ioDriver());
    EXPECT_NE(first->ioDriver(), named->ioDriver());
    const std::vector<std::string> lines = log.messagesAt("DEBUG");
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(") ...  Now using default router ... ")) << lines[0];
    EXPECT_NE(std::string::npos, lines[2].find(") ...  Now using router [DRV = (TCPIPv4) ARG = () OPT = ()]"))
        << lines[2];

    // Letting one router of the shared driver go leaves the other working.
    first->Release();
    EXPECT_TRUE(connectsOver(second, manager.address()));
    EXPECT_TRUE(connectsOver(named, manager.address()));
    second->Release();
    EXPECT_FALSE(log.contains("DEBUG", "deleting non-default router"));
    named->Release();
    EXPECT_TRUE(log.contains("DEBUG", "deleting non-default router"));
    EXPECT_NE(nullptr, create_IO_Driver(0, nullptr, nullptr, nullptr));
}

TEST(ConnectionRouterTest, AnIODriverThatCannotLoadFailsTheRouter) {
    kelo_test::ErrorView raised = kelo_test::raisedBy([] { new ConnectionRouter("NoSuchDriver", "", ""); });
    EXPECT_EQ(kelo::KELO_E_ALLOCATION, raised.code);
    EXPECT_EQ("Router::Router()", raised.description);
}

TEST(ConnectionRouterTest, AnswersItsInterfaces) {
    ConnectionRouter* router = new ConnectionRouter("", "", "");
    void* out = nullptr;
    EXPECT_EQ(0, router->QueryInterface(kelo::IID_IConnectionRouter, &out));
    static_cast<kelo::IConnectionRouter*>(out)->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, router->QueryInterface(kelo::IID_IPhysicalConnection, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(std::string("Interface not supported - ") + kelo::IID_IPhysicalConnection,
              kelo_test::takeLastException().description);
    router->Release();
}

}  // namespace
