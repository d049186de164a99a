// A second process for the handshake tests.
//   messaging_peer serve <port> <name>    accepts on 127.0.0.1:<port>; prints "ready", then
//                                         "accepted <code> <peer>" per connection, and answers
//                                         every "Echo::ping" with an "Echo::pong" of the same body;
//                                         ends when its standard input closes.
//   messaging_peer connect <port> <name>  connects; prints "connected <code> <peer>", then, once
//                                         the peer closes the channel, "closed <code>", and ends.

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/IODriver.h"

#include <ace/Message_Block.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class PeerHandler : public tranzo::CompletionHandler {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        std::printf("accepted %d %s\n", code, peerName);
        if (code == 0) {
            std::lock_guard<std::mutex> guard(lock);
            kept.push_back(channel->reference());
            channel->receive("Echo::ping", this, 0);
        }
    }
    void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        std::printf("connected %d %s\n", code, peerName);
        // Bound inside the callback, before the channel reads on: its closing is heard.
        if (code == 0) channel->receive("Echo::pong", this, 0);
        std::lock_guard<std::mutex> guard(lock);
        connected = true;
        closed = code != 0;
        changed.notify_all();
    }
    void receive_CB(int32_t code, const char*, ACE_Message_Block* body, tranzo::Channel* channel) override {
        if (code != 0) {
            std::printf("closed %d\n", code);
            std::lock_guard<std::mutex> guard(lock);
            closed = true;
            changed.notify_all();
            return;
        }
        if (body == nullptr) return;
        channel->send("Echo::pong", body, this, nullptr, 0);
        body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }  // lives as long as the process

    std::mutex lock;
    std::condition_variable changed;
    bool connected = false;
    bool closed = false;
    std::vector<tranzo::Channel*> kept;  // accepted channels, until the server ends
};

int serve(const std::string& url, const char* name) {
    static PeerHandler handler;
    tranzo::ChannelAcceptor* acceptor =
        new tranzo::ChannelAcceptor(url.c_str(), name, create_IO_Driver(0, nullptr, nullptr, nullptr));
    acceptor->addHandler(&handler);
    if (acceptor->accept(0) != 0) return 1;
    std::printf("ready\n");
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    acceptor->cancel();
    acceptor->destroy();
    std::vector<tranzo::Channel*> kept;
    {
        std::lock_guard<std::mutex> guard(handler.lock);
        kept.swap(handler.kept);
    }
    for (tranzo::Channel* channel : kept) channel->destroy();
    return 0;
}

int connect(const std::string& url, const char* name) {
    static PeerHandler handler;
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    tranzo::Channel* channel = new tranzo::Channel(name, io);
    tranzo::ChannelConnector* connector = new tranzo::ChannelConnector(io);
    if (connector->connect(url.c_str(), channel, &handler, 5000) != 0) return 1;
    std::unique_lock<std::mutex> guard(handler.lock);
    const bool done = handler.changed.wait_for(guard, std::chrono::seconds(10), [] { return handler.closed; });
    guard.unlock();
    channel->destroy();
    connector->destroy();
    return done ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 64;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    const std::string url = std::string("tranzo:TCPIPv4||127.0.0.1:") + argv[2];
    const std::string mode = argv[1];
    const int status = mode == "serve" ? serve(url, argv[3]) : mode == "connect" ? connect(url, argv[3]) : 64;
    tranzo::fini();
    return status;
}
