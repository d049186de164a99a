#ifndef MESSAGING_CHANNELACCEPTOR_H
#define MESSAGING_CHANNELACCEPTOR_H

#include "messaging/core/CompletionHandler.h"
#include "common/logging/LineRate.h"
#include "messaging/core/PendingHandshakes.h"
#include "messaging/driver/tranzodrv.h"

#include <ace/SString.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tranzo {

class Channel;
class IODriver;

// Listens on the address part of a messaging URL and hands every registered
// handler accept_CB(0, peer name, channel) for each connection once the name
// handshake is done: this side sends its own name as soon as the transport
// connects and reads the peer's before anyone is told of the channel. A
// connection that fails on the way, and the end of accepting, give
// accept_CB(code, "", no channel). When a connection comes from a peer
// address that already holds pendingHandshakesPerPeer() unfinished
// handshakes, the oldest of them is closed for it, with a WARN line at most
// every 10 s (accept_CB(-10053, connection aborted, "", no channel)). A handler that keeps the channel takes a
// reference on it inside accept_CB; otherwise the channel closes at once.
//
// Counted (1 when made, plus one while accepting and one per handshake step
// in progress); destroy() drops the creator's reference and does not stop
// accepting: call cancel() first. When the last reference goes, every
// remaining handler gets accept_CB(-1, "", no channel).
class ChannelAcceptor : public tranzodrv::Handler, public CompletionHandler {
public:
    // Without a loaded driver, or for a URL that does not parse, the acceptor
    // exists but accept() answers -1.
    ChannelAcceptor(const char* url, const char* name, IODriver* io);

    // Driver callbacks: a connection arrived / the handshake was sent.
    void accept_CB(int32_t code, tranzodrv::Channel* driverChannel) override;
    void connect_CB(int32_t code, tranzodrv::Channel* driverChannel) override;
    void receive_CB(int32_t code, char* buffer, size_t length, tranzodrv::Channel* driverChannel) override;
    void send_CB(void* act, int32_t code, tranzodrv::Channel* driverChannel) override;

    virtual int destroy();
    // 0 added (a reference is taken), 1 already registered, -1 failure.
    virtual int addHandler(CompletionHandler* handler);
    // 0 removed (and released), -1 not registered.
    virtual int removeHandler(CompletionHandler* handler);
    // Owner-only option of the stack's internal listeners, set before
    // accept(): a peer on this host whose socket does not belong to this
    // process's user or root is closed right after the transport accepted
    // it, before any byte is sent or read, with a WARN line naming its
    // address and user; the handlers get accept_CB(-13, "", no channel).
    // A peer on another host is taken only from one of the stack's hosts
    // (peercred::checkInternalPeer), else closed the same way.
    void setOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }
    bool isOwnerOnly() const { return ownerOnly_; }

    // Starts accepting; a time-out of 0 sets no limit. 0 or a failure code.
    virtual int accept(int32_t timeoutMs);
    // Stops accepting: the driver's result, -1 without a driver acceptor.
    virtual int cancel();
    // "host:port" under which peers reach this acceptor: 0, or the driver's
    // failure, -1 without a driver acceptor.
    virtual int getConnectAddr(ACE_CString& address);

    // The peer's handshake arrived on a new channel, or it closed first.
    void accept_CB(int32_t code, const char* peerName, Channel* channel) override;
    void connect_CB(int32_t code, const char* peerName, Channel* channel) override;
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, Channel* channel) override;
    void send_CB(void* act, int32_t code, Channel* channel) override;
    CompletionHandler* reference() override;
    int release() override;

    // True for a code of accept_CB(code, "", no channel) that one connection's
    // peer brought about (it reset, aborted or closed the connection, let the
    // handshake's deadline pass, or was refused by a limit of this acceptor),
    // as opposed to the listener failing to accept.
    static bool isOneConnectionsEnd(int32_t code);

    // accept_CB(code, name, channel) on every registered handler, in the order
    // they were added, outside the lock.
    void notifyAll(int32_t code, const char* peerName, Channel* channel);

protected:
    ~ChannelAcceptor() override;

private:
    void failHandshake(int32_t code, Channel* channel, tranzodrv::Channel* driverChannel);
    // The owner-only option's verdict on a new connection (logs a refusal).
    bool admits(tranzodrv::Channel* driverChannel);
    // Counts the new connection among its peer's unfinished handshakes;
    // when the peer held the limit, closes its oldest unfinished one.
    void countPending(Channel* channel, tranzodrv::Channel* driverChannel);

    ACE_CString address_;
    ACE_CString name_;
    tranzodrv::Acceptor* driverAcceptor_;
    IODriver* io_;
    std::vector<CompletionHandler*> handlers_;
    std::recursive_mutex lock_;
    std::atomic<int32_t> references_;
    std::atomic<bool> ownerOnly_{false};
    PendingHandshakes pending_;
    // Peers can have a connection closed at will: its WARN line is bounded.
    LineRate closedPendingLines_{10000};
};

}  // namespace tranzo

#endif
