/*
 * Runs tranzo::Proxy against a RecordingChannel, which notes each send instead of carrying it out.
 * A test calls send(), reads the noted entry and then plays the channel's part by passing the
 * entry's act to send_CB(), which notifies the completion and ends the send. An accepted call is
 * taken over and must come from the heap; a refused one stays with the caller, so the tests keep
 * those on the stack. connect_CB() and failed sends decide which channel the proxy uses next.
 */
#include "messaging/tests/CallTestSupport.h"
#include "messaging/tests/CoreTestSupport.h"
#include "messaging/calls/Proxy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using calltest::BytesCall;
using calltest::Completion;
using calltest::Heard;
using calltest::Held;
using calltest::RecordingChannel;
using coretest::LogCollector;

class ProxyTest : public ::testing::Test {
protected:
    // Proxies are locals of the test bodies and are gone by now, so the channel outlives their use
    // of it.
    void TearDown() override { channel->destroy(); }

    RecordingChannel* channel = new RecordingChannel();
    // Starts with the fixture's single reference, so a count of 1 means that no send is holding
    // it.
    Held<Completion> completion{new Completion()};
};

TEST_F(ProxyTest, WithoutAChannelSendRefusesAndTouchesNothing) {
    Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", ACE_Time_Value::zero));
    BytesCall call("m");
    EXPECT_EQ(-1, proxy->send(&call, completion.get()));
    // A refusal must not leave a reference behind, as no send_CB() will come to drop it.
    EXPECT_EQ(1, completion->references());
    EXPECT_TRUE(completion->heard().empty());
}

TEST_F(ProxyTest, ASendFramesTheCallUnderProxyNameAndMethodWithTheProxysTimeout) {
    struct Case {
        ACE_Time_Value timeout;
        int32_t expectedMs;
    } cases[] = {{ACE_Time_Value::zero, 0}, {ACE_Time_Value(2, 500000), 2500}};
    // Two seconds and 500000 microseconds arrive as 2500 milliseconds; a zero timeout arrives as
    // 0.
    for (const Case& c : cases) {
        Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", channel, c.timeout));
        BytesCall* call = new BytesCall("method", "body");
        ASSERT_EQ(0, proxy->send(call, completion.get()));
        const RecordingChannel::Sent sent = channel->sent.back();
        EXPECT_EQ("IFace::method", sent.type);
        EXPECT_EQ(call->getMessageBlock(), sent.body);  // the call's own block, not a copy
        EXPECT_EQ(proxy.get(), sent.handler);
        EXPECT_EQ(c.expectedMs, sent.timeoutMs);
        EXPECT_EQ(2, completion->references());  // the send's holder
        // The act ties the result to this one send; handing it back drops the send's hold on the
        // completion and deletes the call.
        proxy->send_CB(sent.act, 0, channel);
        EXPECT_EQ(1, completion->references());
    }
    ASSERT_EQ(2u, completion->heard().size());
    EXPECT_EQ(Heard::NOTIFY, completion->heard()[0].kind);
    EXPECT_EQ(0, completion->heard()[0].error);
    EXPECT_EQ("method", completion->heard()[0].name);
    EXPECT_EQ(0, BytesCall::live.load());
}

// Each send carries its own method's type and hash, however the methods
// take turns: more methods than the proxy keeps types of, names of one
// length, a name that is another's start, and a long one; each named in
// turn by a copied text, by a literal, and by another literal of the same
// text.
TEST_F(ProxyTest, EverySendCarriesItsMethodsTypeAndHash) {
    std::vector<std::string> methods = {"ab", "ba", "abc", std::string(300, 'm'), ""};
    for (int i = 0; i < 20; ++i) methods.push_back("method" + std::to_string(i));
    // The same texts at other addresses, so a type remembered by its pointer and one found by its
    // text are both put to use. Both vectors outlive every call that points into them.
    const std::vector<std::string> sameTexts = methods;
    Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", channel, ACE_Time_Value::zero));
    for (int round = 0; round < 6; ++round)
        for (size_t i = 0; i < methods.size(); ++i) {
            // Forwards, then backwards, then every other one first.
            const size_t at = round % 3 == 0 ? i : round % 3 == 1 ? methods.size() - 1 - i : (2 * i) % methods.size();
            // There are 25 methods, an odd number, so the doubled index still visits each one
            // once: i = 12 gives 24 and i = 13 gives 1.
            const std::string& method = methods[at];
            // The round shifts the way of naming, so a method does not keep the same one from
            // round to round.
            const int naming = static_cast<int>((i + static_cast<size_t>(round)) % 3);
            BytesCall* call = naming == 0   ? new BytesCall(method.c_str())
                              : naming == 1 ? new BytesCall(method.c_str(), BytesCall::Literal())
                                            : new BytesCall(sameTexts[at].c_str(), BytesCall::Literal());
            ASSERT_EQ(0, proxy->send(call, completion.get()));
            const RecordingChannel::Sent sent = channel->sent.back();
            const std::string type = "IFace::" + method;
            EXPECT_EQ(type, sent.type) << "round " << round;
            EXPECT_EQ(tranzo::typeHash(type.c_str()), sent.hash) << type << ", round " << round;
            proxy->send_CB(sent.act, 0, channel);
        }
    EXPECT_EQ(0, BytesCall::live.load());
}

TEST_F(ProxyTest, ASuccessfulSendKeepsTheChannelAndAFailedOneDropsItUntilConnect) {
    Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", channel, ACE_Time_Value::zero));
    ASSERT_EQ(0, proxy->send(new BytesCall("a"), completion.get()));
    proxy->send_CB(channel->sent.back().act, 0, channel);
    ASSERT_EQ(0, proxy->send(new BytesCall("b"), completion.get()));
    LogCollector log("tranzo.Proxy", log4cxx::Level::getDebug());
    // The error comes with the channel that the proxy is using, and so the proxy lets go of it.
    proxy->send_CB(channel->sent.back().act, -10057, channel);
    ASSERT_EQ(2u, completion->heard().size());
    EXPECT_EQ(-10057, completion->heard()[1].error);
    EXPECT_EQ("b", completion->heard()[1].name);
    EXPECT_TRUE(log.contains("DEBUG", ", error=-10057, Channel="));

    BytesCall call("c");
    EXPECT_EQ(-1, proxy->send(&call, completion.get()));
    proxy->connect_CB(-1, "", channel);  // a failed connect gives nothing
    // The same call can be offered again, because the earlier refusal left it untouched.
    EXPECT_EQ(-1, proxy->send(&call, completion.get()));
    proxy->connect_CB(0, "peer", channel);
    ASSERT_EQ(0, proxy->send(new BytesCall("d"), completion.get()));
    proxy->send_CB(channel->sent.back().act, 0, channel);
    EXPECT_EQ(3u, completion->heard().size());  // the refused call was never the send's
}

TEST_F(ProxyTest, AFailureOfAnOldChannelLeavesANewerOneInPlace) {
    Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", channel, ACE_Time_Value::zero));
    ASSERT_EQ(0, proxy->send(new BytesCall("a"), completion.get()));
    // Kept aside because the result of this send is reported only after the proxy has moved to
    // another channel.
    void* act = channel->sent.back().act;
    RecordingChannel* newer = new RecordingChannel();
    proxy->connect_CB(0, "peer", newer);
    // The failure names the old channel. Dropping whatever channel is current would cut off the
    // newer one, and the next send would be refused.
    proxy->send_CB(act, -10057, channel);
    ASSERT_EQ(0, proxy->send(new BytesCall("b"), completion.get()));
    proxy->send_CB(newer->sent.back().act, 0, newer);
    // The late failure is still reported for "a", next to the success of "b".
    EXPECT_EQ(2u, completion->heard().size());
    // The fixture destroys only its own channel, so this one is given up here.
    newer->destroy();
}

TEST_F(ProxyTest, ARefusedSendDisconnectsTheProxyAndLeavesTheCallWithTheCaller) {
    Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", channel, ACE_Time_Value::zero));
    channel->sendResult = -9;
    BytesCall call("m");
    // The channel's own code comes back unchanged, while a proxy without a channel answers -1.
    EXPECT_EQ(-9, proxy->send(&call, completion.get()));
    EXPECT_EQ(1, completion->references());
    // The channel would accept again from here on, so the -1 below can only come from the proxy
    // having let go of it.
    channel->sendResult = 0;
    EXPECT_EQ(-1, proxy->send(&call, completion.get()));
    EXPECT_TRUE(channel->sent.empty());
    EXPECT_TRUE(completion->heard().empty());
}

TEST_F(ProxyTest, ACallWithoutABodyIsNotSent) {
    Held<tranzo::Proxy> proxy(new tranzo::Proxy("IFace", channel, ACE_Time_Value::zero));
    BytesCall empty("m", "");
    // Refused for the call's sake and not the channel's, so unlike a send that the channel refuses
    // it does not disconnect the proxy.
    EXPECT_EQ(-1, proxy->send(&empty, completion.get()));
    EXPECT_TRUE(channel->sent.empty());
    // The proxy is still connected.
    ASSERT_EQ(0, proxy->send(new BytesCall("m"), completion.get()));
    proxy->send_CB(channel->sent.back().act, 0, channel);
}

TEST_F(ProxyTest, ReferencesAreCountedAndTheLastReleaseDeletes) {
    tranzo::Proxy* proxy = new tranzo::Proxy("IFace", channel, ACE_Time_Value::zero);
    EXPECT_EQ(proxy, proxy->reference());
    // release() returns the references that are left: two go down to one here, and destroy() then
    // gives up the last and returns 0.
    EXPECT_EQ(1, proxy->release());
    EXPECT_EQ(0, proxy->destroy());
}

}  // namespace
