// The fake repository service: answers IRepository requests as a test
// scripts them, in place of the repository service.
//
//   fake_repository
//
// It listens on a free loopback port and writes "listening <host:port>".
// Every request is written as one line "request <method> <field>..."
// (fields separated by blanks, in the request's order) before it is
// answered. Commands on standard input, one a line, each followed by
// "done <command>":
//   list [<package>:<version>:<removed 0|1>[:<app>,<app>...]]...
//                          the package list getModuleList answers (none
//                          given: an empty list)
//   list absent            getModuleList answers with no list at all
//   next <method> ok|fail <code>|delay <ms>|silent|close
//                          how the next request of that method is answered:
//                          a failure with that code (and the argument
//                          "fake"), after a delay, not at all, or by
//                          closing the channel; once each, in order
//   quit                   ends the program
// Links follow linkModuleApplication: a link adds the application to every
// entry of the package, an unlink takes it from all of them. logon answers
// the token it got and the user "fakeuser".

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelAcceptor.h"
#include "messaging/core/IODriver.h"
#include "interfaces/repository/IRepository.h"
#include "interfaces/repository/IRepositoryResp.h"
#include "interfaces/marshal/MarshalCall.h"
#include "messaging/calls/Stub.h"

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using corvCDRMarshal::Owned;

std::mutex outputLock;

void say(const std::string& line) {
    std::lock_guard<std::mutex> guard(outputLock);
    std::cout << line << std::endl;
}

std::string text(const Owned<ACE_CString>& value) { return value ? value->c_str() : "(null)"; }

struct Entry {
    std::string package;
    std::string version;
    bool removed = false;
    std::vector<std::string> applications;
};

struct Action {
    std::string kind = "ok";
    long value = 0;
};

// What the test scripted; shared by every connection.
struct Script {
    std::mutex lock;
    std::vector<Entry> entries;
    bool listAbsent = false;
    std::map<std::string, std::deque<Action>> next;

    Action take(const std::string& method) {
        std::lock_guard<std::mutex> guard(lock);
        std::deque<Action>& queue = next[method];
        if (queue.empty()) return Action();
        Action action = queue.front();
        queue.pop_front();
        return action;
    }
};

Script script;

// An answer body written by hand: a getModuleList answer whose list is
// missing, which the typed sender would refuse to send.
class RawCall : public corvCDRMarshal::MarshalCall {
public:
    RawCall(const char* name, ACE_Message_Block* body) : MarshalCall(name), body_(body) {}
    ~RawCall() override { body_->release(); }
    tranzo::Call* clone() const override { return nullptr; }
    const ACE_Message_Block* getMessageBlock() const override { return body_; }
    int unmarshal(const ACE_Message_Block*) override { return -1; }

private:
    ACE_Message_Block* body_;
};

// One connection of a repository client.
class Servant : public IRepository::CallCompletionImp {
public:
    explicit Servant(tranzo::Channel* channel) : channel_(channel->reference()) {
        proxy_ = new IRepositoryRespProxy(IRepositoryResp::InterfaceNameTable[0], channel);
        client_ = new IRepositoryRespClient(proxy_);
    }

    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0 || call == nullptr) {
            delete call;
            say("closed");
            return;
        }
        IRepository::CallCompletionImp::complete(error, call);
    }

    void addModule(Owned<ACE_CString> packageName, Owned<ACE_CString> moduleFileName,
                   Owned<ACE_Message_Block> moduleData, ACE_CDR::Long partFlag) override {
        say("request addModule " + text(packageName) + " " + text(moduleFileName) + " " +
            std::to_string(moduleData ? moduleData->length() : 0) + " " + std::to_string(partFlag));
        const ACE_CString version("1");
        answer("addModule", [=](const IVorErrorInfo* e) { return client_->addModuleResp(e, &version); });
    }
    void removeModule(Owned<ACE_CString> packageName) override {
        say("request removeModule " + text(packageName));
        answer("removeModule", [=](const IVorErrorInfo* e) { return client_->removeModuleResp(e); });
    }
    void getModuleList() override {
        say("request getModuleList");
        RepositoryAppList list;
        bool absent = false;
        {
            std::lock_guard<std::mutex> guard(script.lock);
            absent = script.listAbsent;
            for (const Entry& e : script.entries) {
                RepositoryAppList::Names apps;
                for (const std::string& a : e.applications) apps.push_back(a.c_str());
                list.addEntry(e.version.c_str(), e.package.c_str(), apps, "/fake", (e.package + ".zip").c_str(), 1,
                              0, "fakeuser", e.removed);
            }
        }
        answer("getModuleList", [=](const IVorErrorInfo* e) {
            if (!absent || (e && e->getCode() < 0)) return client_->getModuleListResp(e, &list);
            return sendWithoutList();
        });
    }
    void getModule(Owned<ACE_CString> packageName, Owned<ACE_CString> version, Owned<ACE_CString> consumerId) override {
        say("request getModule " + text(packageName) + " " + text(version) + " " + text(consumerId));
        const ACE_CString name = packageName ? *packageName : ACE_CString();
        answer("getModule", [=](const IVorErrorInfo* e) {
            ACE_Message_Block data(4);
            data.copy("data", 4);
            const ACE_CString file = name + ".zip";
            RepositoryAppList list;
            return client_->getModuleResp(e, &name, &file, &data, &list);
        });
    }
    void linkModuleApplication(Owned<ACE_CString> applicationName, Owned<ACE_CString> packageName,
                               ACE_CDR::Long linkFlag) override {
        say("request linkModuleApplication " + text(applicationName) + " " + text(packageName) + " " +
            std::to_string(linkFlag));
        const Action action = script.take("linkModuleApplication");
        if (action.kind == "ok" && applicationName && packageName) follow(*applicationName, *packageName, linkFlag);
        answer(action, [=](const IVorErrorInfo* e) { return client_->linkModuleApplicationResp(e); });
    }
    void logon(Owned<ACE_CString> token, Owned<ACE_CString> consumerId) override {
        say("request logon " + text(token) + " " + text(consumerId));
        const ACE_CString accepted = token ? *token : ACE_CString();
        const ACE_CString user("fakeuser");
        answer("logon", [=](const IVorErrorInfo* e) { return client_->logonResp(e, &accepted, &user); });
    }
    void shutdownBAX(Owned<ACE_CString> anyToken) override { say("request shutdownBAX " + text(anyToken)); }
    void getBAXVersion(Owned<VorVersion> keloVersion, Owned<VorVersion> ankVersion, ACE_CDR::Long versionFlag) override {
        say("request getBAXVersion " + std::to_string(keloVersion ? keloVersion->getMajor() : -1) + " " +
            std::to_string(ankVersion ? ankVersion->getMajor() : -1) + " " + std::to_string(versionFlag));
        answer("getBAXVersion", [=](const IVorErrorInfo* e) {
            const VorVersion kelo(4, 0, 0, "fake");
            const VorVersion ank(1, 0, 0, "fake");
            return client_->getBAXVersionResp(e, &kelo, &ank, 1);
        });
    }

private:
    ~Servant() override = default;

    static void follow(const ACE_CString& application, const ACE_CString& package, int32_t linkFlag) {
        std::lock_guard<std::mutex> guard(script.lock);
        for (Entry& e : script.entries) {
            if (e.package != package.c_str()) continue;
            std::vector<std::string>& apps = e.applications;
            std::vector<std::string> kept;
            for (const std::string& a : apps)
                if (a != application.c_str()) kept.push_back(a);
            if (linkFlag == 1) kept.push_back(application.c_str());
            apps = kept;
        }
    }

    int sendWithoutList() {
        // The flag, three alignment bytes and the error code 0: the list is missing.
        ACE_Message_Block* body = new ACE_Message_Block(8);
        const char bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        body->copy(bytes, 8);
        RawCall* call = new RawCall("getModuleListResp", body);
        const int sent = proxy_->send(call, client_);
        if (sent != 0) delete call;
        return sent;
    }

    template <class Send>
    void answer(const std::string& method, Send send) {
        answer(script.take(method), send);
    }

    template <class Send>
    void answer(const Action& action, Send send) {
        if (action.kind == "silent") return;
        if (action.kind == "close") {
            channel_->close(-1);
            return;
        }
        if (action.kind == "delay") {
            reference();
            std::thread([this, action, send] {
                std::this_thread::sleep_for(std::chrono::milliseconds(action.value));
                const VorErrorInfo success(0, "", "", "", {});
                send(&success);
                release();
            }).detach();
            return;
        }
        if (action.kind == "fail") {
            const VorErrorInfo failure(static_cast<int32_t>(action.value), "fake.cpp:1", "", "", {"fake"});
            send(&failure);
            return;
        }
        const VorErrorInfo success(0, "", "", "", {});
        send(&success);
    }

    tranzo::Channel* channel_;
    IRepositoryRespProxy* proxy_;
    IRepositoryRespClient* client_;
};

class Listener : public tranzo::CompletionHandler {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code != 0 || channel == nullptr) return;
        say(std::string("accepted ") + (peerName ? peerName : ""));
        Servant* servant = new Servant(channel);
        tranzo::Stub* stub = new tranzo::Stub(IRepository::InterfaceNameTable[0], channel);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        IRepository::registerPrototypes(prototypes);
        if (stub->bind(prototypes, servant) != 0) say("bind failed");
        // The stub and the servant live as long as the program.
    }
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }
};

void setList(std::istringstream& words) {
    std::vector<Entry> entries;
    bool absent = false;
    for (std::string word; words >> word;) {
        if (word == "absent") {
            absent = true;
            continue;
        }
        std::vector<std::string> parts;
        std::istringstream fields(word);
        for (std::string part; std::getline(fields, part, ':');) parts.push_back(part);
        if (parts.size() < 3) continue;
        Entry entry;
        entry.package = parts[0];
        entry.version = parts[1];
        entry.removed = parts[2] != "0";
        if (parts.size() > 3) {
            std::istringstream apps(parts[3]);
            for (std::string app; std::getline(apps, app, ',');) entry.applications.push_back(app);
        }
        entries.push_back(entry);
    }
    std::lock_guard<std::mutex> guard(script.lock);
    script.entries = entries;
    script.listAbsent = absent;
}

void scriptNext(std::istringstream& words) {
    std::string method, kind;
    long value = 0;
    words >> method >> kind >> value;
    Action action;
    action.kind = kind;
    action.value = value;
    std::lock_guard<std::mutex> guard(script.lock);
    script.next[method].push_back(action);
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (tranzo::init(2, nullptr, nullptr, nullptr) != 0) return 3;
    tranzo::IODriver* io = create_IO_Driver(0, nullptr, nullptr, nullptr);
    static Listener listener;
    tranzo::ChannelAcceptor* acceptor = new tranzo::ChannelAcceptor("127.0.0.1:0", "BAX", io);
    acceptor->addHandler(&listener);
    ACE_CString url;
    if (acceptor->accept(0) != 0 || acceptor->getConnectAddr(url) != 0) {
        say("listen failed");
        return 1;
    }
    say(std::string("listening ") + url.c_str());
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "quit") _exit(0);
        if (command == "list") setList(words);
        if (command == "next") scriptNext(words);
        say("done " + line);
    }
    for (;;) pause();
}
