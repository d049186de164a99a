#ifndef MESSAGING_CHANNELCONNECTOR_H
#define MESSAGING_CHANNELCONNECTOR_H

#include "messaging/core/CompletionHandler.h"
#include "messaging/driver/tranzodrv.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace tranzo {

class Channel;
class IODriver;

// Connects channels to the address part of messaging URLs. Once the
// transport connects, this side sends its channel's name and reads the
// peer's; the caller then learns connect_CB(0, peer name, channel) from the
// handler it gave to connect, or connect_CB(failure code, "", channel or
// null) exactly once, unless it cancels first. The caller makes the channel
// and keeps its own reference to it.
//
// Counted (1 when made, plus one per connect and per handshake step in
// progress); destroy() abandons the pending connects without callbacks and
// drops the creator's reference.
class ChannelConnector : public tranzodrv::Handler, public CompletionHandler {
public:
    explicit ChannelConnector(IODriver* io);

    void accept_CB(int32_t code, tranzodrv::Channel* driverChannel) override;
    // Driver callbacks: the transport connected / the handshake was sent.
    void connect_CB(int32_t code, tranzodrv::Channel* driverChannel) override;
    void receive_CB(int32_t code, char* buffer, size_t length, tranzodrv::Channel* driverChannel) override;
    void send_CB(void* act, int32_t code, tranzodrv::Channel* driverChannel) override;

    virtual int destroy();
    // 0: the handler's connect_CB follows. Otherwise nothing was started:
    // -22 for a URL that does not parse, -1 without a driver, or the
    // driver's refusal. With ANK_PREFERRED_IP_MASK set, the driver gets the
    // address, a blank and the mask. A time-out of 0 sets no limit on the
    // transport connect.
    virtual int connect(const char* url, Channel* channel, CompletionHandler* handler, int32_t timeoutMs);
    // Abandons the channel's pending connect without a callback: the
    // driver's cancel result, or -1 when the channel is not connecting.
    virtual int cancel(Channel* channel);

    void accept_CB(int32_t code, const char* peerName, Channel* channel) override;
    void connect_CB(int32_t code, const char* peerName, Channel* channel) override;
    // The peer's handshake arrived on the channel, or it closed first.
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) override;
    void send_CB(void* act, int32_t code, Channel* channel) override;
    CompletionHandler* reference() override;
    int release() override;

protected:
    ~ChannelConnector() override;

private:
    struct PendingConnect;
    typedef std::map<tranzodrv::Channel*, PendingConnect*> PendingTable;

    PendingConnect* takePending(tranzodrv::Channel* driverChannel);
    PendingConnect* takePendingOf(Channel* channel, tranzodrv::Channel** driverChannel = nullptr);
    Channel* referencePendingChannel(tranzodrv::Channel* driverChannel);
    void abandon(Channel* channel);

    IODriver* io_;
    tranzodrv::Connector* driverConnector_;
    PendingTable pending_;
    std::recursive_mutex pendingLock_;
    std::atomic<int32_t> references_;
};

}  // namespace tranzo

#endif
