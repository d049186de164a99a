#ifndef SDK_BASE_DISCONNECTEDWAITLIMIT_H
#define SDK_BASE_DISCONNECTEDWAITLIMIT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kelo {

// The bound on a wait that a lost connection holds: a request or a fetch
// of a client whose session manager or director is gone waits at most
// KELO_RECONNECTION_WAIT_LIMIT seconds (0: as long as the reconnection
// runs) and then fails with "Client disconnected from system", while the
// reconnection goes on and a later request may find the connection back.
//
// A watched wait's expiry runs once, after the limit, on the limit's own
// thread (the reconnection attempts hold the process's timer thread while a
// peer does not answer); the expiry decides whether the wait still stands
// and fails it. No lock of the limit is held while an expiry runs.
class DisconnectedWaitLimit {
public:
    // The process's one limit; it lives until the process ends.
    static DisconnectedWaitLimit& instance();
    // It owns its thread and the expiries it holds.
    DisconnectedWaitLimit(const DisconnectedWaitLimit&) = delete;
    DisconnectedWaitLimit& operator=(const DisconnectedWaitLimit&) = delete;

    // The seconds of the setting (0: no limit), given by the API's
    // configuration when it is initialised and read without an API lock.
    uint32_t seconds() const { return seconds_.load(); }
    void setSeconds(uint32_t seconds) { seconds_.store(seconds); }

    // Runs the expiry once the setting's seconds have passed; with no limit
    // nothing is watched. Never raises.
    void watch(std::function<void()> expiry);

    // The API shuts down: what is watched is dropped without running, and
    // the thread ends (a later watch starts it again).
    void stop();

private:
    DisconnectedWaitLimit() = default;
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> expiries_;
    std::thread thread_;
    bool stopping_ = false;
    std::atomic<uint32_t> seconds_{0};
};

}  // namespace kelo

#endif
