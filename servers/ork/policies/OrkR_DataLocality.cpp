// The data-locality policy: the proportional policy's pass over every
// session, with idle instance managers kept by their sessions.
#include "servers/ork/policies/OrkR_DataLocality.h"

#include "servers/ork/policies/PolicyOrders.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <algorithm>
#include <limits>

namespace {

// Runs one scheduling pass that divides the instance managers among the sessions by priority
// alone, whether or not they have tasks. The pass counts the supply, gives each session the whole
// part of its share, deals out the remainder singly, takes back idle surplus and then offers free
// instance managers. The steps hand on a list of per-session entries and a totals record whose
// leftover count the share steps run down. Shared containers are read only under their locks, and
// the sessions are called after these are released.
constexpr uint32_t ORK_R_DATA_LOCALITY_MOST_TEPS = std::numeric_limits<uint32_t>::max();

const auto compareShare = policyorder::compareShare<SessionScheduleInfo>;

}  // namespace

VOR_LOGGER_REF(R_DataLocality::logger, "ork.policy.R_DataLocality")

bool R_DataLocality::getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) {
    // The false keeps an idle instance manager bound, which is what preserves locality between two
    // tasks of a session.
    return takeNextTask(tep, task, session, false, logger());
}

// The order matters. The water-mark check sees the leftover count before the share steps reduce
// it, and the shares must be final before a surplus can be computed. Reclaiming comes before
// assigning, so that an instance manager freed by one session can go to another in the same pass.
void R_DataLocality::pass() {
    VOR_GUARDED([&]() -> int32_t {
        ProportionScheduleInfo totals;
        SessionList ready;
        // Without sessions nothing more is done here; scheduleInit has then made the water-mark
        // check itself, so it runs once in either case.
        if (!scheduleInit(totals, ready)) return 0;
        checkTaskWaterMark(totals);
        SessionList scheduled;
        if (allocateDesiredShare(totals, ready)) allocateTepByUnusedShare(totals, ready);
        reclaimIdleTepFromSession(ready);
        scheduleFini(ready, scheduled);
        assignService(scheduled);
        return 0;
    });
}

// Builds the totals and one ready entry per session from fresh counts. The sessions are asked for
// their counts on a copy of the map, so that no policy lock is held during those calls.
bool R_DataLocality::scheduleInit(ProportionScheduleInfo& totals, SessionList& ready) {
    uint32_t bound = 0;
    uint32_t free = 0;
    {
        // Both locks are held together, so that an instance manager moving between the two
        // containers under them is not counted twice or missed. Code that needs both must take
        // them in this order.
        std::lock_guard<PolicyLock> boundGuard(m_boundTepsLock);
        std::lock_guard<PolicyLock> freeGuard(m_freeTepsLock);
        bound = static_cast<uint32_t>(m_boundTeps.size());
        free = static_cast<uint32_t>(m_freeTeps.size());
        if (vor::allEnabled(logger()))
            for (const auto& entry : m_boundTeps)
                VOR_LOG_ALL(logger(), "R_DataLocality::scheduleInit tep <" << entry.first.c_str()
                                                                           << "> bound to session <"
                                                                           << entry.second.m_ssnId << ">.");
    }
    totals.m_totalTeps = bound + free;
    totals.m_leftoverTeps = totals.m_totalTeps;
    LOG4CXX_DEBUG(logger(), "R_DataLocality::scheduleInit Entered: bound tep (" << bound << ") unbound tep (" << free
                                                                                << ")");
    std::map<uint32_t, SessionScheduleInfo> sessions;
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        sessions = m_sessions;
    }
    for (const auto& entry : sessions) {
        const Ref<ISSN>& session = entry.second.m_ssn;
        // Widened before the addition, so that two large 32-bit counts cannot overflow; the sum is
        // clamped to the unsigned range further down.
        const int64_t tasks = static_cast<int64_t>(session->getNumPending()) + session->getNumRunning();
        int32_t priority = session->getPriority();
        // At least 1 for each session keeps the total priority above zero, and
        // allocateDesiredShare divides by that total.
        if (priority <= 0) {
            LOG4CXX_DEBUG(logger(), "R_DataLocality::scheduleInit Session <"
                                        << entry.first << "> has bad priority 0, set it default value 1.");
            priority = 1;
        }
        // A new entry instead of the stored one: only the session is taken over, so shares from an
        // earlier pass do not add up in this one.
        SessionScheduleInfo info;
        info.m_ssn = session;
        info.m_priority = static_cast<uint32_t>(priority);
        info.m_ownedTeps = static_cast<uint32_t>(std::max(session->getNumTeps(), 0));
        info.m_tasks = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(tasks, 0), ORK_R_DATA_LOCALITY_MOST_TEPS));
        ready.push_back(info);
        totals.m_totalPriority += info.m_priority;
        totals.m_totalTasks += info.m_tasks;
    }
    if (ready.empty()) {
        checkTaskWaterMark(totals);
        return false;
    }
    return true;
}

// Gives each session priority * supply / total priority and grants the whole part. With 10
// instance managers and priorities 1 and 2 the shares are 3.33 and 6.67, so 3 and 6 are granted
// and 1 is left for allocateTepByUnusedShare. With no supply the entries stay as they are.
bool R_DataLocality::allocateDesiredShare(ProportionScheduleInfo& totals, SessionList& ready) {
    uint32_t& left = totals.m_leftoverTeps;
    LOG4CXX_DEBUG(logger(), "R_DataLocality::allocateDesiredShare Schedule Info : total tep - "
                                << left << " ; total ready sessions - " << ready.size() << " ; total priority - "
                                << totals.m_totalPriority);
    if (left != 0) {
        LOG4CXX_DEBUG(logger(), "R_DataLocality::allocateDesiredShare Schedule left over tep ("
                                    << left << ") to ready sessions (" << ready.size() << ") with total priority ("
                                    << totals.m_totalPriority << ")");
        // Fixed before the loop because left shrinks inside it; dividing the shrinking count would
        // give later sessions too little.
        const float cycleTeps = static_cast<float>(left);
        const float priorities = static_cast<float>(totals.m_totalPriority);
        for (auto it = ready.begin(); it != ready.end() && left != 0; ++it) {
            SessionScheduleInfo& info = *it;
            info.m_share = static_cast<float>(static_cast<double>(info.m_share) +
                                              static_cast<double>(info.m_priority) * cycleTeps / priorities);
            const uint32_t whole = static_cast<uint32_t>(info.m_share);
            // Rounding in float can lift the whole parts above the supply; the cap keeps the
            // unsigned leftover from wrapping below zero.
            const uint32_t extra = std::min(whole - info.m_eligibleTeps, left);
            info.m_eligibleTeps = whole;
            LOG4CXX_DEBUG(logger(), "R_DataLocality::allocateDesiredShare Session <"
                                        << info.m_ssn->getId() << "> is allocated extra TEP (" << extra
                                        << "), now it has eligible TEP (" << info.m_eligibleTeps
                                        << ") with eligible share (" << info.m_share << "), currently it owns TEP ("
                                        << info.m_ownedTeps << ")");
            left -= extra;
        }
    }
    return !ready.empty();
}

// Each turn moves the front entry to the back and grants it one. With A, B, C in sorted order and
// 2 left, A and B get one each and the list ends as C, A, B; with 4 left, A would get a second
// one.
void R_DataLocality::allocateTepByUnusedShare(ProportionScheduleInfo& totals, SessionList& ready) {
    uint32_t& left = totals.m_leftoverTeps;
    LOG4CXX_DEBUG(logger(), "R_DataLocality::allocateTepByUnusedShare Allocate the left over tep : total tep - "
                                << left << " ; total ready sessions - " << ready.size());
    ready.sort(compareShare);
    // Not sorted again: the rest go one at a time, in turn.
    while (left != 0 && !ready.empty()) {
        ready.splice(ready.end(), ready, ready.begin());
        SessionScheduleInfo& info = ready.back();
        ++info.m_eligibleTeps;
        info.m_share += 1.0f;
        --left;
        LOG4CXX_DEBUG(logger(), "R_DataLocality::allocateTepByUnusedShare Session <"
                                    << info.m_ssn->getId() << "> got one more TEP share, now it has eligible TEP - "
                                    << info.m_eligibleTeps);
    }
}

bool R_DataLocality::reclaimIdleTepFromSession(SessionList& ready) {
    for (SessionScheduleInfo& info : ready) {
        // Signed 64-bit, since a session may own fewer than it deserves: 2 owned and 5 eligible
        // give -3, which is skipped, where unsigned arithmetic would give a huge surplus.
        const int64_t surplus = static_cast<int64_t>(info.m_ownedTeps) - info.m_eligibleTeps;
        LOG4CXX_DEBUG(logger(), "R_DataLocality::reclaimIdleTepFromSession Session <"
                                    << info.m_ssn->getId() << "> occupied Tep <" << info.m_ownedTeps
                                    << " > eligible Tep <" << info.m_eligibleTeps << " > return TEP < " << surplus
                                    << " >. ");
        if (surplus <= 0) continue;
        std::vector<Ref<IVorTep>> idle;
        // The surplus is only an upper limit. A session with a surplus of 3 but one idle instance
        // manager returns one, and its owned count drops by one.
        info.m_ssn->returnIdleTeps(idle, static_cast<uint32_t>(surplus));
        // The pass writes its count back at the end: without the returned
        // ones it would count them still held, and the session's busy
        // instance managers would be unbound as soon as they ask for work.
        info.m_ownedTeps -= static_cast<uint32_t>(std::min<size_t>(idle.size(), info.m_ownedTeps));
        returnResources(idle);
    }
    return false;
}

void R_DataLocality::assignService(SessionList& scheduled) { assignTo(scheduled, false, "R_DataLocality", logger()); }
