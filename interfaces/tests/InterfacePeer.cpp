// The serving process of the remote-call tests.
//   interfaces_peer serve <port>   accepts on 127.0.0.1:<port> as "echo-peer"; prints "ready"; on every
//                                  accepted channel binds a stub "ITestEcho" and a stub "ITestCounter",
//                                  prints "accepted <peer> <echo bind> <counter bind>", then one line per
//                                  typed method run and per end of reception (TestServers.h); ends when
//                                  its standard input closes.

#include "interfaces/tests/PeerServe.h"
#include "interfaces/tests/TestServers.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

class Server : public interfacetest::PeerServer {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code != 0) return;
        std::lock_guard<std::mutex> guard(lock);
        interfacetest::EchoServer* echo = new interfacetest::EchoServer(true);
        interfacetest::CounterServer* counter = new interfacetest::CounterServer(true);
        echoes.push_back(echo);
        counters.push_back(counter);
        const int echoBound = interfacetest::bindUnderInterfaceName<ITestEcho>(channel, echo, stubs);
        const int counterBound = interfacetest::bindUnderInterfaceName<ITestCounter>(channel, counter, stubs);
        std::printf("accepted %s %d %d\n", peerName, echoBound, counterBound);
    }
    void finish() override {
        std::vector<tranzo::Stub*> endedStubs;
        std::vector<interfacetest::EchoServer*> endedEchoes;
        std::vector<interfacetest::CounterServer*> endedCounters;
        {
            std::lock_guard<std::mutex> guard(lock);
            endedStubs.swap(stubs);
            endedEchoes.swap(echoes);
            endedCounters.swap(counters);
        }
        // Ended outside the lock: ending a stub waits for a call being
        // handed to it, which may take the lock.
        for (tranzo::Stub* stub : endedStubs) stub->destroy();
        for (auto* echo : endedEchoes) echo->destroy();
        for (auto* counter : endedCounters) counter->destroy();
    }

    std::mutex lock;
    std::vector<tranzo::Stub*> stubs;
    std::vector<interfacetest::EchoServer*> echoes;
    std::vector<interfacetest::CounterServer*> counters;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "serve") return 64;
    static Server server;
    return interfacetest::servePeer(argv[2], "echo-peer", server);
}
