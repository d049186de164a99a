// A stand-in instance manager for the session manager's connection tests.
//
//   ork_tep_link_peer <host:port> <handshake name> [--uid <uid>]
//
// Connects to the session manager's instance-manager listener under the
// handshake name (after dropping to the uid, when given) and prints one line
// per event on standard output:
//   "connected <code>"              the connect ended
//   "raw <type> <hex body>"         an ITepSession call arrived, as bytes
//   "<method> state=... <args>"     the same call as its typed method got it
//   "closed <code>"                 the channel ended
//   "sent <command> <result>"       a command of standard input was sent
// Commands, one per line on standard input:
//   register <id or -> <info> <major> <minor> <patch>   ITepSessionResp::Register ("-": empty id)
//   close                                                 ends the channel
// Ends when standard input closes.

#include "testing/ByteText.h"
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "interfaces/tests/Recorders.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

std::mutex outputLock;

void say(const std::string& line) {
    std::lock_guard<std::mutex> guard(outputLock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Receives every ITepSession call as bytes, prints them and hands a copy to
// a recorder that prints what its typed method got.
class SessionReceiver : public tranzo::CompletionHandler {
public:
    SessionReceiver() : recorder_(new clientiftest::TepSessionRecorder(true)) {
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        ITepSession::registerPrototypes(prototypes);
        tranzo::Call** call = nullptr;
        for (ACE_Unbounded_Set_Iterator<tranzo::Call*> it(prototypes); it.next(call); it.advance())
            prototypes_[(*call)->getName().c_str()] = *call;
    }

    void bind(tranzo::Channel* channel) {
        for (const auto& entry : prototypes_)
            channel->receive((std::string("ITepSession::") + entry.first).c_str(), this, 0);
    }

    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, tranzo::Channel*) override {
        if (code != 0 || body == nullptr) {
            if (body) body->release();
            if (!closed_.exchange(true)) say("closed " + std::to_string(code));
            return;
        }
        const std::string type(typeName ? typeName : "");
        say("raw " + type + " " + testing_util::hexOf(testing_util::bytesOf(body)));
        const auto found = prototypes_.find(type.substr(type.find("::") + 2));
        if (found != prototypes_.end()) {
            tranzo::Call* call = found->second->clone();
            if (call->unmarshal(body) == 0)
                recorder_->complete(0, call);
            else
                delete call;
        }
        body->release();
    }
    void accept_CB(int32_t, const char*, tranzo::Channel*) override {}
    void connect_CB(int32_t code, const char*, tranzo::Channel*) override {
        say("connected " + std::to_string(code));
        connected_ = code == 0;
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

    bool connected() const { return connected_; }

private:
    std::map<std::string, tranzo::Call*> prototypes_;
    clientiftest::TepSessionRecorder* recorder_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> connected_{false};
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return 64;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5) {
        if (std::strcmp(argv[3], "--uid") != 0) return 64;
        const uid_t uid = static_cast<uid_t>(std::stoul(argv[4]));
        if (setgid(uid) != 0 || setuid(uid) != 0) return 65;
    }
    KeloI18n::instance()->init(0, nullptr);
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);

    static SessionReceiver receiver;
    tranzo::Channel* channel = new tranzo::Channel(argv[2], io);
    receiver.bind(channel);
    tranzo::ChannelConnector* connector = new tranzo::ChannelConnector(io);
    const std::string url = std::string("tranzo:TCPIPv4||") + argv[1];
    const int started = connector->connect(url.c_str(), channel, &receiver, 10000);
    if (started != 0) say("connected " + std::to_string(started));
    ITepSessionRespProxy* proxy = new ITepSessionRespProxy(ITepSessionResp::InterfaceNameTable[0], channel);
    ITepSessionRespClient* answers = new ITepSessionRespClient(proxy);

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "register") {
            std::string id, info;
            int32_t major = 0, minor = 0, patch = 0;
            words >> id >> info >> major >> minor >> patch;
            const ACE_CString tepId(id == "-" ? "" : id.c_str()), tepInfo(info.c_str());
            const VorVersion version(major, minor, patch, "peer");
            say("sent register " + std::to_string(answers->Register(&tepId, &tepInfo, &version)));
        } else if (command == "close") {
            say("sent close " + std::to_string(channel->close(-1)));
        }
    }
    answers->destroy();
    proxy->destroy();
    connector->destroy();
    channel->destroy();
    tranzo::fini();
    return 0;
}
