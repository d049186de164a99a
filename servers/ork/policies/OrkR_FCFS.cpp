// The first-come-first-served policy.
#include "servers/ork/policies/OrkR_FCFS.h"

#include "common/logging/ErrorLog.h"
#include "common/sync/PeriodicManager.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <memory>
#include <string>

namespace {

// Hands free instance managers to the session at the head of a list and takes tasks from that
// session alone. An instance manager is in the free pool, in the waiting map until its context is
// removed, or with a session. A periodic callback drives the hand-out, while the other operations
// only move sessions and instance managers between containers. Each container has its own lock;
// where the free and waiting locks are held together, the free one is taken first. Sessions are
// called on references taken out beforehand, without the session lock.
const int32_t ORK_R_FCFS_ARM_MISSING = static_cast<int32_t>(0x89007d19);      // 32025
const int32_t ORK_R_FCFS_SESSION_MISSING = static_cast<int32_t>(0x89007d18);  // 32024
const int32_t ORK_R_FCFS_INSTANCE_MISSING = static_cast<int32_t>(0x890084d1); // 34001

const ACE_Time_Value HOUSEKEEPING_PERIOD(2);

}  // namespace

// The lock is held for the whole run, not just for the pointer test, and that is what makes detach
// wait until a run in progress has finished.
void R_FCFS::HouseKeepingCall::run() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (policy_) policy_->houseKeeping();
}

void R_FCFS::HouseKeepingCall::detach() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    policy_ = nullptr;
}

VOR_LOGGER_REF(R_FCFS::logger, "ork.policy.R_FCFS")

void R_FCFS::missingTep(long line) {
    vor::assertFailed("tep != 0", "OrkR_FCFS", line);
    vor::throwError(ORK_R_FCFS_INSTANCE_MISSING, "", vor::location("OrkR_FCFS", line));
}

void R_FCFS::missingSession(long line) {
    vor::assertFailed("ssn != 0", "OrkR_FCFS", line);
    vor::throwError(ORK_R_FCFS_SESSION_MISSING, "", vor::location("OrkR_FCFS", line));
}

R_FCFS::~R_FCFS() { stopHouseKeeping(); }

// Unregistering comes first so that the timer starts no further runs; detach then waits for a
// current one and turns a late one into a no-op. A second call is harmless: the timer id is
// already -1 and the pointer already null. That happens when destory deletes the policy and the
// destructor calls this again.
void R_FCFS::stopHouseKeeping() {
    if (m_houseKeepingTimer >= 0) PeriodicManagerSingleton::instance()->unregisterMethod(m_houseKeepingTimer);
    m_houseKeepingTimer = -1;
    if (m_houseKeepingCall) m_houseKeepingCall->detach();
}

// A missing arm throws before any member is set or the timer registered.
void R_FCFS::init(Ref<IARM> arm) {
    if (!arm) vor::throwError(ORK_R_FCFS_ARM_MISSING, "", VOR_LOCATION);
    m_arm = arm;
    m_highWaterMark = 1;
    m_additionalTeps = 1;
    // Must be set before the registration. The policy and the timer share this object by
    // reference, so it can outlive the policy, which it reaches only through the pointer that
    // detach clears.
    m_houseKeepingCall = new HouseKeepingCall(this);
    m_houseKeepingTimer = PeriodicManagerSingleton::instance()->registerMethod(
        Ref<ThreadInfoImplBase>(m_houseKeepingCall.get()), HOUSEKEEPING_PERIOD, HOUSEKEEPING_PERIOD);
}

// Ends with delete this, so the policy must have been created with new, and the caller must not
// touch it afterwards.
void R_FCFS::destory() {
    LOG4CXX_DEBUG(logger(), "R_FCFS::destory Entered:...");
    // Before anything is dropped: a run in progress still uses it all.
    stopHouseKeeping();
    {
        std::unique_lock<std::shared_mutex> guard(m_sessionsLock);
        m_sessions.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        m_freeTeps.clear();
    }
    LOG4CXX_DEBUG(logger(), "R_FCFS::destory Finished:...");
    m_arm = Ref<IARM>();
    delete this;
}

void R_FCFS::addResource(Ref<IVorTep> tep) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString tepId = tep->getTepId();
    // An unavailable instance manager is dropped with just a debug line. The callers get no
    // result, so they cannot tell that it did not reach the pool.
    if (!tep->isAvailable()) {
        LOG4CXX_DEBUG(logger(), "R_FCFS::addResource tepId: <" << tepId.c_str() << "> not valid.  Not added to policy");
        return;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        // One record per instance manager: a second one would let two
        // sessions be given the same instance manager.
        if (!m_freeTeps.add(tep, false)) {
            LOG4CXX_DEBUG(logger(), "R_FCFS::addResource tepId: <" << tepId.c_str()
                                                                  << "> is already in the pool, not added again.");
            return;
        }
    }
    LOG4CXX_DEBUG(logger(), "R_FCFS::addResource tepId: <" << tepId.c_str() << "> added to policy");
}

// Each lock is released before the next place is searched. The result is false only if there are
// sessions and none of them gives the instance manager up; with no sessions an unknown one counts
// as removed. The caller's suspendPending is left untouched.
bool R_FCFS::removeResource(Ref<IVorTep> tep, bool&, bool) {
    if (!tep) missingTep(__LINE__);
    const ACE_CString tepId = tep->getTepId();
    {
        std::lock_guard<std::recursive_mutex> guard(m_waitingTepsLock);
        if (m_waitingTeps.erase(tepId) != 0) return true;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        if (m_freeTeps.erase(tepId)) return true;
    }
    const std::list<Ref<ISSN>> sessions = sessionsCopy();
    if (sessions.empty()) return true;
    for (const Ref<ISSN>& session : sessions) {
        bool suspendPending = false;
        if (session->removeResource(tep, suspendPending, false)) return true;
    }
    return false;
}

// Removes the context of each instance manager. One whose session has common data is parked in the
// waiting map until onContextRemoved; the others go straight to the pool.
void R_FCFS::returnResources(std::vector<Ref<IVorTep>> teps) {
    LOG4CXX_DEBUG(logger(), "R_FCFS::returnResources Entered.. ");
    Ref<ISSN> lastSession;
    for (const Ref<IVorTep>& tep : teps) {
        // A hole in the list does not keep the rest from being freed.
        if (!tep) {
            vor::assertFailed("tep != 0", "OrkR_FCFS", __LINE__);
            continue;
        }
        lastSession = tep->getSsn();
        const bool commonData = lastSession && lastSession->hasCommonData();
        {
            std::lock_guard<std::recursive_mutex> guard(m_waitingTepsLock);
            // Entered before removeContext and under the same lock, so that onContextRemoved finds
            // the entry to erase. Entered afterwards, it could miss an early answer and stay in
            // the map.
            if (commonData) m_waitingTeps[tep->getTepId()] = tep;
            // Clears an older error, so that the one taken below belongs to this call. It is taken
            // even when debug logging is off, because the unique_ptr then frees it.
            vor::setLastError(nullptr);
            if (tep->removeContext() < 0) {
                std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
                if (error && log4cxx::Logger::isDebugEnabledFor(logger()))
                    LOG4CXX_DEBUG(logger(), "R_FCFS::returnResources " << vor::errorLogText(*error).c_str());
            }
        }
        // Called after the waiting lock is released: addResource takes the free lock, and
        // poolSizes takes free before waiting, so nesting them the other way round here could
        // deadlock.
        if (!commonData) addResource(tep);
    }
    size_t free = 0;
    size_t waiting = 0;
    poolSizes(free, waiting);
    // The list may be empty, or its last instance manager serve no session.
    LOG4CXX_DEBUG(logger(), "R_FCFS::returnResources Finished, Session id: <"
                                << (lastSession ? std::to_string(lastSession->getId()) : "none") << "> numRes: <"
                                << teps.size() << "> FreePoolSize: <" << free << "> waitingRmCnxt: < " << waiting
                                << ">");
}

// An instance manager that was not waiting is still offered to the pool; addResource ignores it if
// it is already there.
void R_FCFS::onContextRemoved(Ref<IVorTep> tep) {
    if (!tep) missingTep(__LINE__);
    {
        std::lock_guard<std::recursive_mutex> guard(m_waitingTepsLock);
        m_waitingTeps.erase(tep->getTepId());
    }
    addResource(tep);
}

void R_FCFS::addSession(Ref<ISSN> session) {
    if (!session) missingSession(__LINE__);
    const uint32_t id = session->getId();
    LOG4CXX_DEBUG(logger(), "R_FCFS::addSession Entered, Session id: <" << id << ">");
    {
        std::unique_lock<std::shared_mutex> guard(m_sessionsLock);
        m_sessions.push_back(session);
    }
    VOR_LOG_ALL(logger(), "R_FCFS::addSession added, Session id: <" << id << "> to policy");
    LOG4CXX_DEBUG(logger(), "R_FCFS::addSession Finished, Session id: <" << id << ">");
}

// Matches by id and erases the first match only, so a session added twice stays listed once. An
// unknown session is ignored without a message.
void R_FCFS::removeSession(Ref<ISSN> session) {
    if (!session) missingSession(__LINE__);
    const uint32_t id = session->getId();
    std::unique_lock<std::shared_mutex> guard(m_sessionsLock);
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        if ((*it)->getId() == id) {
            m_sessions.erase(it);
            LOG4CXX_DEBUG(logger(), "R_FCFS::removeSession removed, Session id: <" << id << "> from policy");
            return;
        }
}

bool R_FCFS::getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) {
    if (!tep) missingTep(__LINE__);
    {
        std::shared_lock<std::shared_mutex> guard(m_sessionsLock);
        if (m_sessions.empty()) return false;
        // The reference keeps the session alive once the lock is gone. The caller's session is
        // therefore set even when the first session has no task and the result is false.
        session = m_sessions.front();
    }
    bool released = false;
    return session->getNextTask(tep, task, released, false);
}

void R_FCFS::onMoreTask(const Ref<ISSN>&) {}

std::list<Ref<ISSN>> R_FCFS::sessionsCopy() {
    std::shared_lock<std::shared_mutex> guard(m_sessionsLock);
    return m_sessions;
}

// Holds both locks at once, so that the two sizes belong to the same moment.
void R_FCFS::poolSizes(size_t& free, size_t& waiting) {
    std::lock_guard<std::recursive_mutex> freeGuard(m_freeTepsLock);
    std::lock_guard<std::recursive_mutex> waitingGuard(m_waitingTepsLock);
    free = m_freeTeps.size();
    waiting = m_waitingTeps.size();
}

void R_FCFS::houseKeeping() {
    Ref<ISSN> first;
    {
        std::shared_lock<std::shared_mutex> guard(m_sessionsLock);
        if (m_sessions.empty()) return;
        first = m_sessions.front();
    }
    const uint32_t id = first->getId();
    const int32_t pending = first->getNumQueued();
    // Without queued tasks in the first session the pool is left alone, even if later sessions
    // have work.
    if (pending == 0) return;
    VOR_LOG_ALL(logger(), "R_FCFS::houseKeeping Session Id: <" << id << "> PendQ size: <" << pending << "> << HWM: <"
                                                               << m_highWaterMark << ">");
    size_t free = 0;
    size_t waiting = 0;
    poolSizes(free, waiting);
    VOR_LOG_ALL(logger(), "R_FCFS::houseKeeping Session Id: <" << id << "> Free Pool size: <" << free
                                                               << "> Waiting Rm Ack: <" << waiting
                                                               << "> additional res req'd: <" << m_additionalTeps
                                                               << ">");
    // Signed arithmetic lets the difference go below zero. With 5 queued, 2 free and 1 waiting it
    // is -2 and a request is made; with 5 free it is 0 and none is.
    if (static_cast<int64_t>(waiting) + static_cast<int64_t>(free) - pending < 0)
        m_arm->adjustResourceRequest(static_cast<uint32_t>(m_additionalTeps), static_cast<int32_t>(free));
    std::list<Ref<IVorTep>> offered;
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        // The pool is emptied under the lock but offered after its release, so no session is
        // called with it held. What the session refuses returns through addResource, which tests
        // its availability again.
        offered = m_freeTeps.takeAll();
    }
    for (const Ref<IVorTep>& tep : offered)
        if (!first->addResource(tep, true)) addResource(tep);
    poolSizes(free, waiting);
    size_t sessions = 0;
    {
        std::shared_lock<std::shared_mutex> guard(m_sessionsLock);
        sessions = m_sessions.size();
    }
    LOG4CXX_DEBUG(logger(), "R_FCFS::houseKeeping Finished, Session id: <"
                                << id << "> Total Ssn: <" << sessions << "> FreePoolSize: <" << free
                                << "> Waiting Rm Ack: <" << waiting << "> num assigned: <" << first->getNumTeps()
                                << ">");
}
