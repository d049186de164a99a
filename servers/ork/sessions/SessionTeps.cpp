/*
 * Moves instance managers in and out of a session's three maps, each operation under the session's
 * lock. A move from one map to another is two calls, a remove or take and then an add, so a caller
 * that wants no other thread to see the gap between them holds the lock around both. The null
 * check comes before the lock is taken.
 */
#include "servers/ork/sessions/SessionTeps.h"

#include "servers/ork/sessions/OrkSessionSupport.h"
#include "base/VorLog.h"

void SessionTeps::missingTep(long line) {
    vor::assertFailed("tep != 0", "OrkSession", line);
    vor::throwError(ssn_support::INSTANCE_MISSING, "", vor::location(__FILE__, line));
}

bool SessionTeps::removeActive(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    if (m_activeTeps.erase(tep->getTepId()) == 0) return false;
    VOR_LOG_ALL(ssn_support::logger(), "SSN::removeTepFromActiveMap Session id: <" << m_sessionId << "> tepId: <"
                                                                      << tep->getTepId().c_str() << "> removed");
    return true;
}

bool SessionTeps::removeWaiting(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    if (m_waMap.erase(tep->getTepId()) == 0) return false;
    VOR_LOG_ALL(ssn_support::logger(), "SSN::removeTepFromWAMap Session id: <" << m_sessionId << "> tepId: <"
                                                                  << tep->getTepId().c_str() << "> removed");
    return true;
}

bool SessionTeps::removeIdle(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    return m_idleTeps.erase(tep->getTepId()) != 0;
}

// Replaces an entry with the same id. The other two maps are not looked at, so the caller takes
// the instance manager out of them first.
void SessionTeps::addActive(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    m_activeTeps[tep->getTepId()] = tep;
}

void SessionTeps::addWaiting(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    m_waMap[tep->getTepId()] = tep;
}

void SessionTeps::addIdle(const Ref<IVorTep>& tep) {
    if (!tep) missingTep(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    m_idleTeps[tep->getTepId()] = tep;
}

bool SessionTeps::takeIdle(Ref<IVorTep>& tep) {
    std::lock_guard<SessionLock> guard(m_lock);
    if (m_idleTeps.empty()) return false;
    // Copied out before the erase, which destroys the map's own reference; the map is ordered, so
    // the smallest id goes first.
    tep = m_idleTeps.begin()->second;
    m_idleTeps.erase(m_idleTeps.begin());
    return true;
}

void SessionTeps::takeIdle(std::vector<Ref<IVorTep>>& teps, uint32_t wanted) {
    std::lock_guard<SessionLock> guard(m_lock);
    // Entries already in the list count towards wanted: with 2 in it, wanted 5 and 4 idle, 3 are
    // taken and 1 stays idle.
    while (teps.size() < wanted && !m_idleTeps.empty()) {
        teps.push_back(m_idleTeps.begin()->second);
        m_idleTeps.erase(m_idleTeps.begin());
    }
}

void SessionTeps::takeWaiting(std::vector<Ref<IVorTep>>& teps) {
    std::lock_guard<SessionLock> guard(m_lock);
    for (const auto& entry : m_waMap) teps.push_back(entry.second);
    m_waMap.clear();
}

void SessionTeps::all(std::vector<Ref<IVorTep>>& teps) {
    std::lock_guard<SessionLock> guard(m_lock);
    for (const TepMap* map : {&m_waMap, &m_idleTeps, &m_activeTeps})
        for (const auto& entry : *map) teps.push_back(entry.second);
}

void SessionTeps::takeAll(std::vector<Ref<IVorTep>>& teps) {
    std::lock_guard<SessionLock> guard(m_lock);
    // Both calls take the lock again. Holding it across them keeps an instance manager from being
    // added in between and cleared without being listed.
    all(teps);
    clear();
}

void SessionTeps::clear() {
    std::lock_guard<SessionLock> guard(m_lock);
    m_waMap.clear();
    m_idleTeps.clear();
    m_activeTeps.clear();
}

size_t SessionTeps::count() {
    std::lock_guard<SessionLock> guard(m_lock);
    return m_activeTeps.size() + m_idleTeps.size() + m_waMap.size();
}
