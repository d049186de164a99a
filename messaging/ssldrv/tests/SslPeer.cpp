// The second process of the SSL messaging tests.
//   ssl_peer <port> <SSL argument>   starts messaging with the SSL driver and
//                                    that argument, accepts on 127.0.0.1:<port>
//                                    as "sslpeer", prints "ready", answers every
//                                    "Echo::ping" call with an "Echo::pong" call
//                                    carrying the same bytes (through a stub and
//                                    a proxy on the accepted channel), and ends
//                                    when its standard input closes.
#include "messaging/tests/CallTestSupport.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/IODriver.h"
#include "messaging/calls/Proxy.h"
#include "messaging/calls/Stub.h"

#include <ace/Unbounded_Set.h>

#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// Answers each ping on the proxy of the ping's channel.
class EchoCompletion : public tranzo::CallCompletion {
public:
    explicit EchoCompletion(tranzo::Proxy* proxy) : proxy_(proxy) {}
    void complete(int32_t error, tranzo::Call* call) override {
        if (call) {
            auto* ping = dynamic_cast<calltest::BytesCall*>(call);
            auto* pong = new calltest::BytesCall("pong", ping ? ping->received : std::string());
            if (proxy_->send(pong, this) != 0) delete pong;
            delete call;
        } else {
            std::printf("closed %d\n", error);
        }
    }
    void notify(tranzo::Call* call, int32_t error) override {
        if (error != 0) std::printf("reply failed %d\n", error);
        delete call;
    }
    tranzo::CallCompletion* reference() override { return this; }
    int release() override { return 1; }  // lives as long as the process

private:
    tranzo::Proxy* proxy_;
};

class PeerHandler : public tranzo::CompletionHandler {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        std::printf("accepted %d %s\n", code, peerName ? peerName : "");
        if (code != 0) return;
        auto* proxy = new tranzo::Proxy("Echo", channel, ACE_Time_Value(30));
        auto* stub = new tranzo::Stub("Echo", channel);
        auto* completion = new EchoCompletion(proxy);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        prototypes.insert(new calltest::BytesCall("ping", ""));
        if (stub->bind(prototypes, completion) != 0) std::printf("bind failed\n");
    }
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (tranzo::init(2, "TCPIPv4SSL", argv[2], nullptr) != 0) {
        std::printf("init failed\n");
        return 3;
    }
    static PeerHandler handler;
    const std::string address = std::string("127.0.0.1:") + argv[1];
    auto* acceptor = new tranzo::ChannelAcceptor(address.c_str(), "sslpeer", create_IO_Driver(0, nullptr, nullptr, nullptr));
    acceptor->addHandler(&handler);
    if (acceptor->accept(0) != 0) return 1;
    std::printf("ready\n");
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    acceptor->cancel();
    acceptor->destroy();
    tranzo::fini();
    return 0;
}
