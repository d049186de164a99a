#ifndef SERVERS_ORK_TESTS_FAKEINSTANCEMANAGER_H
#define SERVERS_ORK_TESTS_FAKEINSTANCEMANAGER_H

// An instance manager the test drives by hand, on a real loopback connection
// to the session manager's listener, with a transport driver of its own (as
// if it were another process). It records every ITepSession call with its
// type hash, its body bytes and the call as its typed method reads it, and
// sends whatever ITepSessionResp answer the test shapes.

#include "testing/ByteText.h"
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/IODriver.h"
#include "interfaces/tepsession/ITepSession.h"
#include "interfaces/tepsession/ITepSessionResp.h"
#include "messaging/core/Protocol.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tepconntest {

class FakeInstanceManager : public tranzo::CompletionHandler {
public:
    // One ITepSession call as it arrived.
    struct Received {
        std::string method;
        uint32_t typeHash = 0;
        std::string body;
        std::shared_ptr<tranzo::Call> call;  // read from the body; state 0 when whole

        template <class CallType>
        CallType& as() const {  // the call itself is shared, not const
            return dynamic_cast<CallType&>(*call);
        }
    };

    // Connects to host:port under the handshake name.
    FakeInstanceManager(const std::string& address, const std::string& name) : io_(2, nullptr, nullptr, nullptr) {
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        ITepSession::registerPrototypes(prototypes);
        tranzo::Call** call = nullptr;
        for (ACE_Unbounded_Set_Iterator<tranzo::Call*> it(prototypes); it.next(call); it.advance())
            prototypes_[(*call)->getName().c_str()].reset(*call);
        channel_ = new tranzo::Channel(name.c_str(), &io_);
        for (const auto& entry : prototypes_)
            channel_->receive((std::string("ITepSession::") + entry.first).c_str(), this, 0);
        connector_ = new tranzo::ChannelConnector(&io_);
        const std::string url = "tranzo:TCPIPv4||" + address;
        const int started = connector_->connect(url.c_str(), channel_, this, 10000);
        if (started != 0) setConnected(started);
        proxy_ = new ITepSessionRespProxy(ITepSessionResp::InterfaceNameTable[0], channel_);
        answers_ = new ITepSessionRespClient(proxy_);
    }
    ~FakeInstanceManager() override {
        answers_->destroy();
        proxy_->destroy();
        connector_->destroy();
        channel_->destroy();
        // The driver's last callbacks of the closed channel run before it goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FakeInstanceManager(const FakeInstanceManager&) = delete;
    FakeInstanceManager& operator=(const FakeInstanceManager&) = delete;

    // The connect's result (0: connected); -1 when it did not end in time.
    int waitConnected(int timeoutMs = 30000) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return connectDone_; });
        return connectDone_ ? connectResult_ : -1;
    }
    // The answers' sender.
    ITepSessionRespClient& answers() { return *answers_; }

    std::vector<Received> calls(const std::string& method = "") const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Received> found;
        for (const Received& received : received_)
            if (method.empty() || received.method == method) found.push_back(received);
        return found;
    }
    // Waits until count calls of the method have arrived.
    bool waitFor(const std::string& method, size_t count = 1, int timeoutMs = 30000) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            size_t n = 0;
            for (const Received& received : received_) n += received.method == method;
            return n >= count;
        });
    }
    // Waits until the session manager's side ends the channel.
    bool waitClosed(int timeoutMs = 30000) const {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return closed_; });
    }
    bool closed() const {
        std::lock_guard<std::mutex> guard(lock_);
        return closed_;
    }

    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, tranzo::Channel*) override {
        if (code != 0 || body == nullptr) {
            if (body) body->release();
            std::lock_guard<std::mutex> guard(lock_);
            closed_ = true;
            changed_.notify_all();
            return;
        }
        Received received;
        const std::string type(typeName ? typeName : "");
        received.method = type.substr(type.find("::") + 2);
        received.typeHash = tranzo::typeHash(type.c_str());
        received.body = testing_util::bytesOf(body);
        const auto prototype = prototypes_.find(received.method);
        if (prototype != prototypes_.end()) {
            received.call.reset(prototype->second->clone());
            received.call->unmarshal(body);
        }
        body->release();
        std::lock_guard<std::mutex> guard(lock_);
        received_.push_back(received);
        changed_.notify_all();
    }
    void accept_CB(int32_t, const char*, tranzo::Channel*) override {}
    void connect_CB(int32_t code, const char*, tranzo::Channel*) override { setConnected(code); }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    // Lives as long as the test holds it: the driver goes before it.
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

private:
    void setConnected(int code) {
        std::lock_guard<std::mutex> guard(lock_);
        connectDone_ = true;
        connectResult_ = code;
        changed_.notify_all();
    }

    std::map<std::string, std::unique_ptr<tranzo::Call>> prototypes_;
    tranzo::Channel* channel_ = nullptr;
    tranzo::ChannelConnector* connector_ = nullptr;
    ITepSessionRespProxy* proxy_ = nullptr;
    ITepSessionRespClient* answers_ = nullptr;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Received> received_;
    bool connectDone_ = false;
    int connectResult_ = -1;
    bool closed_ = false;
    // Last: it goes first, and its last callbacks still find the rest.
    tranzo::IODriver io_;
};

}  // namespace tepconntest

#endif
