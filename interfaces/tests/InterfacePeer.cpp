// The serving process of the remote-call tests.
//   interfaces_peer serve <port>   accepts on 127.0.0.1:<port> as "echo-peer"; prints "ready"; on every
//                                  accepted channel binds a stub "ITestEcho" and a stub "ITestCounter",
//                                  prints "accepted <peer> <echo bind> <counter bind>", then one line per
//                                  typed method run and per end of reception (TestServers.h); ends when
//                                  its standard input closes.

#include "ChannelAcceptor.h"
#include "IODriver.h"
#include "KeloI18n.h"
#include "Stub.h"
#include "TestServers.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

template <class Interface>
int bindServer(tranzo::Channel* channel, tranzo::CallCompletion* server, std::vector<tranzo::Stub*>& stubs) {
    tranzo::Stub* stub = new tranzo::Stub(Interface::InterfaceNameTable[0], channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    Interface::registerPrototypes(prototypes);
    stubs.push_back(stub);
    return stub->bind(prototypes, server);
}

class Server : public tranzo::CompletionHandler {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code != 0) return;
        std::lock_guard<std::mutex> guard(lock);
        interfacetest::EchoServer* echo = new interfacetest::EchoServer(true);
        interfacetest::CounterServer* counter = new interfacetest::CounterServer(true);
        echoes.push_back(echo);
        counters.push_back(counter);
        const int echoBound = bindServer<ITestEcho>(channel, echo, stubs);
        const int counterBound = bindServer<ITestCounter>(channel, counter, stubs);
        std::printf("accepted %s %d %d\n", peerName, echoBound, counterBound);
    }
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }  // lives as long as the process

    void finish() {
        std::lock_guard<std::mutex> guard(lock);
        for (tranzo::Stub* stub : stubs) stub->destroy();
        for (auto* echo : echoes) echo->destroy();
        for (auto* counter : counters) counter->destroy();
    }

    std::mutex lock;
    std::vector<tranzo::Stub*> stubs;
    std::vector<interfacetest::EchoServer*> echoes;
    std::vector<interfacetest::CounterServer*> counters;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "serve") return 64;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    KeloI18n::instance()->init(0, nullptr);
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    const std::string url = std::string("tranzo:TCPIPv4||127.0.0.1:") + argv[2];
    static Server server;
    tranzo::ChannelAcceptor* acceptor =
        new tranzo::ChannelAcceptor(url.c_str(), "echo-peer", create_IO_Driver(0, nullptr, nullptr, nullptr));
    acceptor->addHandler(&server);
    if (acceptor->accept(0) != 0) return 1;
    std::printf("ready\n");
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    acceptor->cancel();
    acceptor->destroy();
    server.finish();
    tranzo::fini();
    return 0;
}
