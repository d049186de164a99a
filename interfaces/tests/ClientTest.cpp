// The typed sender: its checks, its results, and where the call goes.
#include "messaging/tests/CallTestSupport.h"
#include "interfaces/tests/CallTestUtil.h"
#include "messaging/tests/CoreTestSupport.h"
#include "interfaces/tests/TestInterface.h"

#include <ace/Manual_Event.h>
#include <gtest/gtest.h>

namespace {

using calltest::RecordingChannel;
using coretest::LogCollector;
using interfacetest::bytesOf;
using interfacetest::hexOf;

class ClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        client->destroy();
        proxy->destroy();
        channel->destroy();
    }

    RecordingChannel* channel = new RecordingChannel();
    ITestEchoProxy* proxy = new ITestEchoProxy(ITestEcho::InterfaceNameTable[0], channel);
    ITestEchoClient* client = new ITestEchoClient(proxy);
    const TestCallBack handle{1, 2};
    const ACE_CString reason{"r"};
    VorErrorInfo error{-1, "", "", "", {}};
    ACE_Message_Block data{size_t(1)};
};

TEST_F(ClientTest, ACallHandedToTheProxyTravelsUnderInterfaceAndMethod) {
    ASSERT_EQ(0, client->say("ab", 7));
    ASSERT_EQ(1u, channel->sent.size());
    EXPECT_EQ("ITestEcho::say", channel->sent[0].type);
    EXPECT_EQ("01000000" "03000000" "616200" "00" "07000000", hexOf(bytesOf(channel->sent[0].body)));
    // The send's completion is the client, whose notify deletes the call.
    proxy->send_CB(channel->sent[0].act, 0, channel);
    ASSERT_EQ(0, client->ping());
    proxy->send_CB(channel->sent[1].act, -10057, channel);
}

TEST_F(ClientTest, TheFirstNullAssertedArgumentIsReportedAndNothingIsSent) {
    LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    EXPECT_EQ(-1, client->report(nullptr, nullptr, &error, &data));
    EXPECT_EQ(-1, client->report(&handle, &reason, nullptr, &data));
    TestToken token;
    EXPECT_EQ(-1, client->hold(nullptr, nullptr, 1));
    EXPECT_TRUE(channel->sent.empty());
    std::vector<std::string> asserted;
    for (const auto& line : log.lines()) asserted.push_back(line.message.substr(0, line.message.find(" Line:")));
    EXPECT_EQ((std::vector<std::string>{"VOR_ASSERT: <callBack != 0> failed File: ITestEchoClient",
                                        "VOR_ASSERT: <errorInfo != 0> failed File: ITestEchoClient",
                                        "VOR_ASSERT: <second != 0> failed File: ITestEchoClient"}),
              asserted);
    // An argument that is not asserted is not checked: its writer refuses it.
    EXPECT_EQ(-100, client->hold(nullptr, &token, 1));
    EXPECT_EQ(0, client->hold(&token, &token, 1));
    proxy->send_CB(channel->sent[0].act, 0, channel);
}

TEST_F(ClientTest, ArgumentsThatCannotBeWrittenGiveMinus100) {
    EXPECT_EQ(-100, client->report(&handle, &reason, &error, nullptr));
    EXPECT_TRUE(channel->sent.empty());
}

TEST_F(ClientTest, WithoutAProxyMinus9AndARefusingProxyGivesItsCode) {
    channel->sendResult = -22;
    EXPECT_EQ(-22, client->say("ab", 7));
    EXPECT_EQ(-1, client->say("ab", 7));  // the proxy dropped the channel that refused
    client->setProxy(nullptr);
    EXPECT_EQ(-9, client->say("ab", 7));
    client->setProxy(proxy);
    proxy->connect_CB(0, "peer", channel);
    channel->sendResult = 0;
    EXPECT_EQ(0, client->say("ab", 7));
    proxy->send_CB(channel->sent[0].act, 0, channel);
}

TEST_F(ClientTest, ADerivedSenderLearnsWhichCallWentOut) {
    struct Watching : ITestEchoClient {
        using ITestEchoClient::ITestEchoClient;
        void notify(tranzo::Call* call, int32_t error) override {
            sent.push_back(std::string(call->getName().c_str()) + " " + std::to_string(error));
            ITestEchoClient::notify(call, error);
        }
        std::vector<std::string> sent;
    };
    Watching* watching = new Watching(proxy);
    ASSERT_EQ(0, watching->say("ab", 7));
    proxy->send_CB(channel->sent[0].act, 0, channel);
    EXPECT_EQ(std::vector<std::string>{"say 0"}, watching->sent);
    watching->destroy();
}

TEST(InterfaceProxyTest, AConnectIsRememberedAndSignalled) {
    ACE_Manual_Event connected;
    ITestEchoProxy* proxy = new ITestEchoProxy("ITestEcho", &connected);
    RecordingChannel* channel = new RecordingChannel();
    proxy->connect_CB(-10061, "", nullptr);
    EXPECT_EQ(0, connected.wait(nullptr, 0) == 0 ? 0 : -1);
    EXPECT_EQ(-10061, proxy->getConnectResult());
    connected.reset();
    proxy->connect_CB(0, "peer", channel);
    EXPECT_EQ(0, proxy->getConnectResult());
    ITestEchoClient* client = new ITestEchoClient(proxy);
    EXPECT_EQ(0, client->ping());
    proxy->send_CB(channel->sent[0].act, 0, channel);
    client->destroy();
    proxy->destroy();
    channel->destroy();
}

}  // namespace
