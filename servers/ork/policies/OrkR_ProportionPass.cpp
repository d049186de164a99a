// One scheduling pass of the proportional-share policy: the sessions with
// work, the number of instance managers the application should hold, the
// shares by priority, and the free instance managers handed to the sessions
// that deserve more than they hold.
#include "servers/ork/policies/OrkR_Proportion.h"

#include "servers/ork/policies/PolicyOrders.h"

#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"

#include <algorithm>
#include <limits>

namespace {

// Runs a pass as a chain of steps over local lists, with the totals record carrying the counts
// from one step to the next. Sessions with work enter the ready list, move to the scheduled list
// once they deserve as many instance managers as they have tasks, and are joined again before
// assignment. The water-mark check comes before the sharing because it may lower the number to be
// shared. Shares are worked out on copies without holding the policy's locks; the results reach
// the session map at the end, where getNextTask's checks read them.
const int32_t ORK_R_PROPORTION_PASS_SESSION_MISSING = static_cast<int32_t>(0x89007d18);  // 32024

// The dump selector of the trace level.
constexpr int32_t ORK_R_PROPORTION_PASS_DUMP_TRACE = 6;

constexpr uint32_t ORK_R_PROPORTION_PASS_MOST_TEPS = std::numeric_limits<uint32_t>::max();

const auto orkRProportionPassCompareShare = policyorder::compareShare<SessionScheduleInfo>;
const auto orkRProportionPassComparePriority = policyorder::comparePriority<SessionScheduleInfo>;
const auto compareCpuFactor = policyorder::compareCpuFactor<TepScheduleInfo>;

}  // namespace

// Expects a value that is not negative. Adding 0.1 to the thousandths lifts values just under a
// whole number: 2.99995 gives 2999.95 + 0.1, cut to 3000, hence 3, while 2.999 gives 2999.1, cut
// to 2999, hence 2.
uint32_t R_Proportion::floorTolerant(float x) {
    // In double: the product needs more than float precision.
    const uint64_t thousandths = static_cast<uint64_t>(static_cast<double>(x) * 1000.0 + 0.1);
    return static_cast<uint32_t>(thousandths / 1000);
}

void R_Proportion::pass() {
    VOR_GUARDED([&]() -> int32_t {
        ProportionScheduleInfo totals;
        SessionList ready;
        // False means no session has work. scheduleInit has then done the water-mark check itself,
        // so returning here skips nothing but the sharing.
        if (!scheduleInit(totals, ready)) return 0;
        checkTaskWaterMark(totals);
        SessionList scheduled;
        // The second step is for sessions that still want more after the proportional split; when
        // all are satisfied there is nobody to give the rest to.
        if (allocateDesiredShare(totals, ready, scheduled)) allocateTepByUnusedShare(totals, ready, scheduled);
        scheduleFini(ready, scheduled);
        assignService(scheduled);
        return 0;
    });
}

bool R_Proportion::scheduleInit(ProportionScheduleInfo& totals, SessionList& ready) {
    uint32_t bound = 0;
    uint32_t free = 0;
    {
        // Both locks are held together so that the two sizes belong to the same moment. Bound is
        // taken before free, and any other code that needs both must keep that order to avoid a
        // deadlock.
        std::lock_guard<PolicyLock> boundGuard(m_boundTepsLock);
        std::lock_guard<PolicyLock> freeGuard(m_freeTepsLock);
        bound = static_cast<uint32_t>(m_boundTeps.size());
        free = static_cast<uint32_t>(m_numFreeTeps);
        if (vor::allEnabled(logger()))
            for (const auto& entry : m_boundTeps) {
                VOR_LOG_ALL(logger(), "R_Proportion::scheduleInit tep <" << entry.first.c_str() << "> bound to session <"
                                                                         << entry.second.m_ssnId << ">.");
                entry.second.m_tep->dump(ORK_R_PROPORTION_PASS_DUMP_TRACE);
            }
    }
    totals.m_totalTeps = bound + free;
    totals.m_leftoverTeps = totals.m_totalTeps;
    LOG4CXX_DEBUG(logger(), "R_Proportion::scheduleInit Entered: bound tep (" << bound << ") unbound tep (" << free
                                                                              << ")");

    std::map<uint32_t, SessionScheduleInfo> sessions;
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        // A copy, so that the sessions are called below without the lock and addSession or a
        // removal need not wait. A session removed meanwhile is still scheduled in this pass;
        // updateScheduledSsnInfo later ignores it.
        sessions = m_sessions;
    }
    for (const auto& entry : sessions) {
        const Ref<ISSN>& session = entry.second.m_ssn;
        // Added in 64 bits, as two large 32-bit counts could overflow. Running tasks count as well
        // as pending ones, since they occupy instance managers too.
        const int64_t tasks = static_cast<int64_t>(session->getNumPending()) + session->getNumRunning();
        if (tasks <= 0) continue;
        int32_t priority = session->getPriority();
        // A priority of zero would earn no share, and if every ready session had it the split
        // would divide by zero. Counting it as 1 keeps the total above zero.
        if (priority <= 0) {
            LOG4CXX_DEBUG(logger(), "R_Proportion::scheduleInit Session <"
                                        << entry.first << "> has bad priority 0, set it default value 1.");
            priority = 1;
        }
        SessionScheduleInfo info;
        info.m_ssn = session;
        info.m_priority = static_cast<uint32_t>(priority);
        info.m_ownedTeps = static_cast<uint32_t>(std::max(session->getNumTeps(), 0));
        info.m_tasks = static_cast<uint32_t>(std::min<int64_t>(tasks, ORK_R_PROPORTION_PASS_MOST_TEPS));
        ready.push_back(info);
        totals.m_totalPriority += info.m_priority;
        totals.m_totalTasks += info.m_tasks;
    }
    if (ready.empty()) {
        // With no tasks the limits fall to the preloaded number, so surplus free instance managers
        // are still given back. With 2 preloaded, 5 held and a low mark set, up to 3 free ones go.
        checkTaskWaterMark(totals);
        return false;
    }
    return true;
}

// Turns the number of tasks into a lower and an upper limit and compares them with what is held.
// With 10 tasks, a high mark of 4 and a low mark of 2 the limits are 3 and 5: holding 2 requests 1
// more, holding 4 changes nothing, and holding 8 releases up to 3 free ones and leaves 5 to share.
void R_Proportion::checkTaskWaterMark(ProportionScheduleInfo& totals) {
    const uint32_t total = totals.m_totalTeps;
    // Whole part of the tasks over the mark, at most the largest count.
    auto tepsFor = [&totals](float mark) {
        const float q = static_cast<float>(totals.m_totalTasks) / mark;
        return q > 4294967296.0f ? ORK_R_PROPORTION_PASS_MOST_TEPS : floorTolerant(q);
    };
    uint32_t min = 0;
    if (m_taskHighWaterMark > 0) {
        min = tepsFor(m_taskHighWaterMark);
        // Rounded up; the largest count cannot grow.
        const double carried = static_cast<double>(min) * static_cast<double>(m_taskHighWaterMark);
        // With 10 tasks and a mark of 4, min is 2 and carries 8 tasks; the remaining 2 need one
        // more instance manager, so min becomes 3.
        if (static_cast<uint64_t>(carried) < totals.m_totalTasks && min < ORK_R_PROPORTION_PASS_MOST_TEPS) ++min;
    }
    if (min < m_numOfPreloadedServices) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Set minimum TEP number as number of pre-started "
                                "service ("
                                    << m_numOfPreloadedServices << ").");
        min = m_numOfPreloadedServices;
    }
    uint32_t max = 0;
    // A low mark of 0 means no upper limit: max stays 0 and must not be compared with the total,
    // which the return further down ensures.
    if (m_taskLowWaterMark > 0) {
        max = tepsFor(m_taskLowWaterMark);
        if (max < m_numOfPreloadedServices) {
            LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Set maximum TEP number as number of "
                                    "pre-started service ("
                                        << m_numOfPreloadedServices << ").");
            max = m_numOfPreloadedServices;
        }
        // Logged but not corrected. With 8 tasks, a high mark of 1 and a low mark of 4, min is 8
        // and max is 2: holding 9 releases down towards 2, after which the next pass asks for 6
        // again.
        if (min > max)
            LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Minimum TEP required ("
                                        << min << ") is higher Maximum TEP required (" << max
                                        << "). Resource will be request/release frequently.");
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Total waitting task ("
                                << totals.m_totalTasks << ") current TEP (" << total << "), min TEP (" << min
                                << "), max TEP (" << max << ")");

    if (min >= total) {
        const uint32_t request = min - total;
        if (request > 0)
            LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Request TEP (" << request << ")");
        else
            LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Reset resource request to 0 since current TEP "
                                    "meets minimum TEP required.");
        // Also called with a request of 0, which withdraws an earlier request that is no longer
        // needed.
        m_arm->adjustResourceRequest(request, static_cast<int32_t>(total));
        return;
    }
    if (m_taskLowWaterMark == 0) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark No need to release any tep.");
        return;
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Should release TEP ("
                                << static_cast<int64_t>(total) - static_cast<int64_t>(max) << ")");
    if (total <= max) return;
    // Lowered even if too few instance managers are free to reach max. The sessions then deserve
    // fewer than they hold, and keepsBoundTep makes them give up the surplus between passes.
    totals.m_leftoverTeps = std::min(max, total);
    std::vector<Ref<IVorTep>> released;
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        if (m_mixedCpuFactors) m_freeTeps.sort(compareCpuFactor);
        // The slowest ones go first.
        for (uint32_t wanted = total - max; wanted > 0 && m_numFreeTeps > 0; --wanted) {
            released.push_back(m_freeTeps.back().m_tep);
            m_freeTeps.pop_back();
            // The count is kept beside the list and must change with it under the same lock, since
            // other code tests the count instead of the list.
            --m_numFreeTeps;
        }
    }
    if (released.empty()) return;
    LOG4CXX_DEBUG(logger(), "R_Proportion::checkTaskWaterMark Actually release free TEP ("
                                << released.size() << "), reset resource request to 0.");
    // Called after the lock is dropped, on instance managers that have already left the free list,
    // so no later assignment can pick them.
    m_arm->onReleaseResources(released);
}

bool R_Proportion::allocateDesiredShare(ProportionScheduleInfo& totals, SessionList& ready, SessionList& scheduled) {
    // A reference into the totals: what this step does not hand out is what
    // allocateTepByUnusedShare finds there.
    uint32_t& left = totals.m_leftoverTeps;
    LOG4CXX_DEBUG(logger(), "R_Proportion::allocateDesiredShare Schedule Info : total tep - "
                                << left << " ; total ready sessions - " << ready.size() << " ; total priority - "
                                << totals.m_totalPriority);
    uint32_t priorities = totals.m_totalPriority;
    // Cycles: the leftover split by priority among the sessions still ready;
    // fractions stay in the shares for the next cycle.
    while (left != 0) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::allocateDesiredShare Schedule left over tep ("
                                    << left << ") to ready sessions (" << ready.size() << ") with total priority ("
                                    << priorities << ")");
        // Both figures are fixed for the cycle. Using left itself, which shrinks within the cycle,
        // would give later sessions less than their priority earns.
        const float cycleTeps = static_cast<float>(left);
        const float cyclePriorities = static_cast<float>(priorities);
        uint32_t satisfied = 0;
        for (auto it = ready.begin(); it != ready.end() && left != 0;) {
            SessionScheduleInfo& info = *it;
            const uint32_t id = info.m_ssn->getId();
            // Example with 10 to share, priorities 1 and 3, and 1 and 20 tasks. The first session
            // earns 2.5, needs 1 and is done; the second earns 7.5 and gets 7, leaving 2. In the
            // next cycle it alone earns 2 more, reaches 9.5 and gets 9, leaving 0.
            const float share = static_cast<float>(static_cast<double>(info.m_share) +
                                                   static_cast<double>(info.m_priority) * cycleTeps / cyclePriorities);
            const float need = static_cast<float>(info.m_tasks);
            LOG4CXX_DEBUG(logger(), "R_Proportion::allocateDesiredShare Session <"
                                        << id << "> needs TEP share (" << need << "), deserves share (" << share
                                        << ")");
            const float held = need < share ? need : share;
            info.m_share = held;
            const uint32_t whole = static_cast<uint32_t>(held);
            // Only the growth since the previous cycle is charged. The cap at left keeps the
            // unsigned subtraction below from wrapping.
            const uint32_t extra = std::min(whole - info.m_eligibleTeps, left);
            info.m_eligibleTeps = whole;
            LOG4CXX_DEBUG(logger(), "R_Proportion::allocateDesiredShare Session <"
                                        << id << "> is allocated extra TEP (" << extra << "), now it has eligible TEP ("
                                        << info.m_eligibleTeps << ") with eligible share (" << info.m_share
                                        << "), currently it owns TEP (" << info.m_ownedTeps << ")");
            left -= extra;
            // A satisfied session leaves the ready list, so its priority no longer dilutes the
            // others' shares in the next cycle.
            if (info.m_eligibleTeps == info.m_tasks) {
                satisfied += info.m_priority;
                scheduled.push_back(info);
                it = ready.erase(it);
                continue;
            }
            if (info.m_eligibleTeps > info.m_tasks)
                LOG4CXX_ERROR(logger(), "R_Proportion::allocateDesiredShare bad schededuling ...");
            ++it;
        }
        priorities -= satisfied;
        // If nobody was satisfied, no priority was freed and what is left comes from fractions.
        // Three equal sessions sharing 2 earn about 0.67 each, get 0, and the 2 go on to
        // allocateTepByUnusedShare.
        if (satisfied == 0 || ready.empty()) break;
    }
    return !ready.empty();
}

void R_Proportion::allocateTepByUnusedShare(ProportionScheduleInfo& totals, SessionList& ready,
                                            SessionList& scheduled) {
    uint32_t& left = totals.m_leftoverTeps;
    LOG4CXX_DEBUG(logger(), "R_Proportion::allocateTepByUnusedShare Allocate the left over tep : total tep - "
                                << left << " ; total ready sessions - " << ready.size());
    ready.sort(orkRProportionPassCompareShare);
    // Not sorted again: the rest go one at a time, in turn.
    while (left != 0 && !ready.empty()) {
        // Sessions come off the front and return to the back, so each gets one before any gets a
        // second. With 2 left and three sessions waiting, the first two in share order get one
        // each.
        SessionScheduleInfo info = ready.front();
        ready.pop_front();
        ++info.m_eligibleTeps;
        info.m_share += 1.0f;
        --left;
        LOG4CXX_DEBUG(logger(), "R_Proportion::allocateTepByUnusedShare Session <"
                                    << info.m_ssn->getId() << "> got one more TEP share, now it has eligible TEP - "
                                    << info.m_eligibleTeps);
        if (info.m_eligibleTeps < info.m_tasks)
            ready.push_back(info);
        else
            scheduled.push_back(info);
    }
}

void R_Proportion::scheduleFini(SessionList& ready, SessionList& scheduled) {
    LOG4CXX_DEBUG(logger(), "R_Proportion::scheduleFini Entered:...");
    // Sessions still short of their needs are joined too, even with nothing new to receive,
    // because assignTo is also what stores their new counts. The splice leaves ready empty.
    scheduled.splice(scheduled.end(), ready);
    scheduled.sort(orkRProportionPassComparePriority);
}

void R_Proportion::assignService(SessionList& scheduled) { assignTo(scheduled, true, "R_Proportion", logger()); }

void R_Proportion::assignTo(SessionList& scheduled, bool removeIfIdle, const char* owner,
                            const log4cxx::LoggerPtr& log) {
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        if (m_mixedCpuFactors) m_freeTeps.sort(compareCpuFactor);
    }
    LOG4CXX_DEBUG(log, owner << "::assignService Assign scheduled sessions - " << scheduled.size());
    for (SessionScheduleInfo& info : scheduled) {
        const uint32_t id = info.m_ssn->getId();
        // The count taken in scheduleInit, not asked again. A session that already holds more than
        // it deserves skips the loop; nothing is taken from it here.
        uint32_t owned = info.m_ownedTeps;
        LOG4CXX_DEBUG(log, owner << "::assignService Session <" << id << "> currently owns tep (" << owned
                                                                        << "), deserves tep (" << info.m_eligibleTeps
                                                                        << ")");
        while (owned < info.m_eligibleTeps) {
            TepScheduleInfo record;
            {
                std::lock_guard<PolicyLock> guard(m_freeTepsLock);
                // Leaves just this session's loop. The sessions after it still pass through, so
                // that their shares and counts are stored.
                if (m_numFreeTeps == 0) break;
                record = m_freeTeps.front();
                m_freeTeps.pop_front();
                --m_numFreeTeps;
            }
            record.m_ssnId = id;
            const ACE_CString tepId = record.m_tep->getTepId();
            {
                std::lock_guard<PolicyLock> guard(m_boundTepsLock);
                // Recorded as bound before the session is offered the instance manager, so that a
                // lookup by id made once the session has it finds the record.
                m_boundTeps[tepId] = record;
            }
            LOG4CXX_DEBUG(log, owner << "::assignService Assign tep <" << tepId.c_str() << "> to session <"
                                                                               << id << ">");
            // A refusal is undone by removing the bound record and adding the instance manager
            // back to the policy, where the next session can get it. The break stops the same
            // session from being offered another in this pass.
            if (!info.m_ssn->addResource(record.m_tep, removeIfIdle)) {
                bool suspendPending = false;
                removeBoundedResource(record.m_tep, suspendPending, false);
                addResource(record.m_tep);
                LOG4CXX_DEBUG(log, owner << "::assignService Session <" << id
                                                                                << "> doesn't allow to add resource!");
                break;
            }
            ++owned;
        }
        info.m_ownedTeps = owned;
        updateScheduledSsnInfo(info);
    }
}

void R_Proportion::updateScheduledSsnInfo(const SessionScheduleInfo& ssnInfo) {
    if (!ssnInfo.m_ssn) {
        vor::assertFailed("ssnInfo.m_ssn != 0", "OrkR_Proportion", __LINE__);
        vor::throwError(ORK_R_PROPORTION_PASS_SESSION_MISSING, "", VOR_LOCATION);
    }
    const uint32_t id = ssnInfo.m_ssn->getId();
    std::lock_guard<PolicyLock> guard(m_sessionsLock);
    auto found = m_sessions.find(id);
    // The session was removed while the pass ran. Inserting it again would bring back a session
    // the policy has already let go.
    if (found == m_sessions.end()) return;
    found->second.m_share = ssnInfo.m_share;
    found->second.m_eligibleTeps = ssnInfo.m_eligibleTeps;
    found->second.m_ownedTeps = ssnInfo.m_ownedTeps;
    LOG4CXX_DEBUG(logger(), "R_Proportion::updateScheduledSsnInfo Session <" << id << "> owns tep ("
                                                                             << ssnInfo.m_ownedTeps << "), deserves tep ("
                                                                             << ssnInfo.m_eligibleTeps << ")");
}
