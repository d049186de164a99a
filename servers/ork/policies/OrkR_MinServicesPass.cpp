// One scheduling pass of the minimum-services policy: every session first
// gets its minServices; only the instance managers beyond their sum are
// shared by priority; the number held follows the task water marks but
// never falls below that sum; free instance managers go out round robin.
#include "servers/ork/policies/OrkR_MinServices.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "base/KeloI18n.h"
#include "servers/ork/policies/OrkR_MinServicesState.h"
#include "servers/ork/policies/PolicyOrders.h"
#include "base/VorException.h"
#include "base/VorLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

// The dump selector of the trace level.
constexpr int32_t ORK_R_MIN_SERVICES_PASS_DUMP_TRACE = 6;

// allocateTepByUnusedShare sorts with compareShare to pick who gets the odd instance managers.
// comparePriority orders both the shortage path of allocateMinServices and the final hand-out, so
// the two rank sessions alike.
const auto orkRMinServicesPassCompareShare = policyorder::compareShare<MinServicesSessionScheduleInfo>;
const auto comparePriority = policyorder::comparePriority<MinServicesSessionScheduleInfo>;

// Tasks over a water mark, rounded up. A quotient that reaches 2^32 has no
// count of its own: it is the largest count (rounding it up would wrap).
uint32_t tepsFor(uint32_t tasks, float mark) {
    // Callers pass only a mark above zero, so the division is defined. 10 tasks over a mark of 4
    // give 2.5 and so 3; no tasks give 0.
    const float quotient = static_cast<float>(tasks) / mark;
    // Tested before rounding because a float just below 2^32 is already a whole number, so ceil
    // cannot lift it past the limit and the cast stays defined.
    if (quotient >= 4294967296.0f) return UINT_MAX;
    return static_cast<uint32_t>(std::ceil(quotient));
}

// A total that stays at the largest count once it gets there.
void addCapped(uint32_t& total, uint32_t value) {
    // The comparison subtracts from the limit instead of adding, so it cannot wrap itself. With
    // total at UINT_MAX - 5, adding 4 gives UINT_MAX - 1, while adding 5 or more gives UINT_MAX.
    total = value >= UINT_MAX - total ? UINT_MAX : total + value;
}

}  // namespace

// The steps depend on their order: scheduleInit takes the counts, checkTaskWaterMark may lower
// what can be shared, the allocators set m_eligibleTeps, and only then are instance managers taken
// back from sessions and given out. The two session lists together hold each session once;
// sessions move between them by splicing.
void R_MinServices::pass() {
    VOR_GUARDED([&]() -> int32_t {
        MinServicesScheduleInfo totals;
        SessionList ready;
        // False means there is no session. scheduleInit has then already run the water mark check,
        // so nothing remains to be done except to arm the shortage warning again, even for totals
        // already reported.
        if (!scheduleInit(totals, ready)) {
            std::lock_guard<std::mutex> guard(minservices::warningLock);
            minservices::warnAgain = true;
            return 0;
        }
        // Has to precede the allocators: it cuts m_leftoverTeps down to the maximum and takes
        // surplus free instance managers off the list before any session can be promised them.
        checkTaskWaterMark(totals);
        SessionList scheduled;
        // With exactly as many instance managers as the sum of minServices there is nothing to
        // share by priority, so equality takes the other branch, though without the warning.
        if (totals.m_totalTeps > totals.m_totalMinServices) {
            // While allocateDesiredShare runs, m_eligibleTeps counts only what goes beyond
            // minServices. Whichever of the two methods finishes the job adds minServices once:
            // the first when it returns false, otherwise the second.
            if (allocateDesiredShare(totals, ready, scheduled)) allocateTepByUnusedShare(totals, ready, scheduled);
        } else {
            if (totals.m_totalTeps < totals.m_totalMinServices) warnMinServicesShortage(totals);
            allocateMinServices(totals, ready, scheduled);
        }
        // Looks only at the scheduled list. Sessions still in ready can only come from
        // allocateMinServices and own less than their minServices, so they have nothing to give
        // back.
        reclaimIdleTepFromSession(scheduled);
        scheduleFini(ready, scheduled);
        assignServiceRoundRobin(scheduled);
        return 0;
    });
}

// Reports a shortage once per pair of totals. 5 instance managers against a sum of 8 are logged on
// the first pass and then kept quiet until either number changes or warnAgain is set.
void R_MinServices::warnMinServicesShortage(const MinServicesScheduleInfo& totals) {
    {
        // The lock covers just the comparison and the update of the remembered totals; it is
        // released before the text lookup, the log call and the event.
        std::lock_guard<std::mutex> guard(minservices::warningLock);
        if (!minservices::warnAgain && totals.m_totalTeps == minservices::warnedTotalTeps &&
            totals.m_totalMinServices == minservices::warnedTotalMinServices)
            return;
        minservices::warnedTotalTeps = totals.m_totalTeps;
        minservices::warnedTotalMinServices = totals.m_totalMinServices;
        minservices::warnAgain = false;
    }
    const ACE_CString teps(std::to_string(totals.m_totalTeps).c_str());
    const ACE_CString minServices(std::to_string(totals.m_totalMinServices).c_str());
    ACE_CString text;
    if (KeloI18n::instance()->i18n(vor::EVENT_SOA_MIN_SERVICES_SHORTAGE, vor::ArgList{teps, minServices}, text) < 0) {
        // The failed lookup may have left a pending error; it is taken and deleted here so that it
        // does not linger, and a fixed text is logged instead.
        delete vor::takeLastError();
        text = "ERROR";
    }
    LOG4CXX_WARN(logger(), text.c_str());
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(vor::EVENT_SOA_MIN_SERVICES_SHORTAGE, teps, minServices, "", "", ""));
    // The event's own failure is not the pass's concern.
    delete vor::takeLastError();
}

// A high water mark of zero or less switches the demand off, giving 0. With 10 tasks, a high mark
// of 5 asks for at least 2 and a low mark of 2 allows at most 5.
uint32_t R_MinServices::computeMinimumServices(uint32_t tasks) {
    return m_taskHighWaterMark > 0.0f ? tepsFor(tasks, m_taskHighWaterMark) : 0;
}

// A low water mark of zero or less means no ceiling. UINT_MAX stands for that, and scheduleInit
// and checkTaskWaterMark carry it through as a total that no count can exceed.
uint32_t R_MinServices::computeMaximalServices(uint32_t tasks) {
    return m_taskLowWaterMark > 0.0f ? tepsFor(tasks, m_taskLowWaterMark) : UINT_MAX;
}

// Takes a snapshot of the counts and sessions, turns session values into ranges the allocators can
// rely on, and sums them into totals. Later steps work on these copies, so sessions may change
// meanwhile; this is why the allocators guard their subtractions.
bool R_MinServices::scheduleInit(MinServicesScheduleInfo& totals, SessionList& ready) {
    uint32_t bound = 0;
    uint32_t free = 0;
    {
        // Both locks are held together so that the bound and free counts are read at one moment.
        // Code that nests these two locks must take them in this order, or it could deadlock with
        // this block.
        std::lock_guard<PolicyLock> boundGuard(m_boundTepsLock);
        std::lock_guard<PolicyLock> freeGuard(m_freeTepsLock);
        bound = static_cast<uint32_t>(m_boundTeps.size());
        free = static_cast<uint32_t>(m_numFreeTeps);
        // The walk over all bindings runs with both locks held, so it is limited to the most
        // detailed log level.
        if (vor::allEnabled(logger()))
            for (const auto& entry : m_boundTeps) {
                VOR_LOG_ALL(logger(), "R_MinServices::scheduleInit tep <" << entry.first.c_str()
                                                                          << "> bound to session <"
                                                                          << entry.second.m_ssnId << ">.");
                entry.second.m_tep->dump(ORK_R_MIN_SERVICES_PASS_DUMP_TRACE);
            }
    }
    totals.m_totalTeps = bound + free;
    // m_totalTeps stays as counted for the whole pass, while m_leftoverTeps is the working number
    // that the allocators spend.
    totals.m_leftoverTeps = totals.m_totalTeps;
    LOG4CXX_DEBUG(logger(), "R_MinServices::scheduleInit Entered: bound tep (" << bound << ") unbound tep (" << free
                                                                               << ")");
    std::map<uint32_t, MinServicesSessionScheduleInfo> sessions;
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        // Copied so that the session calls below run without m_sessionsLock held.
        sessions = m_sessions;
    }
    for (const auto& entry : sessions) {
        MinServicesSessionScheduleInfo info = entry.second;
        const Ref<ISSN>& session = info.m_ssn;
        const uint32_t id = entry.first;
        // Added in 64 bits because two 32-bit counts could overflow; the sum is clamped to the
        // range of m_tasks further down.
        const int64_t tasks = static_cast<int64_t>(session->getNumPending()) + session->getNumRunning();
        int32_t priority = session->getPriority();
        // A priority of at least 1 keeps the divisor in allocateDesiredShare above zero as long as
        // any session is still ready.
        if (priority <= 0) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::scheduleInit Session <"
                                        << id << "> has bad priority 0, set it default value 1.");
            priority = 1;
        }
        int32_t minServices = session->getMinServices();
        // A negative value would become a huge count once cast to unsigned and would swallow every
        // instance manager.
        if (minServices <= 0) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::scheduleInit Session <"
                                        << id << "> has bad minServices, set it default value 0.");
            minServices = 0;
        }
        info.m_priority = static_cast<uint32_t>(priority);
        info.m_share = 0;
        info.m_eligibleTeps = 0;
        info.m_ownedTeps = static_cast<uint32_t>(std::max(session->getNumTeps(), 0));
        info.m_tasks = static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(tasks, 0), UINT_MAX));
        info.m_minServices = static_cast<uint32_t>(minServices);
        // minServices is a floor under both limits, so few tasks cannot push a session's limits
        // below it. With minServices 4, 10 tasks and a high mark of 5, the computed 2 becomes 4.
        info.m_minimumServices = std::max(info.m_minServices, computeMinimumServices(info.m_tasks));
        info.m_maximalServices = std::max(info.m_minServices, computeMaximalServices(info.m_tasks));
        ready.push_back(info);

        totals.m_totalMinServices += info.m_minServices;
        totals.m_totalPriority += info.m_priority;
        totals.m_totalTasks += info.m_tasks;
        // One session without a countable demand makes the whole total uncountable. addCapped then
        // keeps it at UINT_MAX whatever later sessions add.
        if (info.m_minimumServices == UINT_MAX) {
            totals.m_totalMinimumServices = UINT_MAX;
            LOG4CXX_DEBUG(logger(), "R_MinServices::scheduleInit session <"
                                        << id << "> minimum services is UINT_MAX, so set m_totalMinimumServices as "
                                                 "UINT_MAX");
        } else {
            addCapped(totals.m_totalMinimumServices, info.m_minimumServices);
        }
        // Reached with the low water mark off, but also when the quotient is too large to count.
        // The total then exceeds or equals any m_totalTeps, so checkTaskWaterMark does not
        // release.
        if (info.m_maximalServices == UINT_MAX) {
            totals.m_totalMaximalServices = UINT_MAX;
            LOG4CXX_DEBUG(logger(), "R_MinServices::scheduleInittaskLowWaterMark is 0.0, session <"
                                        << id << "> maximal services is UINT_MAX, so set m_totalMaximalServices as "
                                                 "UINT_MAX,no need release the services");
        } else {
            addCapped(totals.m_totalMaximalServices, info.m_maximalServices);
        }
    }
    // pass returns early on false, so the water mark check runs here. With both session totals at
    // 0, only the preloaded number holds instance managers back: 5 held and 2 preloaded leave a
    // surplus of 3.
    if (ready.empty()) {
        checkTaskWaterMark(totals);
        return false;
    }
    return true;
}

// Compares the number held with a range from min to max. Below min it requests the difference,
// within the range it resets the request to 0, and above max it releases free instance managers
// and lowers what may be shared.
void R_MinServices::checkTaskWaterMark(MinServicesScheduleInfo& totals) {
    uint32_t& min = totals.m_totalMinimumServices;
    uint32_t& max = totals.m_totalMaximalServices;
    const uint32_t total = totals.m_totalTeps;
    // min and max are references into totals, so raising them to the preloaded number is also
    // visible to the caller.
    if (min < m_numOfPreloadedServices) {
        min = m_numOfPreloadedServices;
        LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Set minimum TEP number as number of pre-started "
                                "service <"
                                    << m_numOfPreloadedServices << ">.");
    }
    if (max < m_numOfPreloadedServices) {
        max = m_numOfPreloadedServices;
        LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Set maximum TEP number as number of pre-started "
                                "service ("
                                    << m_numOfPreloadedServices << ").");
    }
    // This is logged but not corrected. With min 6 and max 4, a total of 4 requests 2 more, and a
    // later total of 6 releases 2 again if they are free.
    if (max < min)
        LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Minimum TEP required ("
                                    << min << "> is higher Maximum TEP required <" << max
                                    << ">. Resource will be request/release frequently.");
    LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Total waitting task <"
                                << totals.m_totalTasks << "> current total minService <" << totals.m_totalMinServices
                                << "> current TEP <" << total << ">, min TEP <" << min << ">, max TEP <" << max
                                << ">");
    if (total <= max) {
        uint32_t request = 0;
        if (total < min) {
            request = min - total;
            LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Request TEP <" << request << ">");
        } else {
            LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Reset resource request to 0 since current TEP "
                                    "meets minimum TEP required.");
        }
        // Also called with a request of 0, since a request from an earlier pass has to be
        // withdrawn once the minimum is met.
        m_arm->adjustResourceRequest(request, static_cast<int32_t>(total));
        return;
    }
    // With this mark at zero every session has a maximum of UINT_MAX, so this point is reached
    // only when there are no sessions and max is just the preloaded number.
    if (m_taskLowWaterMark == 0.0f) {
        LOG4CXX_DEBUG(logger(),
                      "R_MinServices::checkTaskWaterMark No need to release any tep for m_taskLowWaterMark = 0.0 ");
        return;
    }
    const uint32_t surplus = total - max;
    LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Should release TEP <" << surplus << ">");
    // Lowered by the full surplus even if fewer are free. With 10 held and max 7, the sessions
    // share 7; bound instance managers beyond that show up as surplus in
    // reclaimIdleTepFromSession.
    totals.m_leftoverTeps = std::min(total, max);
    std::vector<Ref<IVorTep>> released;
    // May yield fewer than asked for, or none, because bound instance managers are not touched
    // here.
    takeFreeTepsForRelease(surplus, released);
    if (released.empty()) return;
    LOG4CXX_DEBUG(logger(), "R_MinServices::checkTaskWaterMark Actually release free TEP <"
                                << released.size() << ">, reset resource request to 0.");
    m_arm->onReleaseResources(released);
}

void R_MinServices::takeFreeTepsForRelease(uint32_t count, std::vector<Ref<IVorTep>>& released) {
    // The sort, the list and m_numFreeTeps all change under this lock. The count must match the
    // list, because offerFreeTep checks only the count before it takes the front entry.
    std::lock_guard<PolicyLock> guard(m_freeTepsLock);
    sortFreeTepsByCpuFactor();
    // From the back: the slowest, or else the latest added.
    for (uint32_t wanted = count; wanted > 0 && m_numFreeTeps > 0; --wanted) {
        released.push_back(m_freeTeps.back().m_tep);
        m_freeTeps.pop_back();
        --m_numFreeTeps;
    }
}

// Handles totals that do not exceed the sum of minServices. Sessions at or above their minServices
// are cut to it and scheduled; the rest keep what they own and are topped up in priority order.
// Example: 10 in total, A owns 2 of 6, B owns 8 of 4. A reserves 2 and B reserves 4, which leaves
// 4 to bring A to 6.
bool R_MinServices::allocateMinServices(MinServicesScheduleInfo& totals, SessionList& ready, SessionList& scheduled) {
    uint32_t& left = totals.m_leftoverTeps;
    LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices Schedule Info : total tep - "
                                << left << " ; total ready sessions - " << ready.size() << " ; total minServices - "
                                << totals.m_totalMinServices);
    for (auto it = ready.begin(); it != ready.end();) {
        MinServicesSessionScheduleInfo& info = *it;
        const uint32_t id = info.m_ssn->getId();
        const uint32_t owned = info.m_ownedTeps;
        const uint32_t min = info.m_minServices;
        if (owned < min) {
            info.m_eligibleTeps = owned;
            // What a session already owns is counted for it first, so a shortage does not take it
            // away in favour of a higher priority. The min keeps the unsigned value from wrapping
            // if sessions report more than was counted.
            left -= std::min(owned, left);
            LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices Session <"
                                        << id << "> Occupied <" << owned << "> minServices <" << min
                                        << ">, this sessions need <" << min - owned
                                        << "> resource to meet it's minServices, keep it to ready session list to "
                                           "sort and get more resources!");
            ++it;
            continue;
        }
        info.m_eligibleTeps = min;
        left -= std::min(min, left);
        LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices Session <"
                                    << id << "> Occupied <" << owned << "> minServices <" << min
                                    << ">, meet minservices first, it release  <" << owned - min << ">");
        // The iterator has to step on before the splice moves its node, otherwise the loop would
        // carry on in the scheduled list.
        scheduled.splice(scheduled.end(), ready, it++);
    }
    if (ready.empty()) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices ready session list is null ! ");
        return true;
    }
    ready.sort(comparePriority);
    LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices Schedule left over tep <"
                                << left << "> to ready sessions <" << ready.size() << "> total minServices <"
                                << totals.m_totalMinServices
                                << ">. Sort the session list based on priority and then submit time! ");
    while (left > 0 && !ready.empty()) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices Schedule left over tep <"
                                    << left << "> to ready sessions <" << ready.size() << "> total minServices <"
                                    << totals.m_totalMinServices << ">");
        while (left > 0 && !ready.empty()) {
            MinServicesSessionScheduleInfo& info = ready.front();
            // Cannot wrap, because only sessions owning less than minServices stayed in ready. The
            // front session is filled before the next gets any: with 3 left and needs of 2 and 4,
            // they receive 2 and 1.
            const uint32_t given = std::min(info.m_minServices - info.m_ownedTeps, left);
            info.m_eligibleTeps += given;
            left -= given;
            LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices Session <"
                                        << info.m_ssn->getId() << "> minServices is <" << info.m_minServices
                                        << "> Occupied <" << info.m_ownedTeps << "> To meet minServices, allocated <"
                                        << given << "> services to this session! now it has eligible TEP <"
                                        << info.m_eligibleTeps << "> ");
            scheduled.splice(scheduled.end(), ready, ready.begin());
        }
    }
    // The copy of the session map and the dumps serve the log alone, so they are skipped unless
    // debug output is on.
    if (log4cxx::Logger::isDebugEnabledFor(logger())) {
        std::map<uint32_t, MinServicesSessionScheduleInfo> sessions;
        {
            std::lock_guard<PolicyLock> guard(m_sessionsLock);
            sessions = m_sessions;
        }
        for (const auto& entry : sessions) dumpSessionScheduleInfo(entry.second);
        for (const MinServicesSessionScheduleInfo& info : scheduled) dumpSessionScheduleInfo(info);
        if (ready.empty()) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::allocateMinServices ready session list is null ! ");
            return false;
        }
        for (const MinServicesSessionScheduleInfo& info : ready) dumpSessionScheduleInfo(info);
    }
    return !ready.empty();
}

// Sets aside every session's minServices, then splits the rest by priority up to each session's
// need. A true result means sessions with unmet need remain in ready and minServices has not been
// added yet, so allocateTepByUnusedShare must follow.
bool R_MinServices::allocateDesiredShare(MinServicesScheduleInfo& totals, SessionList& ready, SessionList& scheduled) {
    uint32_t& left = totals.m_leftoverTeps;
    for (auto it = ready.begin(); it != ready.end();) {
        MinServicesSessionScheduleInfo& info = *it;
        LOG4CXX_DEBUG(logger(), "R_MinServices::allocateDesiredShare Session <"
                                    << info.m_ssn->getId() << "> minServices <" << info.m_minServices
                                    << ">, meet minservices first <" << info.m_minServices << ">");
        // From here on m_tasks holds just the tasks beyond minServices: 10 tasks with minServices
        // 4 become 6.
        if (info.m_minServices < info.m_tasks) {
            info.m_tasks -= info.m_minServices;
            ++it;
            continue;
        }
        // A session covered by its minServices takes no part in the split, so its priority leaves
        // the divisor; otherwise its portion would go to nobody.
        totals.m_totalPriority -= info.m_priority;
        scheduled.splice(scheduled.end(), ready, it++);
    }
    // The whole sum is set aside, including minServices of sessions that have too few tasks to use
    // them.
    left -= std::min(totals.m_totalMinServices, left);
    LOG4CXX_DEBUG(logger(), "R_MinServices::allocateDesiredShare Finished the minServices part!  start free resource "
                            "float:  Schedule Info : free tep - "
                                << left << " ; total ready sessions - " << ready.size() << " ; total priority - "
                                << totals.m_totalPriority);
    uint32_t priorities = totals.m_totalPriority;
    // Rounds: the leftover split by priority among the sessions still ready;
    // fractions stay in the shares for the next round.
    while (left > 0) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::allocateDesiredShare Schedule left over tep ("
                                    << left << ") to ready sessions (" << ready.size() << ") with total priority ("
                                    << priorities << ")");
        // Fixed for the round, because left shrinks inside the loop and later sessions would
        // otherwise be measured against a smaller pot than earlier ones.
        const float roundTeps = static_cast<float>(left);
        const float roundPriorities = static_cast<float>(priorities);
        uint32_t completed = 0;
        for (auto it = ready.begin(); it != ready.end() && left > 0;) {
            MinServicesSessionScheduleInfo& info = *it;
            const uint32_t id = info.m_ssn->getId();
            const float desired = static_cast<float>(static_cast<double>(info.m_share) +
                                                     static_cast<double>(roundTeps) * info.m_priority / roundPriorities);
            const float need = static_cast<float>(info.m_tasks);
            LOG4CXX_DEBUG(logger(), "R_MinServices::allocateDesiredShare Session <"
                                        << id << "> Besides the minServices, needs TEP share <" << need
                                        << "> Besides the minServices, deserves share <" << desired << ">");
            // Capped at the need, so that a session can end exactly on its task count and leave
            // the list below.
            info.m_share = std::min(need, desired);
            const uint32_t whole = static_cast<uint32_t>(info.m_share);
            // Only the increase over earlier rounds is charged to left, since the share is
            // cumulative. It does not fall between rounds, so the difference is not negative.
            const uint32_t grant = std::min(whole - info.m_eligibleTeps, left);
            info.m_eligibleTeps = whole;
            LOG4CXX_DEBUG(logger(), "R_MinServices::allocateDesiredShare Session <"
                                        << id << "> is allocated extra TEP <" << grant << "> the minServices is <"
                                        << info.m_minServices << ">, Besides the minServices, now it has eligible TEP <"
                                        << info.m_eligibleTeps << "> with eligible share <" << info.m_share
                                        << ">, currently it owns TEP <" << info.m_ownedTeps << ">");
            left -= grant;
            if (info.m_eligibleTeps == info.m_tasks) {
                completed += info.m_priority;
                scheduled.splice(scheduled.end(), ready, it++);
                continue;
            }
            if (info.m_eligibleTeps > info.m_tasks)
                LOG4CXX_ERROR(logger(), "R_MinServices::allocateDesiredShare bad schededuling ...");
            ++it;
        }
        priorities -= completed;
        // If nobody finished, another round would only split rounding remains, which are handed
        // out whole elsewhere: 10 left for three equal priorities gives 3 each and leaves 1. If
        // ready is empty, the remaining priorities are 0 and there is nobody to divide for.
        if (completed == 0 || ready.empty()) break;
    }
    if (!ready.empty()) return true;
    for (MinServicesSessionScheduleInfo& info : scheduled) info.m_eligibleTeps += info.m_minServices;
    return false;
}

// Hands out the whole units that rounding left over, one per turn, to sessions with unmet need,
// and then completes the eligible counts of all sessions.
bool R_MinServices::allocateTepByUnusedShare(MinServicesScheduleInfo& totals, SessionList& ready,
                                             SessionList& scheduled) {
    uint32_t& left = totals.m_leftoverTeps;
    LOG4CXX_DEBUG(logger(), "R_MinServices::allocateTepByUnusedShare Allocate the left over tep : total tep - "
                                << left << " ; total ready sessions - " << ready.size());
    ready.sort(orkRMinServicesPassCompareShare);
    // Not sorted again: the rest go one at a time, in turn.
    while (left > 0 && !ready.empty()) {
        MinServicesSessionScheduleInfo& info = ready.front();
        ++info.m_eligibleTeps;
        // The share rises together with the count, so the two stay consistent when the session
        // information is written back.
        info.m_share += 1.0f;
        --left;
        LOG4CXX_DEBUG(logger(), "R_MinServices::allocateTepByUnusedShare Session <"
                                    << info.m_ssn->getId() << "> got one more TEP share, now besides the minService <"
                                    << info.m_minServices << "> it has eligible TEP <" << info.m_eligibleTeps << ">");
        // A session that still needs more goes to the back of the queue and waits until the others
        // have had their turn.
        if (info.m_eligibleTeps < info.m_tasks)
            ready.splice(ready.end(), ready, ready.begin());
        else
            scheduled.splice(scheduled.end(), ready, ready.begin());
    }
    // Sessions whose need is still unmet when left runs out join the list as well, so that the
    // addition below reaches every session exactly once.
    scheduled.splice(scheduled.end(), ready);
    for (MinServicesSessionScheduleInfo& info : scheduled) info.m_eligibleTeps += info.m_minServices;
    return false;
}

// Asks sessions for what they own beyond their entitlement. It runs before the hand-out, which
// reads the free count afresh.
void R_MinServices::reclaimIdleTepFromSession(SessionList& scheduled) {
    LOG4CXX_DEBUG(logger(), "R_MinServices::reclaimIdleTepFromSession enter ...");
    for (MinServicesSessionScheduleInfo& info : scheduled) {
        const uint32_t id = info.m_ssn->getId();
        const uint32_t keep = std::max(info.m_minServices, info.m_eligibleTeps);
        // Signed and 64 bits wide, so a session owning less than it may keep gives a negative
        // number instead of wrapping.
        const int64_t surplus = static_cast<int64_t>(info.m_ownedTeps) - keep;
        LOG4CXX_DEBUG(logger(), "R_MinServices::reclaimIdleTepFromSession Session <"
                                    << id << "> occupied Tep <" << info.m_ownedTeps << "> eligible Tep <"
                                    << info.m_eligibleTeps << "> minServices <" << info.m_minServices
                                    << "> return TEP <" << surplus << ">. ");
        if (surplus <= 0) continue;
        std::vector<Ref<IVorTep>> idle;
        // A session may return fewer than asked for. Owning 8 with 4 to keep, it is asked for 4;
        // if 3 come back, it still counts as owning 5, and assignServiceRoundRobin sees the
        // remaining excess.
        info.m_ssn->returnIdleTeps(idle, static_cast<uint32_t>(surplus));
        info.m_ownedTeps -= static_cast<uint32_t>(std::min<size_t>(idle.size(), info.m_ownedTeps));
        returnResources(idle);
        LOG4CXX_DEBUG(logger(), "R_MinServices::reclaimIdleTepFromSession After reclaime, Session <"
                                    << id << "> occupied Tep <" << info.m_ownedTeps << "> eligible Tep <"
                                    << info.m_eligibleTeps << "> minServices <" << info.m_minServices
                                    << "> return TEP <" << surplus << ">. ");
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::reclaimIdleTepFromSession leave ...");
}

// After a shortage, ready can still hold sessions that got nothing extra. They must join the list
// to be written back, and sorting the merged list sets who is served first.
void R_MinServices::scheduleFini(SessionList& ready, SessionList& scheduled) {
    scheduled.splice(scheduled.end(), ready);
    scheduled.sort(comparePriority);
}

// Moves one free instance manager to the session. False means none was free, and accepted is then
// left as it was. True with accepted false means the session refused and the binding was undone,
// so callers must check both.
bool R_MinServices::offerFreeTep(MinServicesSessionScheduleInfo& info, const char* operation, bool& accepted) {
    MinServicesTepScheduleInfo record;
    {
        // The two locks are taken one after the other, not nested, and neither is held while the
        // session is called. In between, the instance manager is in neither list.
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        if (m_numFreeTeps == 0) return false;
        record = m_freeTeps.front();
        m_freeTeps.pop_front();
        --m_numFreeTeps;
    }
    const uint32_t id = info.m_ssn->getId();
    record.m_ssnId = id;
    const ACE_CString tepId = record.m_tep->getTepId();
    {
        std::lock_guard<PolicyLock> guard(m_boundTepsLock);
        m_boundTeps[tepId] = record;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::" << operation << " Assign tep <" << tepId.c_str() << "> to session <"
                                              << id << ">");
    accepted = info.m_ssn->addResource(record.m_tep, false);
    if (accepted) {
        ++info.m_ownedTeps;
        return true;
    }
    bool suspendPending = false;
    // Undoes the binding before giving the instance manager back. This addResource is the policy's
    // own method, not the session's called above.
    removeBoundedResource(record.m_tep, suspendPending, false);
    addResource(record.m_tep);
    LOG4CXX_DEBUG(logger(), "R_MinServices::" << operation << " Session <" << id
                                              << "> doesn't allow to add resource!");
    return true;
}

// Gives one instance manager per visit. With 3 free, A lacking 3 and B lacking 1, the order is A,
// B, A, so A gets 2 and B gets 1. Each session is written back through updateScheduledSsnInfo on
// every way out.
void R_MinServices::assignServiceRoundRobin(SessionList& scheduled) {
    int32_t free = 0;
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        sortFreeTepsByCpuFactor();
        free = m_numFreeTeps;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin Assign scheduled sessions <"
                                << scheduled.size() << "> the unbonud tep is <" << free << ">");
    if (free == 0) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin there is no idle services, just update the "
                                "session scheduling infomation!");
        for (const MinServicesSessionScheduleInfo& info : scheduled) updateScheduledSsnInfo(info);
        return;
    }
    // A session leaves the list once, written back as it leaves.
    auto leave = [&](SessionList::iterator it) {
        updateScheduledSsnInfo(*it);
        return scheduled.erase(it);
    };
    auto settledLine = [&](const MinServicesSessionScheduleInfo& info) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin Session <"
                                    << info.m_ssn->getId() << "> currently owns tep <" << info.m_ownedTeps
                                    << ">, deserves tep <" << info.m_eligibleTeps
                                    << ">, remove this session from scheduled session list ");
    };
    uint32_t round = 0;
    bool freeLeft = true;
    while (!scheduled.empty() && freeLeft) {
        ++round;
        {
            std::lock_guard<PolicyLock> guard(m_freeTepsLock);
            free = m_numFreeTeps;
        }
        LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin Assign scheduled sessions <"
                                    << scheduled.size() << "> the assign round <" << round
                                    << "> the unbound tep is <" << free << ">");
        // Visits the sessions cyclically until a refusal starts a new round.
        auto it = scheduled.begin();
        bool refused = false;
        while (!scheduled.empty() && !refused) {
            // Wraps around to the front. The loop condition has already ruled out an empty list,
            // so the iterator can be dereferenced.
            if (it == scheduled.end()) it = scheduled.begin();
            MinServicesSessionScheduleInfo& info = *it;
            const uint32_t id = info.m_ssn->getId();
            LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin Session <"
                                        << id << "> currently owns tep <" << info.m_ownedTeps << ">, deserves tep <"
                                        << info.m_eligibleTeps << "> minService is <" << info.m_minServices << "> ");
            if (info.m_eligibleTeps == info.m_ownedTeps) {
                settledLine(info);
                it = leave(it);
            } else if (info.m_eligibleTeps < info.m_ownedTeps) {
                LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin Session <"
                                            << id << "> will release" << info.m_ownedTeps - info.m_eligibleTeps
                                            << "> services when current running task finished in getNextTask()!");
                // Nothing is taken back here: reclaiming has already run, and what remains above
                // the entitlement stays with the session for now.
                it = leave(it);
            } else {
                bool accepted = false;
                if (!offerFreeTep(info, "assignServiceRoundRobin", accepted)) {
                    // None left: every session still listed is written back as it stands.
                    for (const MinServicesSessionScheduleInfo& rest : scheduled) updateScheduledSsnInfo(rest);
                    // Clearing invalidates both the iterator and info, so the break must follow
                    // without touching either.
                    scheduled.clear();
                    freeLeft = false;
                    break;
                }
                if (!accepted) {
                    // A refusing session is dropped for this pass; keeping it would offer it the
                    // same thing again without end. The iterator is stale after this, and refused
                    // ends the inner loop before it is used again.
                    leave(it);
                    refused = true;
                    continue;
                }
                // Checked right after the grant, so a satisfied session leaves now instead of
                // waiting for another visit.
                if (info.m_eligibleTeps == info.m_ownedTeps) {
                    settledLine(info);
                    it = leave(it);
                } else {
                    ++it;
                }
            }
            if (scheduled.empty())
                LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin all sessions get eligible resource!");
        }
    }
    if (freeLeft) {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        freeLeft = m_numFreeTeps > 0;
    }
    if (freeLeft)
        LOG4CXX_DEBUG(logger(), "R_MinServices::assignServiceRoundRobin all sessions get enough resource!");
}

// Fills each session completely before moving to the next, so list order decides who goes short.
// With 3 free, A lacking 3 and B lacking 1, A takes all three, unlike in the round robin.
void R_MinServices::assignService(SessionList& scheduled) {
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        sortFreeTepsByCpuFactor();
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::assignService Assign scheduled sessions - " << scheduled.size());
    for (MinServicesSessionScheduleInfo& info : scheduled) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::assignService Session <"
                                    << info.m_ssn->getId() << "> currently owns tep <" << info.m_ownedTeps
                                    << ">, deserves tep <" << info.m_eligibleTeps << "> minService is <"
                                    << info.m_minServices << ">");
        while (info.m_ownedTeps < info.m_eligibleTeps) {
            bool accepted = false;
            // Stops for this session both when nothing is free and when it refuses. Without the
            // second case, a refusal would leave m_ownedTeps unchanged and the loop would not end.
            // The session is still written back below.
            if (!offerFreeTep(info, "assignService", accepted) || !accepted) break;
        }
        updateScheduledSsnInfo(info);
    }
}
