#include "solo/librud/HostRetry.h"

#include "solo/librud/HostMgr.h"
#include "solo/librud/RemoteBroker.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
VOR_LOGGER(hostRetryLogger, "rud.api.stub.HostRetry")

std::string agentOf(const Ref<Host>& host) {
    return host->getHostName() + ":" + std::to_string(host->getPort());
}
}  // namespace

HostRetry* HostRetry::instance() {
    // Lives until the process ends: its thread may still be waiting then.
    static HostRetry* retry = new HostRetry();
    return retry;
}

void HostRetry::markUnavailable(const Ref<Host>& host, const std::string& reason) {
    if (!host->disable(reason)) return;
    const int32_t limit = rud::hostRetryLimitSeconds();
    if (limit == 0) {
        LOG4CXX_WARN(hostRetryLogger(), "Host " << host->getHostName() << " is unavailable: " << reason
                                                << ". It stays out until the resource file is read again.");
        return;
    }
    LOG4CXX_WARN(hostRetryLogger(), "Host " << host->getHostName() << " is unavailable: " << reason
                                            << ". Its agent is tried again within " << limit << " s.");
    std::lock_guard<std::mutex> guard(lock_);
    const auto now = std::chrono::steady_clock::now();
    pending_[host->getHostName()] = Pending{now, now + std::chrono::seconds(1), std::chrono::seconds(1), false};
    if (!running_) {
        running_ = true;
        // The levels the tries log at are made before the hook is
        // registered, so that they are destroyed after it has run.
        log4cxx::Level::getError();
        log4cxx::Level::getInfo();
        log4cxx::Level::getDebug();
        owner_ = getpid();
        std::atexit(&HostRetry::endAtExit);
        std::thread([this] { run(); }).detach();
    }
    wake_.notify_all();
}

void HostRetry::logEnabledByRead(const std::string& hostName) {
    LOG4CXX_INFO(hostRetryLogger(), "Host " << hostName << " is available again: the resource file was read again.");
}

void HostRetry::endAtExit() {
    HostRetry* retry = instance();
    // Before the lock: a child may have been made while another thread held it.
    if (retry->owner_ != getpid()) return;
    {
        std::lock_guard<std::mutex> guard(retry->lock_);
        retry->ending_ = true;
        retry->wake_.notify_all();
    }
    retry->tries_.finish();
}

void HostRetry::run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!ending_) {
        // The soonest host not being tried now; each try runs on a thread of
        // its own, since a try of a cut host waits out the connect limit and
        // tries one after another would hold a host that answers by that
        // limit times the cut hosts before it.
        auto soonest = pending_.end();
        for (auto entry = pending_.begin(); entry != pending_.end(); ++entry)
            if (!entry->second.trying && (soonest == pending_.end() || entry->second.next < soonest->second.next))
                soonest = entry;
        if (soonest == pending_.end()) {
            wake_.wait(guard);
            continue;
        }
        if (wake_.wait_until(guard, soonest->second.next) != std::cv_status::timeout) continue;
        const auto now = std::chrono::steady_clock::now();
        for (auto& entry : pending_) {
            if (entry.second.trying || entry.second.next > now) continue;
            entry.second.trying = true;
            tries_.queue([this, name = entry.first, pending = entry.second] { tryOnce(name, pending); });
        }
    }
}

void HostRetry::tryOnce(const std::string& hostName, const Pending& pending) {
    const bool done = tryAgain(hostName, pending);
    std::lock_guard<std::mutex> guard(lock_);
    wake_.notify_all();
    auto found = pending_.find(hostName);
    // Marked out again meanwhile: that entry stands.
    if (found == pending_.end() || found->second.since != pending.since) return;
    if (done) {
        pending_.erase(found);
        return;
    }
    const std::chrono::seconds limit(std::max(rud::hostRetryLimitSeconds(), 1));
    found->second.trying = false;
    found->second.wait = std::min(found->second.wait * 2, limit);
    found->second.next = std::chrono::steady_clock::now() + found->second.wait;
}

bool HostRetry::tryAgain(const std::string& hostName, const Pending& pending) {
    Ref<Host> host;
    // A host read again from the file, or no longer in it, is not tried.
    if (!HostMgr::instance()->getHost(hostName, host) || host->isEnabled()) return true;
    const ACE_Time_Value limit = rud::agentConnectLimit();
    RemoteBroker broker(host->getHostName(), host->getPort(), limit, limit);
    broker.logConnectFailureAt(log4cxx::Level::getDebug());
    if (broker.connectToServer() != 0 || broker.notifyServer("status") != 0) {
        LOG4CXX_DEBUG(hostRetryLogger(), "Host " << hostName << ": its agent at " << agentOf(host)
                                                 << " still cannot be reached (" << broker.connectFailure() << ").");
        return false;
    }
    if (host->enable()) {
        const auto out = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - pending.since);
        LOG4CXX_INFO(hostRetryLogger(), "Host " << hostName << " is available again: its agent at " << agentOf(host)
                                                << " answered after " << out.count() << " s out.");
    }
    return true;
}
