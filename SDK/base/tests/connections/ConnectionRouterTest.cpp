#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/ConnectionRouter.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/connections/PhysicalConnection.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/CompletionHandler.h"
#include "messaging/core/IODriver.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <atomic>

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

// A connect's handler that lets the router go inside its callback, on a
// worker thread of the router's own driver, as a connection's last messaging
// release does.
class RouterReleasingHandler : public tranzo::CompletionHandler {
public:
    explicit RouterReleasingHandler(kelo::IConnectionRouter* router) : router_(router) {}
    void accept_CB(int32_t, const char*, tranzo::Channel*) override {}
    void connect_CB(int32_t code, const char*, tranzo::Channel*) override {
        connectCode = code;
        router_->Release();
        released = true;
    }
    void receive_CB(int32_t, const char*, ACE_Message_Block*, tranzo::Channel*) override {}
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }
    std::atomic<int32_t> connectCode{-1};
    std::atomic<bool> released{false};

private:
    kelo::IConnectionRouter* router_;
};

// A named router whose last reference goes on its own driver's worker: the
// driver, which cannot end on its own thread, waits and ends with the next
// router that ends elsewhere.
TEST(ConnectionRouterTest, ANamedRouterLetGoOnItsOwnDriversThreadEndsItsDriverLater) {
    kelo_test::StandIn manager("manager");
    testing_util::LogCollector log("api.base.ConnectionRouter", log4cxx::Level::getDebug());
    ConnectionRouter* named = new ConnectionRouter("TCPIPv4", "", "");
    ASSERT_NE(nullptr, named->ioDriver());
    tranzo::ChannelConnector* connector = named->createConnector();
    tranzo::Channel* channel = named->createChannel();
    ASSERT_NE(nullptr, connector);
    ASSERT_NE(nullptr, channel);
    RouterReleasingHandler handler(named);
    ASSERT_EQ(0, connector->connect(manager.address().c_str(), channel, &handler, 60000));
    ASSERT_TRUE(testing_util::eventually([&] { return handler.released.load(); }, 60000));
    EXPECT_EQ(0, handler.connectCode.load());
    EXPECT_TRUE(log.contains("DEBUG", "deleting non-default router"));
    channel->destroy();
    connector->destroy();
    // The parked driver ends with the next named router that ends here.
    ConnectionRouter* next = new ConnectionRouter("TCPIPv4", "", "");
    EXPECT_TRUE(connectsOver(next, manager.address()));
    next->Release();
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
