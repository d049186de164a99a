// The serving process of the two-process tests of the client and
// instance-manager interfaces.
//   clientif_peer ork <port>   accepts on 127.0.0.1:<port> as "clientif-peer" and plays the session
//                              manager's client front end (FrontEndTestServers.h): on every accepted
//                              channel a connection-manager receiver under "IVorAPI2ORKConnectionManager"
//                              and its answering proxy "IVorORK2APIConnectionManager"; prints
//                              "accepted <peer> <bind>", then one line per request and answer.
//   clientif_peer tep <port>   accepts the same way and serves "ITepSession" and "ITepSessionResp" with
//                              receivers that print one line per typed method run (Recorders.h); prints
//                              "accepted <peer> <bind> <bind>".
// Prints "ready" once it accepts; ends when its standard input closes.

#include "interfaces/tests/FrontEndTestServers.h"
#include "interfaces/tests/PeerServe.h"
#include "interfaces/tests/Recorders.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace clientiftest;

using interfacetest::bindUnderInterfaceName;

class Acceptor : public interfacetest::PeerServer {
public:
    explicit Acceptor(bool frontEnd) : frontEnd_(frontEnd) {}

    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code != 0) return;
        std::lock_guard<std::mutex> guard(lock_);
        channels_.push_back(channel->reference());
        if (frontEnd_) {
            ConnectionManagerServer* manager = new ConnectionManagerServer(front_, channel);
            managers_.push_back(manager);
            installProxy(*manager, IVorORK2APIConnectionManager::InterfaceNameTable[0], channel);
            const int32_t bound = bindUnderInterfaceName<IVorAPI2ORKConnectionManager>(channel, manager, stubs_);
            say(std::string("accepted ") + peerName + " " + std::to_string(bound));
            return;
        }
        TepSessionRecorder* requests = new TepSessionRecorder(true);
        TepAnswerRecorder* answers = new TepAnswerRecorder(true);
        recorders_.push_back(requests);
        recorders_.push_back(answers);
        const int32_t requestsBound = bindUnderInterfaceName<ITepSession>(channel, requests, stubs_);
        const int32_t answersBound = bindUnderInterfaceName<ITepSessionResp>(channel, answers, stubs_);
        say(std::string("accepted ") + peerName + " " + std::to_string(requestsBound) + " " +
            std::to_string(answersBound));
    }
    void finish() override {
        std::vector<tranzo::Channel*> channels;
        std::vector<tranzo::Stub*> stubs;
        std::vector<ConnectionManagerServer*> managers;
        std::vector<corvCDRMarshal::Receiver*> recorders;
        {
            std::lock_guard<std::mutex> guard(lock_);
            channels.swap(channels_);
            stubs.swap(stubs_);
            managers.swap(managers_);
            recorders.swap(recorders_);
        }
        // Ended outside the lock: ending a stub waits for a call being
        // handed to it, which may take the lock.
        for (tranzo::Stub* stub : stubs) stub->destroy();
        for (ConnectionManagerServer* manager : managers) manager->destroy();
        for (corvCDRMarshal::Receiver* recorder : recorders) recorder->destroy();
        front_.finish();
        for (tranzo::Channel* channel : channels) channel->destroy();
    }

private:
    const bool frontEnd_;
    std::mutex lock_;
    FrontEnd front_;
    std::vector<tranzo::Channel*> channels_;
    std::vector<tranzo::Stub*> stubs_;
    std::vector<ConnectionManagerServer*> managers_;
    std::vector<corvCDRMarshal::Receiver*> recorders_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "ork" && std::string(argv[1]) != "tep")) return 64;
    static Acceptor acceptor(std::string(argv[1]) == "ork");
    return interfacetest::servePeer(argv[2], "clientif-peer", acceptor);
}
