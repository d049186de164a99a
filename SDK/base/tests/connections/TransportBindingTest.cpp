#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/BaseConnection.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/contracts/IPhysicalConnection.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/streams/StreamAllocation.h"

#include "messaging/core/Channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>

namespace {

using kelo::InterfaceSmartPtr;

// A channel that shows its binding lock: the messaging layer hands every
// call to a stub with the binding table locked, and a bind waits for that
// lock. The test holds `callInFlight` as a call being handed on would;
// `bindingStarted` comes when a bind is about to wait for it.
class ChannelWithCallInFlight : public tranzo::Channel {
public:
    ChannelWithCallInFlight() : tranzo::Channel("client", nullptr) {}
    int receive(const char* typeName, tranzo::CompletionHandler* handler, int32_t timeoutMs) override {
        std::call_once(started_, [this] { bindingStarted.set_value(); });
        std::lock_guard<std::mutex> binding(callInFlight);
        return Channel::receive(typeName, handler, timeoutMs);
    }

    std::mutex callInFlight;
    std::promise<void> bindingStarted;

private:
    std::once_flag started_;
};

// A physical connection whose channel is the test's.
class PhysicalWithChannel : public kelo::BaseObjectRoot, public kelo::IPhysicalConnection {
public:
    explicit PhysicalWithChannel(tranzo::Channel* channel) : channel_(channel) {}
    int32_t QueryInterface(const char* iid, void** out) override {
        return answerQuery(iid, out, {{kelo::IID_IPhysicalConnection, static_cast<IPhysicalConnection*>(this)}},
                           "test");
    }
    void beginConnect() override {}
    void waitForConnect() override {}
    std::string getPeerName() override { return "manager"; }
    std::string getAddress() override { return "127.0.0.1:1"; }
    tranzo::Channel* getChannel() override { return channel_; }
    bool isValid() override { return true; }
    void cancelConnect(const std::string&) override {}

private:
    tranzo::Channel* channel_;
};

InterfaceSmartPtr<kelo::BaseConnection> initializedConnection() {
    InterfaceSmartPtr<kelo::IObjectUnknown> made;
    EXPECT_EQ(0, kelo::CreateInstance<kelo::BaseConnection>(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&made)));
    InterfaceSmartPtr<kelo::BaseConnection> connection(dynamic_cast<kelo::BaseConnection*>(made.get()));
    connection->initialize(kelo::ApiManagers::process(), "", "app1", nullptr);
    connection->setRemoteConnectionName("connection-1");
    return connection;
}

// A call of the manager that arrives while the client binds the receiver's
// stub on the same channel takes the receiver's lock under the channel's
// binding lock: the bind must not hold the receiver's lock meanwhile, or
// the two wait for each other for ever. Each receiver is bound while a call
// is in flight, and the call's use of the receiver's lock (an accessor) is
// answered before the call lets the bind go on.
TEST(TransportBindingTest, ACallInFlightWhileTheStubIsBoundIsAnswered) {
    InterfaceSmartPtr<kelo::BaseConnection> connection = initializedConnection();
    InterfaceSmartPtr<kelo::BaseSession> session;
    {
        InterfaceSmartPtr<kelo::ISession3> made;
        ASSERT_EQ(0, kelo::CreateInstance<kelo::BaseSession>(kelo::IID_ISession3, reinterpret_cast<void**>(&made)));
        session = InterfaceSmartPtr<kelo::BaseSession>(dynamic_cast<kelo::BaseSession*>(made.get()));
        InterfaceSmartPtr<kelo::IOutputStream> empty;
        ASSERT_EQ(0, kelo::ikeloAllocateOutputStream(&empty));
        session->initialize(connection.get(), "", "", 0x1, empty.get());
        session->setRemoteSessionName("session-1");
    }
    const struct {
        const char* receiver;
        std::function<void(kelo::IPhysicalConnection*)> bind;
        std::function<std::string()> accessor;
        std::function<void()> unbind;
    } cases[] = {
        {"connection", [&](kelo::IPhysicalConnection* physical) { connection->enable(physical, false); },
         [&] { return connection->getStubName(); }, [&] { connection->freeProxyAndStub(); }},
        {"session", [&](kelo::IPhysicalConnection* physical) { session->enable(physical, false); },
         [&] { return session->getStubName(); }, [&] { session->freeProxyAndStub(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receiver);
        ChannelWithCallInFlight* channel = new ChannelWithCallInFlight();
        InterfaceSmartPtr<kelo::IPhysicalConnection> physical;
        *&physical = new PhysicalWithChannel(channel);
        std::unique_lock<std::mutex> call(channel->callInFlight);
        std::future<void> bound = std::async(std::launch::async, [&] { c.bind(physical.get()); });
        channel->bindingStarted.get_future().wait();
        std::future<std::string> used = std::async(std::launch::async, c.accessor);
        // A bound on a wait that, were the receiver's lock held by the bind, would never end.
        const std::future_status answered = used.wait_for(std::chrono::seconds(60));
        call.unlock();
        EXPECT_EQ(std::future_status::ready, answered);
        bound.get();
        used.get();
        c.unbind();
        channel->destroy();
    }
    session->setIsConnected(false);
    EXPECT_EQ(0, session->close(1, -1));
    connection->close(-1, -1);
}

}  // namespace
