/*
 * Each accepted channel gets a receiver and a stub bound to it; the receiver replies through a
 * proxy on that same channel. Both stay listed under one lock until finish destroys them.
 */
#include "bench/calls/CallServer.h"

#include "bench/BenchInterfaces.h"
#include "messaging/calls/Stub.h"

#include <ace/Message_Block.h>

#include <atomic>

namespace bench {

// Answers ask at once, counts pushes, and answers tally with the count.
class AnswerServer : public IBenchCalls::CallCompletionImp {
public:
    explicit AnswerServer(tranzo::Channel* channel)
        : proxy_(new IBenchAnswersProxy(IBenchAnswers::InterfaceNameTable[0], channel)),
          answers_(new IBenchAnswersClient(proxy_)) {}

    void ask(const ACE_CString& text, int32_t number) override {
        if (getState() != 0) return;
        answers_->answer(text, number);
    }
    void push(corvCDRMarshal::Owned<ACE_Message_Block> data) override {
        if (getState() != 0) return;
        pushed_.fetch_add(1, std::memory_order_relaxed);
    }
    void tally() override {
        if (getState() != 0) return;
        static const ACE_CString TALLY("tally");
        // Reading and zeroing in one step starts the next run from 0: after 200000 pushes the
        // reply is 200000, and a push handled later counts towards the next tally.
        answers_->answer(TALLY, pushed_.exchange(0));
    }
    int destroy() override {
        // The sender goes before the proxy it was built on.
        answers_->destroy();
        proxy_->destroy();
        return IBenchCalls::CallCompletionImp::destroy();
    }

private:
    // Declared before answers_, whose initialiser reads it: members are initialised in declaration
    // order.
    IBenchAnswersProxy* proxy_;
    IBenchAnswersClient* answers_;
    std::atomic<int32_t> pushed_{0};
};

void CallServer::accept_CB(int32_t code, const char*, tranzo::Channel* channel) {
    if (code != 0 || channel == nullptr) return;
    std::lock_guard<std::mutex> guard(lock_);
    AnswerServer* server = new AnswerServer(channel);
    tranzo::Stub* stub = new tranzo::Stub(IBenchCalls::InterfaceNameTable[0], channel);
    servers_.push_back(server);
    stubs_.push_back(stub);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IBenchCalls::registerPrototypes(prototypes);
    stub->bind(prototypes, server);
}

void CallServer::receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) {
    if (body) body->release();
}

void CallServer::finish() {
    std::lock_guard<std::mutex> guard(lock_);
    // Stubs go first, being bound to the receivers destroyed next; with both lists cleared, a
    // repeated call destroys nothing twice.
    for (tranzo::Stub* stub : stubs_) stub->destroy();
    for (AnswerServer* server : servers_) server->destroy();
    stubs_.clear();
    servers_.clear();
}

}  // namespace bench
