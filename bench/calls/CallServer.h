#ifndef BENCH_CALLSERVER_H
#define BENCH_CALLSERVER_H

// The serving end of the call benchmark in the peer process: on every
// accepted channel, a receiver of IBenchCalls under the interface's name
// that answers through IBenchAnswers on the same channel.

#include "messaging/core/CompletionHandler.h"

#include <mutex>
#include <vector>

namespace tranzo {
class Stub;
}

namespace bench {

class AnswerServer;

// The acceptor's handler; lives as long as the process.
class CallServer : public tranzo::CompletionHandler {
public:
    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override;
    void connect_CB(int32_t, const char*, tranzo::Channel*) override {}
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override;
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

    // Releases the receivers, once nothing is accepted any more.
    void finish();

private:
    std::mutex lock_;
    std::vector<tranzo::Stub*> stubs_;
    std::vector<AnswerServer*> servers_;
};

}  // namespace bench

#endif
