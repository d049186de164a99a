// The two departures of the task road from one task per instance manager at
// a time, both off by default: a pipe deeper than one task, and an idle
// instance manager that stays with its session for a short linger so that
// the session's next task does not wait for the policy's scheduling thread.
#include "servers/ork/arm/ARM.h"

#include "servers/ork/arm/OrkARMSupport.h"

#include <algorithm>
#include <memory>

using namespace armsupport;

namespace {

size_t tasksHeldBy(const Ref<IVorTep>& tep) {
    std::vector<Ref<ITask>> held;
    tep->getTaskList(held);
    return held.size();
}

void logAndDropLastError(log4cxx::LevelPtr level) {
    const std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(armLogger(), level, *error);
}

}  // namespace

uint32_t ARM::roomOn(const Ref<IVorTep>& tep, uint32_t freed) {
    if (m_pipeDepth <= 1) return freed;
    const size_t held = tasksHeldBy(tep);
    return held < m_pipeDepth ? m_pipeDepth - static_cast<uint32_t>(held) : 0;
}

bool ARM::nextTaskFor(const Ref<IVorTep>& tep, bool mayLinger, Ref<ITask>& task, Ref<ISSN>& chosen) {
    if (m_pipeDepth <= 1 && m_idleLingerMs == 0) return m_policy->getNextTask(tep, task, chosen);
    const size_t held = m_pipeDepth > 1 ? tasksHeldBy(tep) : 0;
    const Ref<ISSN> session = tep->getSsn();
    if (held > 0) {
        if (!session || !session->takeQueuedTask(tep, task)) return false;
        chosen = session;
        return true;
    }
    if (m_idleLingerMs > 0 && mayLinger && session && session->parkIdleTep(tep)) {
        linger(tep, session);
        return false;
    }
    return m_policy->getNextTask(tep, task, chosen);
}

void ARM::linger(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    const ACE_CString tepId = tep->getTepId();
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        if (m_lingerStop) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_idleLingerMs);
        m_lingering[tepId] = Lingering{tep, session, until};
        if (!m_lingerThread.joinable()) m_lingerThread = std::thread([this] { lingerThread(); });
        // Every linger is as long: the thread is woken only when it sleeps
        // past this one's end, not once per task.
        wake = until < m_lingerWakeAt;
    }
    if (wake) m_lingerWake.notify_one();
    LOG4CXX_DEBUG(armLogger(), "ARM::linger" << " tep Id: <" << tepId.c_str() << "> stays with Session Id: <"
                                             << session->getId() << "> for " << m_idleLingerMs << " ms");
}

void ARM::lingerThread() {
    std::unique_lock<std::mutex> lock(m_lingerLock);
    while (!m_lingerStop) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        std::vector<std::pair<Ref<IVorTep>, Ref<ISSN>>> due;
        for (auto entry = m_lingering.begin(); entry != m_lingering.end();) {
            if (entry->second.until <= now) {
                due.emplace_back(entry->second.tep, entry->second.session);
                entry = m_lingering.erase(entry);
            } else {
                next = std::min(next, entry->second.until);
                ++entry;
            }
        }
        if (due.empty()) {
            m_lingerWakeAt = next;
            if (next == std::chrono::steady_clock::time_point::max())
                m_lingerWake.wait(lock);
            else
                m_lingerWake.wait_until(lock, next);
            m_lingerWakeAt = std::chrono::steady_clock::time_point::min();
            continue;
        }
        lock.unlock();
        for (const auto& [tep, session] : due) endLinger(tep, session);
        lock.lock();
    }
}

void ARM::endLinger(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    LOG4CXX_DEBUG(armLogger(), "ARM::endLinger" << " tep Id: <" << tep->getTepId().c_str() << "> Session Id: <"
                                                << session->getId() << ">");
    // Still idle, the instance manager goes to the policy, which sends it
    // the next task or releases it; one that a task took meanwhile lingers
    // again after it, and one that the policy or the session's end took is
    // no longer the linger's.
    if (VOR_GUARDED([&]() -> int32_t {
            StateReadHold hold(m_stateLock);
            if (m_state == 0 && m_policy && !tep->isReclaimed() && session->unparkIdleTep(tep))
                sendNextTaskToTep(roomOn(tep, 1), tep, false);
            return 0;
        }) < 0)
        logAndDropLastError(log4cxx::Level::getWarn());
}

void ARM::stopLingerThread() {
    std::map<ACE_CString, Lingering> left;
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        m_lingerStop = true;
        left.swap(m_lingering);
    }
    m_lingerWake.notify_all();
    if (!m_lingerThread.joinable()) return;
    // The last reference may be dropped on the linger thread itself.
    if (m_lingerThread.get_id() == std::this_thread::get_id())
        m_lingerThread.detach();
    else
        m_lingerThread.join();
}
