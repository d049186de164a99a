#ifndef TESTING_FAKESESSIONMANAGER_H
#define TESTING_FAKESESSIONMANAGER_H

#include "interfaces/tepsession/ITepSession.h"
#include "interfaces/tepsession/ITepSessionResp.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tranzo {
class Channel;
class ChannelAcceptor;
class Stub;
}  // namespace tranzo

// A session manager as an instance manager meets it, over the real messaging
// layer: it listens on a free loopback port, takes the instance manager's
// channel, sends ITepSession requests on it (typed, or as bodies cut short)
// and records every ITepSessionResp call it receives as plain values, with
// the time it arrived. The messaging layer of the process must be started.
namespace testing_util {

// One call received on ITepSessionResp. Fields the call does not carry stay
// empty or 0.
struct TepAnswer {
    struct Output {
        uint32_t taskId = 0;
        std::string runtime;
        std::string data;
        int32_t errorCode = 0;
        std::vector<std::string> errorArguments;
    };
    struct Allocation {
        std::string serviceName;
        std::string serviceId;
        std::string info;
        int32_t errorCode = 0;
    };

    std::string method;
    // The receiver's unmarshalling status: 0 when the whole call arrived.
    int32_t state = 0;
    // The error object; code 0 when it arrived as none (a success).
    int32_t errorCode = 0;
    std::string errorLocation;
    std::string errorName;
    std::vector<std::string> errorArguments;
    std::string serviceId;
    std::string siInfo;
    uint32_t sessionId = 0;
    std::vector<Output> outputs;
    std::vector<uint32_t> taskIds;
    std::vector<Allocation> allocations;
    // The actions record: action, result, method and value.
    int32_t action = 0;
    int32_t result = 0;
    int32_t actionMethod = 0;
    int32_t actionValue = 0;
    uint32_t updateOutput = 0;
    // Register.
    std::string tepId;
    std::string tepInfo;
    std::string version;  // "<major>.<minor>.<patch>"
    std::chrono::steady_clock::time_point at;
};

class FakeSessionManager {
public:
    // Listening when made; listening() tells whether it could.
    FakeSessionManager();
    ~FakeSessionManager();
    FakeSessionManager(const FakeSessionManager&) = delete;
    FakeSessionManager& operator=(const FakeSessionManager&) = delete;

    bool listening() const { return listening_; }
    // The messaging URL instance managers connect to.
    const std::string& url() const { return url_; }

    // Waits for an instance manager's channel; its name then ("" when none came).
    std::string waitForInstanceManager(int timeoutMs = 10000);
    // The typed sender of ITepSession on that channel (null before one came).
    ITepSessionClient* requests();
    // Sends the call's marshalled body cut after keep bytes as its ITepSession
    // message; the channel's send result.
    int sendCut(const tranzo::Call& call, size_t keep);
    // Ends the connection to the instance manager.
    void closeConnection();

    std::vector<TepAnswer> answers() const;
    std::vector<TepAnswer> answersTo(const std::string& method) const;
    // Waits until at least count answers arrived.
    bool waitForAnswers(size_t count, int timeoutMs = 10000) const;
    bool waitForAnswersTo(const std::string& method, size_t count, int timeoutMs = 10000) const;
    // Calls an observer receives as they arrive (on a messaging thread), besides recording them.
    void observe(std::function<void(const TepAnswer&)> observer);
    // Records nothing more (observed answers still reach the observer).
    void recordNothing(bool nothing);
    void clearAnswers();
    // True once the instance manager's channel has ended, waiting up to timeoutMs.
    bool waitForEnd(int timeoutMs = 10000) const;

private:
    class Acceptor;
    class AnswerRecorder;
    friend class Acceptor;
    friend class AnswerRecorder;

    void accepted(const char* peerName, tranzo::Channel* channel);
    void received(TepAnswer&& answer);
    void ended();

    bool listening_ = false;
    std::string url_;
    Acceptor* acceptor_ = nullptr;
    tranzo::ChannelAcceptor* channelAcceptor_ = nullptr;
    AnswerRecorder* recorder_ = nullptr;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    tranzo::Channel* channel_ = nullptr;
    tranzo::Stub* stub_ = nullptr;
    ITepSessionProxy* proxy_ = nullptr;
    ITepSessionClient* client_ = nullptr;
    std::string peerName_;
    bool ended_ = false;
    bool recordNothing_ = false;
    std::function<void(const TepAnswer&)> observer_;
    std::vector<TepAnswer> answers_;
};

}  // namespace testing_util

#endif
