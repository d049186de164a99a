// A reconnect moves a connection onto a new channel while the old one may
// still be closing. The end of reception names its channel, so only the end
// of the channel the connection holds lets it go.
#include "messaging/core/Channel.h"
#include "servers/ork/frontend/ChannelReceiver.h"
#include "servers/ork/frontend/Connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An unconnected channel: enough to bind receivers on and to compare.
struct ChannelHolder {
    tranzo::Channel* channel = new tranzo::Channel("ork", nullptr);
    ~ChannelHolder() { channel->release(); }
};

// Records what reaches the owner of a ChannelReceiver.
class RecordingOwner : public Referable {
public:
    void notify(tranzo::Call*, int32_t error) { seen.push_back("notify " + std::to_string(error)); }
    void complete(int32_t error, tranzo::Call* call) {
        seen.push_back(std::string("complete ") + std::to_string(error) + (call ? " call" : " none"));
    }
    void channelEnded(int32_t error, const tranzo::Channel* channel) {
        seen.push_back("ended " + std::to_string(error));
        ended = channel;
    }
    std::vector<std::string> seen;
    const tranzo::Channel* ended = nullptr;
};

TEST(ChannelEndTest, TheReceiverNamesItsChannelOnlyForTheEndOfReception) {
    Ref<RecordingOwner> owner(new RecordingOwner());
    ChannelHolder held;
    frontend::ChannelReceiver<RecordingOwner>* receiver =
        frontend::ChannelReceiver<RecordingOwner>::create(owner.get(), held.channel);
    ASSERT_NE(nullptr, receiver);
    receiver->notify(nullptr, 5);
    receiver->complete(-3, nullptr);
    receiver->complete(0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"notify 5", "ended -3", "complete 0 none"}), owner->seen);
    EXPECT_EQ(held.channel, owner->ended);
    EXPECT_EQ(0, receiver->release());
}

TEST(ChannelEndTest, AnEarlierChannelsEndLeavesTheCurrentChannel) {
    Ref<frontend::Connection> connection =
        frontend::Connection::create("c1", "guid-1", Ref<IApplicationProfile>(), "u1");
    ChannelHolder old, current;
    ASSERT_EQ(0, connection->setComm(old.channel));
    ASSERT_EQ(0, connection->setComm(current.channel));

    connection->channelEnded(-1, old.channel);
    tranzo::Channel* kept = connection->referenceChannel();
    EXPECT_EQ(current.channel, kept);
    if (kept) kept->release();

    // A broken delay that expires after a reconnect keeps the connection on
    // its channel.
    connection->brokenDelayExpired();
    kept = connection->referenceChannel();
    EXPECT_EQ(current.channel, kept);
    if (kept) kept->release();

    connection->channelEnded(-1, current.channel);
    EXPECT_EQ(nullptr, connection->referenceChannel());
    connection->close();
}

}  // namespace
