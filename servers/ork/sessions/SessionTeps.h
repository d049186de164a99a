#ifndef SERVERS_ORK_SESSIONS_SESSIONTEPS_H
#define SERVERS_ORK_SESSIONS_SESSIONTEPS_H

#include "servers/ork/contracts/IVorTep.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// A session's lock: recursive, and taken some ten times on every task's
// road, so taking and letting go of it are in line while nobody waits.
using SessionLock = tranzo::RecursiveFutexMutex;

// The instance managers bound to a session, by instance-manager id: working
// for it (active), bound with nothing to do (idle), and waiting for the
// acknowledgement of its context or an update (waiting). An instance manager
// is in at most one map. Every operation takes the session's lock, which is
// recursive, so the session moves them under the lock it may already hold;
// a walk over a map holds it too. A null instance manager raises the
// session's missing-instance error.
class SessionTeps {
public:
    typedef std::map<ACE_CString, Ref<IVorTep>> TepMap;

    // The session's lock and its id, named in the log lines.
    SessionTeps(SessionLock& sessionLock, const uint32_t& sessionId)
        : m_lock(sessionLock), m_sessionId(sessionId) {}
    SessionTeps(const SessionTeps&) = delete;
    SessionTeps& operator=(const SessionTeps&) = delete;

    // Whether it was there.
    bool removeActive(const Ref<IVorTep>& tep);
    bool removeWaiting(const Ref<IVorTep>& tep);
    bool removeIdle(const Ref<IVorTep>& tep);
    void addActive(const Ref<IVorTep>& tep);
    void addWaiting(const Ref<IVorTep>& tep);
    void addIdle(const Ref<IVorTep>& tep);
    // The first idle one, out of its map; false when none is idle.
    bool takeIdle(Ref<IVorTep>& tep);
    // Idle ones out of their map until the list holds wanted.
    void takeIdle(std::vector<Ref<IVorTep>>& teps, uint32_t wanted);
    // Every waiting one, out of its map.
    void takeWaiting(std::vector<Ref<IVorTep>>& teps);
    // Every one, waiting first, then idle, then active.
    void all(std::vector<Ref<IVorTep>>& teps);
    // Every one out of the maps, in the order of all.
    void takeAll(std::vector<Ref<IVorTep>>& teps);
    void clear();
    size_t count();

    // Under the session's lock.
    TepMap m_activeTeps;
    TepMap m_idleTeps;
    TepMap m_waMap;

private:
    // The error a null instance manager raises, located at the caller's line.
    [[noreturn]] static void missingTep(long line);

    SessionLock& m_lock;
    const uint32_t& m_sessionId;
};

#endif
