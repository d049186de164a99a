// A small director for the director-link tests.
//   director_link_peer <port>   accepts on 127.0.0.1:<port> as "lum-peer"; prints "ready"; on every
//                               accepted channel binds a stub "IOrkRegister" and prints "accepted <peer>
//                               <bind result>", then one line per call received (DirectorLinkServers.h).
//                               The first registerORKEx on a channel is answered with orkRegistered, a
//                               heartbeat ping and one request of each kind the test follows; ends when
//                               its standard input closes.

#include "interfaces/tests/DirectorLinkServers.h"
#include "interfaces/tests/PeerServe.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

using corvCDRMarshal::Owned;

// A director on one channel: records what the session manager says and,
// after its first registration, asks it something through the reverse
// interface on the same channel.
class PeerDirector : public dirlinktest::TestDirector {
public:
    explicit PeerDirector(tranzo::Channel* channel)
        : TestDirector(true),
          proxy_(new IOrkRegisterRespProxy(IOrkRegisterResp::InterfaceNameTable[0], channel)),
          client_(new IOrkRegisterRespClient(proxy_)) {}

    void registerORKEx(dirlinktest::Text orkId, dirlinktest::Text orkUrl, Owned<VorStringVector> orkAttrs,
                       uint32_t mode) override {
        TestDirector::registerORKEx(orkId, orkUrl, std::move(orkAttrs), mode);
        if (getState() != 0 || registered_) return;
        registered_ = true;
        ask(orkId);
    }

    void finish() {
        client_->destroy();
        proxy_->destroy();
    }

private:
    void ask(const ACE_CString& orkId) {
        const IOrkCallBack handle{7, 8};
        const ACE_CString user("admin"), app("app"), filter("sessionId = \"5\""), comment("why"), query("state = \"run\"");
        TaskIdList ids;
        ids.push_back(1);
        ids.push_back(2);
        VorMessageBlockVector applications;
        applications.push_back(new ACE_Message_Block(7));
        applications.back()->copy("profile", 7);
        applications.push_back(new ACE_Message_Block(size_t(0)));
        const int results[] = {
            client_->orkRegistered(orkId),
            client_->ping(),
            client_->getAppInfo(&handle, "client-1", orkId, &app),
            client_->getSessionInfo(&handle, "client-2", orkId, &query, 10),
            client_->getTaskInfo(&handle, "client-3", orkId, &query, 10),
            client_->terminateTask(&user, &handle, "client-4", orkId, &app, 5, &ids, &filter, &comment),
            client_->cleanupApplications(applications),
        };
        for (int result : results)
            if (result != 0) std::printf("send failed %d\n", result);
    }

    IOrkRegisterRespProxy* proxy_;
    IOrkRegisterRespClient* client_;
    bool registered_ = false;
};

class Server : public interfacetest::PeerServer {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code != 0) return;
        std::lock_guard<std::mutex> guard(lock);
        PeerDirector* director = new PeerDirector(channel);
        directors.push_back(director);
        std::printf("accepted %s %d\n", peerName,
                    interfacetest::bindUnderInterfaceName<IOrkRegister>(channel, director, stubs));
    }

    void finish() override {
        std::vector<tranzo::Stub*> endedStubs;
        std::vector<PeerDirector*> endedDirectors;
        {
            std::lock_guard<std::mutex> guard(lock);
            endedStubs.swap(stubs);
            endedDirectors.swap(directors);
        }
        // Ended outside the lock: ending a stub waits for a call being
        // handed to it, which may take the lock.
        for (tranzo::Stub* stub : endedStubs) stub->destroy();
        for (PeerDirector* director : endedDirectors) {
            director->finish();
            director->destroy();
        }
    }

    std::mutex lock;
    std::vector<tranzo::Stub*> stubs;
    std::vector<PeerDirector*> directors;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    static Server server;
    return interfacetest::servePeer(argv[1], "lum-peer", server);
}
