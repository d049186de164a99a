/*
 * Keeps the records of instance managers from their start until they are removed, under two
 * separate locks. The recursive lock guards the maps, the blocked hosts and the failure list; a
 * plain mutex with a condition variable guards the count of starts under way. Because of that
 * split, waiting for starts to end does not itself hold the lock on the maps.
 */
#include "servers/ork/arm/TepLeases.h"

namespace {

// How many failures the application query shows.
const size_t FAILURES_KEPT = 5;

}  // namespace

bool TepLeases::remove(const ACE_CString& tepId) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (starting.erase(tepId) != 0) return true;
    return registered.erase(tepId) != 0;
}

bool TepLeases::removeStarting(const ACE_CString& tepId) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return starting.erase(tepId) != 0;
}

bool TepLeases::removeRegistered(const ACE_CString& tepId) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return registered.erase(tepId) != 0;
}

bool TepLeases::isStarting(const ACE_CString& tepId) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return starting.count(tepId) != 0;
}

bool TepLeases::anyReady(const ACE_CString& serviceName) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& entry : registered) {
        const Ref<IVorTep>& tep = entry.second.tep;
        // An entry without an instance manager is passed over, even when the service name is empty
        // and any other entry would do.
        if (tep && (serviceName.length() == 0 || tep->isServiceReady(serviceName))) return true;
    }
    return false;
}

bool TepLeases::blockLeavesNoHost(const ACE_CString& host, const ACE_CString& failedId,
                                  const std::vector<ACE_CString>& groupHosts) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The host stays blocked even when the answer is false, so blocks add up over calls: with
    // group hosts A and B and no other instance manager, a failure on A gives false and a later
    // one on B gives true.
    blockedHosts.insert(host);
    for (const auto& entry : starting)
        if (entry.first != failedId) return false;
    for (const auto& entry : registered)
        if (entry.first != failedId) return false;
    // An empty group gives true once no other instance manager is left.
    for (const ACE_CString& candidate : groupHosts)
        if (blockedHosts.count(candidate) == 0) return false;
    return true;
}

void TepLeases::recordFailure(const ACE_CString& host, const ACE_CString& what) {
    const Failure failure(host, what);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_failures.size() >= FAILURES_KEPT) m_failures.pop_front();
    for (const Failure& known : m_failures)
        if (known == failure) return;
    m_failures.push_back(failure);
}

// Returns a copy, so the caller can walk it without the lock.
std::list<TepLeases::Failure> TepLeases::failures() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_failures;
}

// Must come before the matching startEnded: the count is unsigned, and waitForStarts does not wait
// for a start that is not yet counted.
void TepLeases::startBegun() {
    std::lock_guard<std::mutex> guard(m_startLock);
    ++m_startsUnderWay;
}

void TepLeases::startEnded() {
    std::lock_guard<std::mutex> guard(m_startLock);
    --m_startsUnderWay;
    m_startsEnded.notify_all();
}

void TepLeases::waitForStarts() {
    std::unique_lock<std::mutex> guard(m_startLock);
    // Returns at once when no start is under way; otherwise the count is checked again after each
    // wake-up.
    m_startsEnded.wait(guard, [this] { return m_startsUnderWay == 0; });
}
