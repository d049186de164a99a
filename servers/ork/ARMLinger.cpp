// The two departures of the task road from one task per instance manager at
// a time, both off by default: a pipe deeper than one task, and an idle
// instance manager that stays with its session for a short linger so that
// the session's next task does not wait for the policy's scheduling thread.
#include "ARM.h"

#include "OrkARMSupport.h"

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

bool ARM::mayAskForTask(const Ref<IVorTep>& tep, bool mayLinger) {
    if (m_pipeDepth <= 1 && m_idleLingerMs == 0) return true;
    const size_t held = m_pipeDepth > 1 ? tasksHeldBy(tep) : 0;
    const Ref<ISSN> session = tep->getSsn();
    const bool waiting = session && session->getNumPending() > 0;
    if (held > 0) return waiting;
    if (m_idleLingerMs > 0 && mayLinger && !waiting && session && session->isOpen()) {
        linger(tep, session);
        return false;
    }
    return true;
}

void ARM::linger(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
    LingerTicket ticket{tep->getTepId(), 0};
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        ticket.number = ++m_lingerTickets;
        m_lingering[ticket.tepId] = Lingering{tep, session, ticket.number};
    }
    LOG4CXX_DEBUG(armLogger(), "ARM::linger" << " tep Id: <" << ticket.tepId.c_str() << "> stays with Session Id: <"
                                             << session->getId() << "> for " << m_idleLingerMs << " ms");
    const time_t seconds = static_cast<time_t>(m_idleLingerMs / 1000);
    const suseconds_t micros = static_cast<suseconds_t>(m_idleLingerMs % 1000) * 1000;
    registerOneShot(makeThreadInfo(this, &ARM::lingerExpired, ticket), ACE_Time_Value(seconds, micros));
}

void ARM::serveLingering(const Ref<ISSN>& session) {
    Ref<IVorTep> tep;
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        for (auto entry = m_lingering.begin(); entry != m_lingering.end(); ++entry) {
            if (entry->second.session.get() != session.get()) continue;
            tep = entry->second.tep;
            m_lingering.erase(entry);
            break;
        }
    }
    if (!tep || tep->isReclaimed()) return;
    // The client's submission does not fail for it: the task stays queued
    // for the policy, which hears of it next.
    if (VOR_GUARDED([&]() -> int32_t {
            sendNextTaskToTep(roomOn(tep, 1), tep);
            return 0;
        }) < 0)
        logAndDropLastError(log4cxx::Level::getWarn());
}

void ARM::lingerExpired(LingerTicket ticket) {
    Ref<IVorTep> tep;
    {
        std::lock_guard<std::mutex> guard(m_lingerLock);
        const auto entry = m_lingering.find(ticket.tepId);
        // Served, or lingering again since: this timer has nothing to end.
        if (entry == m_lingering.end() || entry->second.number != ticket.number) return;
        tep = entry->second.tep;
        m_lingering.erase(entry);
    }
    LOG4CXX_DEBUG(armLogger(), "ARM::lingerExpired" << " tep Id: <" << ticket.tepId.c_str() << ">");
    // The policy now sends the next task or releases the instance manager.
    if (VOR_GUARDED([&]() -> int32_t {
            StateReadHold hold(m_stateLock);
            if (m_state == 0 && m_policy && !tep->isReclaimed()) sendNextTaskToTep(roomOn(tep, 1), tep, false);
            return 0;
        }) < 0)
        logAndDropLastError(log4cxx::Level::getWarn());
}
