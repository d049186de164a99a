#ifndef MESSAGING_TESTS_CALLTESTSUPPORT_H
#define MESSAGING_TESTS_CALLTESTSUPPORT_H

// Helpers of the call-layer tests: a call whose body is plain bytes, a
// completion that records what it hears, and a channel that records sends.

#include "messaging/calls/Call.h"
#include "messaging/calls/CallCompletion.h"
#include "messaging/core/Channel.h"
#include "messaging/core/Protocol.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace calltest {

// A call whose body is its bytes; unmarshal copies a received body and
// answers unmarshalResult. Counts the live calls.
class BytesCall : public tranzo::Call {
public:
    static inline std::atomic<int> live{0};

    explicit BytesCall(const char* name, const std::string& bytes = "x", int unmarshalResult = 0)
        : tranzo::Call(name), result_(unmarshalResult) {
        fill(bytes);
    }
    // Named by a text that outlives every proxy the call goes through, kept
    // as a method's name literal is.
    struct Literal {};
    BytesCall(const char* literal, Literal) : tranzo::Call(literal, StaticName()), result_(0) { fill("x"); }
    ~BytesCall() override {
        --live;
        if (block_) block_->release();
    }
    tranzo::Call* clone() const override { return new BytesCall(getName().c_str(), "", result_); }
    const ACE_Message_Block* getMessageBlock() const override { return block_; }
    int unmarshal(const ACE_Message_Block* body) override {
        received.assign(body->rd_ptr(), body->length());
        return result_;
    }

    std::string received;

private:
    void fill(const std::string& bytes) {
        ++live;
        if (!bytes.empty()) {
            block_ = new ACE_Message_Block(bytes.size());
            block_->copy(bytes.data(), bytes.size());
        }
    }

    ACE_Message_Block* block_ = nullptr;
    int result_;
};

struct Heard {
    enum Kind { NOTIFY, COMPLETE } kind;
    int32_t error;
    std::string name;      // the call's method name; empty without a call
    std::string received;  // what a received call read
    const tranzo::Call* call;
};

// Records notify and complete and deletes the calls it is given; counted,
// starting with the test's reference. With throwOnComplete it throws from
// complete after recording (and deleting the call).
class Completion : public tranzo::CallCompletion {
public:
    bool throwOnComplete = false;

    void notify(tranzo::Call* call, int32_t error) override {
        add(Heard{Heard::NOTIFY, error, call ? call->getName().c_str() : "", "", call});
        delete call;
    }
    void complete(int32_t error, tranzo::Call* call) override {
        BytesCall* bytes = dynamic_cast<BytesCall*>(call);
        add(Heard{Heard::COMPLETE, error, call ? call->getName().c_str() : "", bytes ? bytes->received : "", call});
        delete call;
        if (throwOnComplete) throw std::runtime_error("receiver failed");
    }
    tranzo::CallCompletion* reference() override {
        ++references_;
        return this;
    }
    int release() override {
        const int count = --references_;
        if (count == 0) delete this;
        return count;
    }
    int references() const { return references_; }

    std::vector<Heard> heard() const {
        std::lock_guard<std::mutex> guard(lock_);
        return heard_;
    }
    bool waitFor(size_t count, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return heard_.size() >= count; });
    }

private:
    ~Completion() override = default;
    void add(const Heard& heard) {
        std::lock_guard<std::mutex> guard(lock_);
        heard_.push_back(heard);
        changed_.notify_all();
    }

    std::atomic<int> references_{1};
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Heard> heard_;
};

// Holds the test's reference on a counted object.
template <class T>
struct Held {
    explicit Held(T* object) : p(object) {}
    ~Held() { p->release(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* p;
};

// A channel that needs no driver: sends are recorded and answered with
// sendResult; bindings work as on any channel.
class RecordingChannel : public tranzo::Channel {
public:
    struct Sent {
        std::string type;
        uint32_t hash;  // the one the frame carries
        const ACE_Message_Block* body;
        tranzo::CompletionHandler* handler;
        void* act;
        int32_t timeoutMs;
    };

    RecordingChannel() : tranzo::Channel("me", nullptr) {}

    int send(const char* typeName, const ACE_Message_Block* body, tranzo::CompletionHandler* handler, void* act,
             int32_t timeoutMs) override {
        return record(typeName, tranzo::typeHash(typeName), body, handler, act, timeoutMs);
    }
    int sendKept(const char* typeName, uint32_t typeHash, const ACE_Message_Block* body, tranzo::SendRecord&,
                 tranzo::CompletionHandler* handler, void* act, int32_t timeoutMs) override {
        return record(typeName, typeHash, body, handler, act, timeoutMs);
    }

    int sendResult = 0;
    std::vector<Sent> sent;

private:
    int record(const char* typeName, uint32_t hash, const ACE_Message_Block* body, tranzo::CompletionHandler* handler,
               void* act, int32_t timeoutMs) {
        if (sendResult == 0) sent.push_back(Sent{typeName, hash, body, handler, act, timeoutMs});
        return sendResult;
    }
};

}  // namespace calltest

#endif
