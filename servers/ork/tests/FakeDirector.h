#ifndef SERVERS_ORK_TESTS_FAKEDIRECTOR_H
#define SERVERS_ORK_TESTS_FAKEDIRECTOR_H

// A director on loopback for a real session manager: it accepts the
// manager's channels, records every call the manager makes on each (one
// line per call, DirectorLinkServers.h), answers the first registration on
// a channel as it was told, and asks the manager through the reverse
// interface on the same channel. The test process must have messaging
// started (tranzo::init).

#include "messaging/core/ChannelAcceptor.h"
#include "interfaces/tests/DirectorLinkServers.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "messaging/calls/Stub.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orktest {

// How the director answers a channel's first registerORKEx.
enum class Registration { ACCEPT, REFUSE, SILENT };

// The director's end of one channel.
class DirectorSide : public dirlinktest::TestDirector {
public:
    DirectorSide(tranzo::Channel* channel, Registration answer)
        : channel_(channel->reference()),
          proxy_(new IOrkRegisterRespProxy(IOrkRegisterResp::InterfaceNameTable[0], channel)),
          client_(new IOrkRegisterRespClient(proxy_)),
          answer_(answer) {
        stub_ = new tranzo::Stub(IOrkRegister::InterfaceNameTable[0], channel);
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        IOrkRegister::registerPrototypes(prototypes);
        bound = stub_->bind(prototypes, this);
    }

    void registerORKEx(dirlinktest::Text orkId, dirlinktest::Text orkUrl,
                       corvCDRMarshal::Owned<VorStringVector> orkAttrs, uint32_t mode) override {
        TestDirector::registerORKEx(orkId, orkUrl, std::move(orkAttrs), mode);
        if (getState() != 0) return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (answered_) return;
            answered_ = true;
        }
        if (answer_ == Registration::ACCEPT) client_->orkRegistered(orkId);
        if (answer_ == Registration::REFUSE) {
            VorErrorInfo refusal(static_cast<int32_t>(0x89000003), "", "", "refused", {});
            client_->orkRegisterFailed(orkId, &refusal);
        }
    }

    IOrkRegisterRespClient& ask() { return *client_; }

    // How many recorded lines equal the line.
    size_t count(const std::string& line) const {
        const std::vector<std::string> all = lines.all();
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    bool waitFor(const std::string& line, size_t times = 1, int timeoutMs = 20000) const {
        return testing_util::eventually([&] { return count(line) >= times; }, timeoutMs);
    }
    // The first recorded line that begins with the prefix ("" after the time-out).
    std::string lineStarting(const std::string& prefix, int timeoutMs = 20000) const {
        std::string found;
        testing_util::eventually(
            [&] {
                for (const std::string& line : lines.all())
                    if (line.compare(0, prefix.size(), prefix) == 0) {
                        found = line;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

    // Closes the channel: the manager sees its director link end.
    void hangUp() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (closed_) return;
            closed_ = true;
        }
        // Outside the lock: the channel hands registerORKEx to the stub
        // under its own locks, and the call takes this one.
        stub_->destroy();
        client_->destroy();
        proxy_->destroy();
        channel_->destroy();
    }
    void finish() {
        hangUp();
        destroy();
    }

    int bound = -1;

private:
    tranzo::Channel* channel_;
    IOrkRegisterRespProxy* proxy_;
    IOrkRegisterRespClient* client_;
    tranzo::Stub* stub_;
    const Registration answer_;
    std::mutex lock_;
    bool answered_ = false;
    bool closed_ = false;
};

// The director's listener: every accepted channel gets a DirectorSide.
class FakeDirector {
public:
    explicit FakeDirector(Registration answer)
        : port(testing_util::freeLoopbackPort()), handler_(new Accepted(answer)) {
        acceptor_ = new tranzo::ChannelAcceptor(url().c_str(), "LUM", create_IO_Driver(0, nullptr, nullptr, nullptr));
        acceptor_->addHandler(handler_);
        accepting = acceptor_->accept(0) == 0;
    }
    ~FakeDirector() {
        acceptor_->cancel();
        acceptor_->destroy();
        handler_->finish();
    }

    std::string url() const { return "tranzo:TCPIPv4||127.0.0.1:" + std::to_string(port); }

    // The director's end of the index-th channel, once it was accepted (null otherwise).
    DirectorSide* side(size_t index = 0, int timeoutMs = 20000) {
        DirectorSide* found = nullptr;
        testing_util::eventually([&] { return (found = handler_->side(index)) != nullptr; }, timeoutMs);
        return found;
    }

    const int port;
    bool accepting = false;

private:
    // The acceptor's handler. The acceptor may still report its cancelled
    // accept after the director is gone, so the handler is never deleted.
    class Accepted : public tranzo::CompletionHandler {
    public:
        explicit Accepted(Registration answer) : answer_(answer) {}

        void accept_CB(int32_t code, const char*, tranzo::Channel* channel) override {
            if (code != 0 || channel == nullptr) return;
            std::lock_guard<std::mutex> guard(lock_);
            if (!finished_) sides_.push_back(new DirectorSide(channel, answer_));
        }
        void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
        void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
            if (body) body->release();
        }
        void send_CB(void*, int32_t, tranzo::Channel*) override {}
        tranzo::CompletionHandler* reference() override { return this; }
        int release() override { return 1; }

        DirectorSide* side(size_t index) {
            std::lock_guard<std::mutex> guard(lock_);
            return sides_.size() > index ? sides_[index] : nullptr;
        }
        void finish() {
            std::lock_guard<std::mutex> guard(lock_);
            finished_ = true;
            for (DirectorSide* side : sides_) side->finish();
            sides_.clear();
        }

    private:
        const Registration answer_;
        std::mutex lock_;
        bool finished_ = false;
        std::vector<DirectorSide*> sides_;
    };

    Accepted* handler_;
    tranzo::ChannelAcceptor* acceptor_;
};

}  // namespace orktest

#endif
