#ifndef SERVERS_ORK_FRONTEND_TESTS_CLIENTSIDE_H
#define SERVERS_ORK_FRONTEND_TESTS_CLIENTSIDE_H

// The client's side of the session manager's client listener, for the front
// end's tests in one process and the session manager's tests against a real
// process: a channel to the listener under a name of the test's choice, a
// receiver that keeps every connectionEstablished and connectionFailed, and
// the sender of connect and reconnect.

#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "interfaces/client/IVorAPI2ORKConnectionManager.h"
#include "interfaces/client/IVorORK2APIConnectionManager.h"
#include "messaging/calls/Stub.h"
#include "testing/TempDir.h"
#include "common/wire/VorVersion.h"

#include <ace/Manual_Event.h>
#include <ace/Message_Block.h>
#include <ace/OS_NS_sys_time.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orktest {

const int ANSWER_WAIT_MS = 10000;

// One answer of the connection manager.
struct Answer {
    std::string method;  // "connectionEstablished", "connectionFailed", or "none" when nothing came
    std::string conID;
    std::string guid;
    int32_t code = 0;
    std::vector<std::string> arguments;
};

inline Answer noAnswer() {
    Answer answer;
    answer.method = "none";
    return answer;
}

class AnswerRecorder : public IVorORK2APIConnectionManager::CallCompletionImp {
public:
    void connectionEstablished(corvCDRMarshal::Owned<ACE_CString> conID, const ACE_CString& name) override {
        Answer answer;
        answer.method = "connectionEstablished";
        answer.conID = conID ? conID->c_str() : "";
        answer.guid = name.c_str();
        add(answer);
    }
    void connectionFailed(corvCDRMarshal::Owned<ACE_CString> conID,
                          corvCDRMarshal::Owned<IVorErrorInfo> error) override {
        Answer answer;
        answer.method = "connectionFailed";
        answer.conID = conID ? conID->c_str() : "";
        if (error) {
            answer.code = error->getCode();
            for (const ACE_CString& argument : error->getArguments()) answer.arguments.push_back(argument.c_str());
        }
        add(answer);
    }
    void complete(int32_t error, tranzo::Call* call) override {
        if (error != 0) {
            std::lock_guard<std::mutex> guard(lock_);
            closed_ = true;
            changed_.notify_all();
        }
        IVorORK2APIConnectionManager::CallCompletionImp::complete(error, call);
    }

    size_t count() {
        std::lock_guard<std::mutex> guard(lock_);
        return answers_.size();
    }
    // The answer of that position, waiting for it.
    Answer at(size_t index, int timeoutMs = ANSWER_WAIT_MS) {
        std::unique_lock<std::mutex> guard(lock_);
        if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return answers_.size() > index; }))
            return noAnswer();
        return answers_[index];
    }
    bool waitClosed(int timeoutMs = ANSWER_WAIT_MS) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return closed_; });
    }

private:
    void add(const Answer& answer) {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.push_back(answer);
        changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Answer> answers_;
    bool closed_ = false;
};

inline ACE_Message_Block* textBlock(const std::string& text, bool withNul) {
    ACE_Message_Block* block = new ACE_Message_Block(text.size() + 1);
    block->copy(text.data(), text.size() + (withNul ? 1 : 0));
    return block;
}

// A minimal application profile of the named application. Its journal and
// paging stores lie in a folder of this process, so test processes running
// side by side never share them.
inline std::string profileOf(const std::string& application) {
    static const testing_util::TempDir storeFolder;
    std::string stores;
    for (const char* name : {"PagingTasksInput", "PagingTasksOutput", "PagingCommonData", "JournalingSessions",
                             "JournalingTasks", "JournalingSessionTagConfig"})
        stores += std::string("<") + name + " path=\"" + storeFolder.path() + "/" + application + "/\"/>";
    return "<Profile version=\"4.0\"><Consumer applicationName=\"" + application + "\" consumerId=\"/" + application +
           "\"/><KELO version=\"4.0\">" + stores + "<TEP><osTypes><osType name=\"Linux64\"/></osTypes></TEP></KELO>"
           "<SessionTypes><Type name=\"T\"/></SessionTypes>"
           "<Service name=\"S\" default=\"true\"><osTypes/></Service></Profile>";
}

class TestClient {
public:
    TestClient(tranzo::IODriver* io, int port, const std::string& name = "client")
        : connector_(new tranzo::ChannelConnector(io)), channel_(new tranzo::Channel(name.c_str(), io)),
          proxy_(new IVorAPI2ORKConnectionManagerProxy(IVorAPI2ORKConnectionManager::InterfaceNameTable[0],
                                                      &connected_)),
          answers_(new AnswerRecorder()) {
        // Bound before the connect, so that a channel the listener closes at
        // once is still seen to close.
        stub_ = new tranzo::Stub(IVorORK2APIConnectionManager::InterfaceNameTable[0], channel_);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        IVorORK2APIConnectionManager::registerPrototypes(prototypes);
        stub_->bind(prototypes, answers_);
        sender_ = new IVorAPI2ORKConnectionManagerClient(proxy_);
        const std::string url = "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port);
        if (connector_->connect(url.c_str(), channel_, proxy_, 5000) == 0) {
            ACE_Time_Value deadline = ACE_OS::gettimeofday() + ACE_Time_Value(5);
            connectedOk_ = connected_.wait(&deadline) == 0 && proxy_->getConnectResult() == 0;
        }
    }
    ~TestClient() {
        sender_->destroy();
        proxy_->destroy();
        stub_->destroy();
        answers_->destroy();
        channel_->destroy();
        connector_->destroy();
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool connected() const { return connectedOk_; }
    AnswerRecorder& answers() { return *answers_; }
    // Closes this side of the channel.
    void disconnect() { channel_->close(-1); }
    // The channel, for the receivers and senders of connections and sessions.
    tranzo::Channel* channel() { return channel_; }

    // Sends connect and waits for the next answer.
    Answer connect(const std::string& conID, const std::string& token, const std::string& application,
                   const std::string& profile, int32_t major = 4, int32_t minor = 0, int32_t patch = 7) {
        const size_t next = answers_->count();
        const ACE_CString id(conID.c_str()), app(application.c_str());
        std::unique_ptr<ACE_Message_Block, Release> tokenBlock(textBlock(token, false));
        std::unique_ptr<ACE_Message_Block, Release> profileBlock(textBlock(profile, true));
        const VorVersion version(major, minor, patch, "test client");
        if (sender_->connect(&id, tokenBlock.get(), &app, profileBlock.get(), &version) != 0) return noAnswer();
        return answers_->at(next);
    }
    Answer reconnect(const std::string& conID, const std::string& token) {
        const size_t next = answers_->count();
        const ACE_CString id(conID.c_str());
        std::unique_ptr<ACE_Message_Block, Release> tokenBlock(textBlock(token, false));
        if (sender_->reconnect(&id, tokenBlock.get()) != 0) return noAnswer();
        return answers_->at(next);
    }
    // Sends a connect whose body ends after the connection id, and waits
    // for the next answer.
    Answer connectCutAfter(const std::string& conID) {
        const size_t next = answers_->count();
        // A reconnect's body is the id, then the token's length and bytes:
        // without an empty token's four length bytes only the id is left.
        const ACE_CString id(conID.c_str());
        std::unique_ptr<ACE_Message_Block, Release> empty(new ACE_Message_Block(1));
        IVorAPI2ORKConnectionManager::reconnect_Call whole(&id, empty.get());
        const ACE_Message_Block* body = whole.getMessageBlock();
        if (body == nullptr) return noAnswer();
        std::unique_ptr<ACE_Message_Block, Release> cut(new ACE_Message_Block(body->total_length()));
        for (const ACE_Message_Block* part = body; part; part = part->cont()) cut->copy(part->rd_ptr(), part->length());
        cut->wr_ptr(cut->wr_ptr() - 4);
        const std::string type = std::string(IVorAPI2ORKConnectionManager::InterfaceNameTable[0]) + "::connect";
        if (channel_->send(type.c_str(), cut.get(), &sendDone_, nullptr, 0) != 0) return noAnswer();
        return answers_->at(next);
    }

private:
    struct Release {
        void operator()(ACE_Message_Block* block) const { block->release(); }
    };
    // The send completion of connectCutAfter's frame; it is not counted.
    struct SendDone : tranzo::CompletionHandler {
        void accept_CB(int32_t, const char*, tranzo::Channel*) override {}
        void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
        void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
            if (body) body->release();
        }
        void send_CB(void*, int32_t, tranzo::Channel*) override {}
        tranzo::CompletionHandler* reference() override { return this; }
        int release() override { return 1; }
    };

    ACE_Manual_Event connected_;
    bool connectedOk_ = false;
    tranzo::ChannelConnector* connector_;
    tranzo::Channel* channel_;
    IVorAPI2ORKConnectionManagerProxy* proxy_;
    AnswerRecorder* answers_;
    tranzo::Stub* stub_ = nullptr;
    IVorAPI2ORKConnectionManagerClient* sender_ = nullptr;
    SendDone sendDone_;
};

}  // namespace orktest

#endif
