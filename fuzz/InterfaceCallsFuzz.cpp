// The body of every method of the client, director-connect, director-link
// and instance-manager interfaces, delivered to the interface's stub as a
// channel delivers a received call. The methods come from each interface's
// own prototype table, so a method added to an interface is fuzzed too: the
// first byte picks the method, the rest is its body.
#include "messaging/core/Channel.h"
#include "interfaces/tests/DirectorLinkServers.h"
#include "fuzz/FuzzSupport.h"
#include "interfaces/tests/Recorders.h"
#include "messaging/calls/Stub.h"

#include <ace/Message_Block.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace clientiftest;

struct Method {
    tranzo::Stub* stub;
    std::string type;  // "<receiver>::<method>"
};

class Receivers {
public:
    Receivers() {
        add<IVorAPIConnect>("connect", new DirectorConnectRecorder());
        add<IVorAPIConnectResp>("connect-answer", new DirectorAnswerRecorder());
        add<IVorAPI2ORKConnectionManager>("connection-manager", new ConnectionManagerRecorder());
        add<IVorORK2APIConnectionManager>("connection-manager-answer", new ConnectionManagerAnswerRecorder());
        add<IVorAPI2ORKConnection>("connection", new ConnectionRecorder());
        add<IVorORK2APIConnection>("connection-answer", new ConnectionAnswerRecorder());
        add<IVorAPI2ORKSession>("session", new SessionRecorder());
        add<IVorORK2APISession>("session-answer", new SessionAnswerRecorder());
        add<ITepSession>("tep-session", new TepSessionRecorder());
        add<ITepSessionResp>("tep-session-answer", new TepAnswerRecorder());
        add<IOrkRegister>("director-link", new dirlinktest::TestDirector());
        // Its answers go nowhere: it has no proxy.
        add<IOrkRegisterResp>("director-link-answer",
                              new dirlinktest::TestSessionManager(nullptr, "ork", "url", VorStringVector()));
    }
    ~Receivers() {
        for (tranzo::Stub* stub : stubs_) stub->destroy();
        for (const std::function<void()>& destroy : receivers_) destroy();
        channel_->destroy();
    }
    Receivers(const Receivers&) = delete;
    Receivers& operator=(const Receivers&) = delete;

    void deliver(const uint8_t* data, size_t size) {
        if (size == 0 || methods_.empty()) return;
        const Method& method = methods_[data[0] % methods_.size()];
        ACE_Message_Block* body = new ACE_Message_Block(size - 1 ? size - 1 : 1);
        if (size > 1) body->copy(reinterpret_cast<const char*>(data + 1), size - 1);
        method.stub->receive_CB(0, method.type.c_str(), body, channel_);
    }

private:
    template <class X, class Recorder>
    void add(const std::string& name, Recorder* recorder) {
        tranzo::Stub* stub = new tranzo::Stub(name.c_str(), channel_);
        stubs_.push_back(stub);
        receivers_.push_back([recorder] { recorder->destroy(); });
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        X::registerPrototypes(prototypes);
        std::vector<std::string> names;
        for (auto it = prototypes.begin(); it != prototypes.end(); ++it) names.push_back((*it)->getName().c_str());
        if (stub->bind(prototypes, static_cast<typename X::CallCompletionImp*>(recorder)) != 0) return;
        for (const std::string& method : names) methods_.push_back({stub, name + "::" + method});
    }

    tranzo::Channel* channel_ = new tranzo::Channel("fuzz", nullptr);
    std::vector<tranzo::Stub*> stubs_;
    std::vector<std::function<void()>> receivers_;
    std::vector<Method> methods_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // New receivers for each input: what the recorders noted goes with them.
    Receivers receivers;
    receivers.deliver(data, size);
    return 0;
}
