#include "SDK/base/core/DisconnectedWaitLimit.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <utility>

namespace kelo {

namespace {
VOR_LOGGER_REF(disconnectedWaitLimitLogger, "api.base.DisconnectedWaitLimit")
}  // namespace

DisconnectedWaitLimit& DisconnectedWaitLimit::instance() {
    // Never destroyed: a thread still waiting at the process's end must not
    // meet a destroyed object.
    static DisconnectedWaitLimit* const limit = new DisconnectedWaitLimit;
    return *limit;
}

void DisconnectedWaitLimit::watch(std::function<void()> expiry) {
    const uint32_t limit = seconds();
    if (limit == 0) return;
    try {
        std::lock_guard<std::mutex> guard(lock_);
        if (!thread_.joinable()) {
            stopping_ = false;
            thread_ = std::thread([this] { run(); });
        }
        expiries_.emplace(std::chrono::steady_clock::now() + std::chrono::seconds(limit), std::move(expiry));
        changed_.notify_one();
    } catch (...) {
        // A wait that cannot be watched keeps the bounds it had.
        LOG4CXX_WARN(disconnectedWaitLimitLogger(), "a wait on a lost connection could not be bounded");
    }
}

void DisconnectedWaitLimit::stop() {
    std::thread ending;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        dropped.swap(expiries_);
        ending = std::move(thread_);
        changed_.notify_one();
    }
    if (ending.joinable() && ending.get_id() != std::this_thread::get_id()) ending.join();
    else if (ending.joinable()) ending.detach();
    // What the expiries hold goes here, without the lock.
    dropped.clear();
}

void DisconnectedWaitLimit::run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        if (expiries_.empty()) {
            changed_.wait(guard);
            continue;
        }
        const auto first = expiries_.begin();
        if (first->first > std::chrono::steady_clock::now()) {
            changed_.wait_until(guard, first->first);
            continue;
        }
        std::function<void()> expiry = std::move(first->second);
        expiries_.erase(first);
        guard.unlock();
        try {
            expiry();
        } catch (...) {
            LOG4CXX_DEBUG(disconnectedWaitLimitLogger(), "the expiry of a wait on a lost connection failed");
        }
        // The expiry's references go before the lock is taken again.
        expiry = nullptr;
        guard.lock();
    }
}

}  // namespace kelo
