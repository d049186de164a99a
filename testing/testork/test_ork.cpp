// The test session manager: stands in for the session manager where a
// director is tested with real processes.
//
//   test_ork -i <ork id> -u <director URL> -a <application>
//
// It listens on a port of its own (its URL, "host:port"), connects to the
// director and registers with registerORKEx(ork id, its URL, [pid, host
// name, start time], 3). Every call of the director is written to standard
// output as one line (OrkLink.h); prestartApplication, restartApplication
// and ping are answered as the session manager answers them. A connection
// to its listener whose handshake name starts with "LUM>" (the director
// reconnecting after a restart) is served the same way and registered on
// at once. Other connections are closed.
//
// Commands on standard input, one a line; each ends with "done <command>
// <result>" (the send's result where there is one):
//   drop                             close the latest director channel
//   register <ork id> [old] [noattrs] [here]
//                                    register on a new channel (here: on the
//                                    latest), with registerORK (old) or
//                                    without attributes (noattrs)
//   unregister <ork id>              unregisterORK on the latest channel
//   answer <method> <client id|-> <ork id>
//                                    one of the 22 administration answers
//   script <request method> [script] answer that request at once from now
//                                    on (OrkLink.h); no script: stop
//   prestartresp <ork id>            prestartApplicationResp without error
//   restartresp <ork id>             restartApplicationResp without error
//   cleanupresp                      cleanupApplicationsResp of one profile
//   status <ork id>                  orkStatus
//   quit                             ends the program
// The end of standard input changes nothing: the program runs until it is
// told to quit or is stopped by a signal.

#include "testing/testork/OrkLink.h"

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/IODriver.h"
#include "base/VorUtil.h"

#include <ace/Auto_Event.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testork::OrkLink;
using testork::say;

const int32_t CONNECT_TIMEOUT_MS = 180 * 1000;
const char* const DIRECTOR_PREFIX = "LUM>";

struct Settings {
    ACE_CString orkId;
    ACE_CString directorUrl;
    ACE_CString application;
};

class SessionManager;

// Hears of every connection to the listener; lives as long as the process.
class Listener : public tranzo::CompletionHandler {
public:
    explicit Listener(SessionManager& owner) : owner_(owner) {}
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

private:
    SessionManager& owner_;
};

class SessionManager {
public:
    SessionManager(const Settings& settings, tranzo::IODriver* io)
        : settings_(settings), io_(io), host_(vor::getHostName()), listener_(*this) {
        attributes_.push_back(ACE_CString(std::to_string(getpid()).c_str()));
        attributes_.push_back(host_);
        attributes_.push_back(ACE_CString(std::to_string(std::time(nullptr)).c_str()));
    }

    bool listen() {
        acceptor_ = new tranzo::ChannelAcceptor("0", host_.c_str(), io_);
        acceptor_->addHandler(&listener_);
        if (acceptor_->accept(0) != 0 || acceptor_->getConnectAddr(url_) != 0) return false;
        say(std::string("listening ") + url_.c_str());
        return true;
    }

    // A new channel to the director, registered under the ork id; the result
    // of the registration's send, or the failure of the connect.
    int connectAndRegister(const ACE_CString& orkId, bool old, bool withAttributes) {
        ACE_Auto_Event connected;
        tranzo::ChannelConnector* connector = new tranzo::ChannelConnector(io_);
        tranzo::Channel* channel = new tranzo::Channel(host_.c_str(), io_);
        IOrkRegisterProxy* proxy = new IOrkRegisterProxy(IOrkRegister::InterfaceNameTable[0], &connected);
        int result = connector->connect(settings_.directorUrl.c_str(), channel, proxy, CONNECT_TIMEOUT_MS);
        if (result == 0) {
            connected.wait();
            result = proxy->getConnectResult();
        }
        connector->destroy();
        if (result != 0) {
            say("connect failed " + std::to_string(result));
            proxy->release();
            channel->release();
            return result;
        }
        say("connected");
        OrkLink* link = keep(new OrkLink(channel, proxy, url_, attributes_));
        proxy->release();
        channel->release();
        return link->registerAs(orkId, old, withAttributes);
    }

    // The director connected to the listener: served like its own channel
    // and registered on at once.
    void directorConnected(const char* peerName, tranzo::Channel* channel) {
        IOrkRegisterProxy* proxy = new IOrkRegisterProxy(IOrkRegister::InterfaceNameTable[0], channel);
        OrkLink* link = keep(new OrkLink(channel, proxy, url_, attributes_));
        proxy->release();
        say(std::string("accepted ") + peerName);
        const int sent = link->registerAs(settings_.orkId, false, true);
        say("registered again " + std::to_string(sent));
    }

    OrkLink* latest() {
        std::lock_guard<std::mutex> guard(lock_);
        return links_.empty() ? nullptr : links_.back();
    }

    const Settings& settings() const { return settings_; }

private:
    OrkLink* keep(OrkLink* link) {
        std::lock_guard<std::mutex> guard(lock_);
        links_.push_back(link);
        return link;
    }

    const Settings settings_;
    tranzo::IODriver* io_;
    const ACE_CString host_;
    VorStringVector attributes_;
    ACE_CString url_;
    Listener listener_;
    tranzo::ChannelAcceptor* acceptor_ = nullptr;
    std::mutex lock_;
    std::vector<OrkLink*> links_;
};

void Listener::accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) {
    if (code != 0 || channel == nullptr) return;
    const std::string peer = peerName ? peerName : "";
    if (peer.compare(0, 4, DIRECTOR_PREFIX) != 0) {
        say("refused " + peer);
        return;
    }
    owner_.directorConnected(peer.c_str(), channel);
}

// Runs one command line; its result.
int run(SessionManager& manager, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    auto argument = [&](size_t i) { return ACE_CString(i < arguments.size() ? arguments[i].c_str() : ""); };
    auto has = [&](const char* flag) {
        for (const std::string& a : arguments)
            if (a == flag) return true;
        return false;
    };
    if (command == "quit") _exit(0);
    if (command == "script") {
        const std::string rest = line.substr(std::min(line.size(), line.find(command) + command.size() + 1));
        const size_t blank = rest.find(' ');
        const std::string method = rest.substr(0, blank);
        return testork::setScript(method, blank == std::string::npos ? "" : rest.substr(blank + 1)) ? 0 : -2;
    }
    if (command == "register" && !has("here"))
        return manager.connectAndRegister(argument(0), has("old"), !has("noattrs"));
    OrkLink* link = manager.latest();
    if (link == nullptr) return -9;
    if (command == "register") return link->registerAs(argument(0), has("old"), !has("noattrs"));
    if (command == "drop") {
        link->close();
        return 0;
    }
    if (command == "unregister") return link->unregisterORK(argument(0));
    if (command == "answer") {
        const ACE_CString clientId = argument(1) == "-" ? ACE_CString() : argument(1);
        return testork::sendAnswer(*link, arguments.empty() ? "" : arguments[0], clientId, argument(2));
    }
    const VorErrorInfo accepted(0, "", "", "", {});
    if (command == "prestartresp") return link->prestartApplicationResp(argument(0), &accepted);
    if (command == "restartresp") return link->restartApplicationResp(argument(0), &accepted);
    if (command == "status") return link->orkStatus(argument(0), 1);
    if (command == "cleanupresp") {
        VorMessageBlockVector profiles;
        profiles.push_back(new ACE_Message_Block(8));
        profiles.back()->copy("profile", 8);
        return link->cleanupApplicationsResp(profiles);
    }
    return -2;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // The messaging layer's own log lines are not this program's output.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    Settings settings;
    opterr = 0;
    for (int option; (option = getopt(argc, argv, "i:u:a:")) != -1;) {
        if (option == 'i') settings.orkId = optarg;
        if (option == 'u') settings.directorUrl = optarg;
        if (option == 'a') settings.application = optarg;
    }
    if (settings.orkId.length() == 0 || settings.directorUrl.length() == 0) {
        std::fprintf(stderr, "usage: test_ork -i <ork id> -u <director URL> -a <application>\n");
        return 64;
    }
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    static SessionManager manager(settings, create_IO_Driver(0, nullptr, nullptr, nullptr));
    if (!manager.listen()) {
        say("listen failed");
        return 1;
    }
    say("registering " + std::string(settings.orkId.c_str()) + " " + std::to_string(manager.connectAndRegister(
                                                                          settings.orkId, false, true)));
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        const int result = run(manager, line);
        say("done " + line + " " + std::to_string(result));
    }
    for (;;) pause();
}
