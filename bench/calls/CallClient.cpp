#include "bench/calls/CallClient.h"

#include "bench/BenchInterfaces.h"
#include "messaging/core/Channel.h"
#include "messaging/core/ChannelConnector.h"
#include "messaging/core/Protocol.h"
#include "messaging/calls/Stub.h"
#include "messaging/aio/CompletionEngine.h"
#include "common/sync/BriefSpinWait.h"
#include "common/sync/CacheLine.h"
#include "common/sync/FutexWord.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace bench {

namespace {

const char* const ASK_TEXT = "bench";
const size_t PUSH_SIZE = 1024;
const int WAIT_SECONDS = 60;

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

// The types that CallClient::Parts holds have its linkage.
namespace callclient {

// Hears how the connect ended. Lives as long as its CallClient, which
// outlives the channel and the connector.
class ConnectWait : public tranzo::CompletionHandler {
public:
    void accept_CB(int32_t, const char*, tranzo::Channel*) override {}
    void connect_CB(int32_t code, const char*, tranzo::Channel*) override {
        std::lock_guard<std::mutex> guard(lock_);
        code_ = code;
        done_ = true;
        changed_.notify_all();
    }
    void receive_CB(int32_t, const char*, ACE_Message_Block* body, tranzo::Channel*) override {
        if (body) body->release();
    }
    void send_CB(void*, int32_t, tranzo::Channel*) override {}
    tranzo::CompletionHandler* reference() override { return this; }
    int release() override { return 1; }

    // The connect's code; -1 when none came in time.
    int32_t wait() {
        std::unique_lock<std::mutex> guard(lock_);
        if (!changed_.wait_for(guard, std::chrono::seconds(WAIT_SECONDS), [this] { return done_; })) return -1;
        return code_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    int32_t code_ = -1;
};

// The answers: each one counts, and a waiting caller wakes. The caller
// waits on the count itself, as the client library's wait handle does on
// its word (a moment's spin, then a sleep): a condition variable's lock would
// cost the woken caller one more system call per answer, which is none of
// the messaging layer's.
class Answers : public IBenchAnswers::CallCompletionImp {
public:
    void answer(const ACE_CString& text, int32_t number) override {
        if (getState() != 0) return;
        // In a chain the answer's own thread asks the next question, before
        // the count says this one came: the caller sleeps until the last.
        Chain* chain = chain_.load(std::memory_order_acquire);
        if (chain && number < chain->last && chain->sender->ask(chain->text, number + 1) != 0)
            chain->failed.store(true);
        last_.store(number, std::memory_order_relaxed);
        // Only the answer the caller waits for wakes it: a chain's caller sleeps through the rest.
        const uint32_t count = count_.fetch_add(1, std::memory_order_seq_cst) + 1;
        if (count >= wanted_.load(std::memory_order_seq_cst) && sleeping_.exchange(false, std::memory_order_seq_cst))
            futexword::wake(count_, INT_MAX);
    }
    // Who asks the next question of a chain, up to which number.
    struct Chain {
        IBenchCallsClient* sender;
        ACE_CString text;
        int32_t last;
        std::atomic<bool> failed{false};
    };
    // Null ends the chain; set only while no answer is due.
    void chain(Chain* c) { chain_.store(c, std::memory_order_release); }
    // Waits until count answers arrived in all; the last one's number, or
    // false when they did not come in time.
    bool waitFor(long count, int32_t& number) {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += WAIT_SECONDS;
        wanted_.store(static_cast<uint32_t>(count), std::memory_order_seq_cst);
        const auto arrived = [&] { return static_cast<long>(count_.load(std::memory_order_acquire)) >= count; };
        const auto sleep = [&] {
            for (;;) {
                if (arrived()) return true;
                // Marked before the last look: an answer after it sees the mark.
                sleeping_.store(true, std::memory_order_seq_cst);
                const uint32_t seen = count_.load(std::memory_order_seq_cst);
                if (static_cast<long>(seen) >= count) return true;
                if (!futexword::sleepWhile(count_, seen, &until, CLOCK_MONOTONIC)) return arrived();
            }
        };
        if (!briefspin::spinThenSleep(briefspin::ofThisThread(), arrived, sleep))
            return false;
        number = last_.load(std::memory_order_relaxed);
        return true;
    }
    long count() { return static_cast<long>(count_.load()); }

private:
    std::atomic<Chain*> chain_{nullptr};
    std::atomic<uint32_t> count_{0};
    std::atomic<uint32_t> wanted_{0};
    std::atomic<bool> sleeping_{false};
    std::atomic<int32_t> last_{0};
};

// The typed sender of the pipelined pushes, with a window: the sending
// thread waits while window calls are not yet written, and wakes when half
// of them are. The two sides keep counts of their own, so a call costs no
// cache line that both threads change: the sender counts what it sent and
// looks at the written count only when its last look says the window is
// full; the writer's notifies count what was written, and wake the sender
// only at the mark it set before sleeping.
class WindowedSender : public IBenchCallsClient {
public:
    explicit WindowedSender(tranzo::Proxy* proxy) : IBenchCallsClient(proxy) {}

    void notify(tranzo::Call* call, int32_t error) override {
        delete call;
        if (error != 0) failed_.store(true);
        const int64_t written = written_.fetch_add(1, std::memory_order_seq_cst) + 1;
        if (written >= wakeAt_.load(std::memory_order_seq_cst) &&
            wakeAt_.exchange(NOBODY_WAITS, std::memory_order_seq_cst) != NOBODY_WAITS) {
            { std::lock_guard<std::mutex> guard(lock_); }  // the sender is waiting, or sees the count
            changed_.notify_one();
        }
    }
    // Counts one more call in flight, first waiting for room.
    bool enter(int window) {
        if (sent_ - seen_ >= window) {
            seen_ = written_.load(std::memory_order_acquire);
            if (sent_ - seen_ >= window) {
                const int64_t mark = sent_ - window / 2;
                wakeAt_.store(mark, std::memory_order_seq_cst);
                std::unique_lock<std::mutex> guard(lock_);
                const bool room = changed_.wait_for(guard, std::chrono::seconds(WAIT_SECONDS), [&] {
                    return written_.load(std::memory_order_seq_cst) >= mark;
                });
                wakeAt_.store(NOBODY_WAITS, std::memory_order_relaxed);
                if (!room) return false;
                seen_ = written_.load(std::memory_order_acquire);
            }
        }
        ++sent_;
        return !failed_.load(std::memory_order_relaxed);
    }
    // The call after enter was not sent.
    void leave() { --sent_; }

private:
    static const int64_t NOBODY_WAITS = INT64_MAX;
    // The sending thread's alone.
    int64_t sent_ = 0;
    int64_t seen_ = 0;
    // The writer's, each on a line of its own: the sender reads the failure
    // at every call, and the written count only when the window looks full.
    alignas(tranzo::CACHE_LINE) std::atomic<int64_t> written_{0};
    alignas(tranzo::CACHE_LINE) std::atomic<bool> failed_{false};
    alignas(tranzo::CACHE_LINE) std::atomic<int64_t> wakeAt_{NOBODY_WAITS};
    std::mutex lock_;
    std::condition_variable changed_;
};

}  // namespace callclient

namespace {

size_t frameSize(const tranzo::Call& call) {
    const ACE_Message_Block* body = call.getMessageBlock();
    return tranzo::Protocol::HEADER_SIZE + (body ? body->total_length() : 0);
}

}  // namespace

struct CallClient::Parts {
    callclient::ConnectWait connected;
    tranzo::ChannelConnector* connector = nullptr;
    tranzo::Channel* channel = nullptr;
    IBenchCallsProxy* proxy = nullptr;
    IBenchCallsClient* asker = nullptr;  // the asks of the round trips
    callclient::WindowedSender* sender = nullptr;  // the pushes and their tally
    tranzo::Stub* stub = nullptr;
    callclient::Answers* answers = nullptr;
    ACE_Message_Block data{PUSH_SIZE};
};

CallClient::CallClient() : parts_(new Parts) {
    parts_->data.wr_ptr(PUSH_SIZE);
    for (size_t i = 0; i < PUSH_SIZE; ++i) parts_->data.base()[i] = static_cast<char>('a' + i % 26);
}

CallClient::~CallClient() {
    if (parts_->stub) parts_->stub->destroy();
    if (parts_->answers) parts_->answers->destroy();
    if (parts_->sender) parts_->sender->destroy();
    if (parts_->asker) parts_->asker->destroy();
    if (parts_->proxy) parts_->proxy->destroy();
    if (parts_->channel) parts_->channel->destroy();
    if (parts_->connector) parts_->connector->destroy();
    delete parts_;
}

bool CallClient::open(tranzo::IODriver* io, const std::string& url) {
    Parts& p = *parts_;
    p.connector = new tranzo::ChannelConnector(io);
    p.channel = new tranzo::Channel("bench", io);
    if (p.connector->connect(url.c_str(), p.channel, &p.connected, 10000) != 0 || p.connected.wait() != 0)
        return false;
    p.proxy = new IBenchCallsProxy(IBenchCalls::InterfaceNameTable[0], p.channel);
    p.asker = new IBenchCallsClient(p.proxy);
    p.sender = new callclient::WindowedSender(p.proxy);
    p.answers = new callclient::Answers;
    p.stub = new tranzo::Stub(IBenchAnswers::InterfaceNameTable[0], p.channel);
    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IBenchAnswers::registerPrototypes(prototypes);
    return p.stub->bind(prototypes, p.answers) == 0;
}

double CallClient::roundTrip(int iterations) {
    Parts& p = *parts_;
    const ACE_CString text(ASK_TEXT);
    const int warm = iterations / 10;
    long answered = p.answers->count();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        if (i == warm) start = std::chrono::steady_clock::now();
        int32_t number = -1;
        int sent;
        {
            // As the client library sends: a call written at once completes
            // on this thread, not on a worker woken for it.
            aio::CallerCompletions sendCompletions;
            sent = p.asker->ask(text, i);
        }
        if (sent != 0 || !p.answers->waitFor(++answered, number) || number != i) return -1;
    }
    return seconds(std::chrono::steady_clock::now() - start) * 1e6 / (iterations - warm);
}

double CallClient::chainedRoundTrip(int iterations) {
    Parts& p = *parts_;
    const auto chainOf = [&](int32_t first, int32_t last) {
        callclient::Answers::Chain chain{p.asker, ACE_CString(ASK_TEXT), last};
        long answered = p.answers->count();
        p.answers->chain(&chain);
        int sent;
        {
            aio::CallerCompletions sendCompletions;
            sent = p.asker->ask(chain.text, first);
        }
        int32_t number = -1;
        const bool came = sent == 0 && p.answers->waitFor(answered + (last - first + 1), number);
        p.answers->chain(nullptr);
        return came && number == last && !chain.failed.load();
    };
    const int warm = iterations / 10;
    if (!chainOf(0, warm)) return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!chainOf(1, iterations)) return -1;
    return seconds(std::chrono::steady_clock::now() - start) * 1e6 / iterations;
}

double CallClient::pipelined(int count, int window) {
    Parts& p = *parts_;
    long answered = p.answers->count();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (!p.sender->enter(window)) return -1;
        if (p.sender->push(&p.data) != 0) {
            p.sender->leave();
            return -1;
        }
    }
    int32_t tallied = -1;
    if (!p.sender->enter(window) || p.sender->tally() != 0 || !p.answers->waitFor(++answered, tallied) ||
        tallied != count)
        return -1;
    return seconds(std::chrono::steady_clock::now() - start);
}

size_t CallClient::askFrameSize() { return frameSize(IBenchCalls::ask_Call(ACE_CString(ASK_TEXT), 0)); }

size_t CallClient::pushFrameSize() {
    ACE_Message_Block data(PUSH_SIZE);
    data.wr_ptr(PUSH_SIZE);
    return frameSize(IBenchCalls::push_Call(static_cast<const ACE_Message_Block*>(&data)));
}

}  // namespace bench
