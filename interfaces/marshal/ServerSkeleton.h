#ifndef INTERFACES_SERVERSKELETON_H
#define INTERFACES_SERVERSKELETON_H

#include "messaging/core/Channel.h"
#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"

#include <log4cxx/logger.h>

#include <atomic>
#include <mutex>

namespace corvCDRMarshal {

// The server skeleton of interface X on one channel: the receiver the
// channel's stub dispatches X's calls to, holding that stub and the typed
// sender S of the reverse interface on the same channel. A channel error
// reaches complete and is ignored here; a server that ends with its channel
// replaces complete and calls destroy. destroy unbinds the stub and gives up
// the server's own reference once: a second call (the channel's end and an
// owner both ending the server) does nothing. Counted; the constructor takes
// the first reference.
template <class X, class S>
class ServerSkeleton : public X::CallCompletionImp {
public:
    // Takes over the creator's reference on the stub (null allowed). name is
    // the skeleton's class name, which its log lines start with.
    ServerSkeleton(tranzo::Stub* stub, const char* name, const char* loggerName)
        : stub_(stub),
          sender_(nullptr),
          destroyed_(false),
          name_(name),
          skeletonLogger_(log4cxx::Logger::getLogger(loggerName)) {}

    // Takes over the creator's references on the sender and on its proxy;
    // a sender given before is let go.
    void setClient(S* sender) { dropSender(sender_.exchange(sender)); }
    // The sender (null until setClient); no reference is taken for the caller.
    S* getClient() const { return sender_.load(); }

    // A proxy loses its channel with any failed send, also one that failed
    // while the channel stayed open (a send time-out): the sender's proxy
    // gets the channel that the server still serves back, so the next send
    // goes out. Nothing once the channel closed or the server ended.
    void reattachSender() {
        tranzo::Stub* stub = nullptr;
        {
            std::lock_guard<std::mutex> guard(stubLock_);
            stub = stub_.load();
            if (stub) stub->reference();
        }
        if (!stub) return;
        tranzo::Channel* channel = stub->referenceChannel();
        stub->release();
        S* sender = sender_.load();
        tranzo::Proxy* proxy = sender ? sender->getProxy() : nullptr;
        if (channel && proxy) proxy->connect_CB(0, nullptr, channel);
        if (channel) channel->release();
    }

    int destroy() override {
        if (destroyed_.exchange(true)) return 0;
        LOG4CXX_DEBUG(skeletonLogger_, name_ << "::destroy(): " << "Cleanup stub");
        tranzo::Stub* stub = nullptr;
        {
            std::lock_guard<std::mutex> guard(stubLock_);
            stub = stub_.exchange(nullptr);
        }
        if (stub) stub->destroy();
        return this->release();
    }

protected:
    ~ServerSkeleton() override {
        dropSender(sender_.exchange(nullptr));
        tranzo::Stub* stub = stub_.exchange(nullptr);
        if (stub) stub->destroy();
    }

private:
    static void dropSender(S* sender) {
        if (sender == nullptr) return;
        tranzo::Proxy* proxy = sender->getProxy();
        sender->release();
        if (proxy) proxy->release();
    }

    std::atomic<tranzo::Stub*> stub_;
    // Keeps the stub alive between reattachSender's load and its reference.
    std::mutex stubLock_;
    std::atomic<S*> sender_;
    std::atomic<bool> destroyed_;
    const char* const name_;
    const log4cxx::LoggerPtr skeletonLogger_;
};

}  // namespace corvCDRMarshal

#endif
