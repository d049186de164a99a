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

void TepLeases::recordFailure(const ACE_CString& host, const ACE_CString& what) {
    const Failure failure(host, what);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_failures.size() >= FAILURES_KEPT) m_failures.pop_front();
    for (const Failure& known : m_failures)
        if (known == failure) return;
    m_failures.push_back(failure);
}

std::list<TepLeases::Failure> TepLeases::failures() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_failures;
}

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
    m_startsEnded.wait(guard, [this] { return m_startsUnderWay == 0; });
}
