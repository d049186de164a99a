// The minimum-services policy's settings, its scheduling thread, the
// operations that feed it with sessions and instance managers, and the
// small bookkeeping steps its pass and its release rest on.
#include "servers/ork/policies/OrkR_MinServices.h"

#include "servers/ork/contracts/TaskRoadSettings.h"
#include "servers/ork/policies/OrkR_MinServicesState.h"
#include "servers/ork/policies/PolicyBook.h"
#include "servers/ork/policies/PolicyOrders.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "messaging/aio/CompletionEngine.h"
#include "base/VorLogger.h"

namespace {

// Takes in the settings, the sessions and the news of more tasks for a policy whose passes run on
// a scheduling thread. init reads the profile and starts that thread; addSession then records
// sessions in a map keyed by id, and onMoreTask wakes the thread when a pass could help. Results
// are written back through updateScheduledSsnInfo. Sessions are asked for their values before a
// container lock is taken, and a few values are kept per process, not per policy.
const int32_t ORK_R_MIN_SERVICES_ARM_MISSING = static_cast<int32_t>(0x89007d19);      // 32025

}  // namespace

namespace minservices {

std::atomic<float> firstCpuFactor{0.0f};
std::mutex warningLock;
uint32_t warnedTotalTeps = 0;
uint32_t warnedTotalMinServices = 0;
bool warnAgain = true;

}  // namespace minservices

VOR_LOGGER_REF(MinServicesTraits::logger, "ork.policy.R_MinimumServices")

std::atomic<float>& MinServicesTraits::firstCpuFactor() { return minservices::firstCpuFactor; }

// The cpu factor is atomic and needs no lock; the three warning values are reset under one lock so
// that they change together.
void R_MinServices::resetProcessState() {
    minservices::firstCpuFactor = 0.0f;
    std::lock_guard<std::mutex> guard(minservices::warningLock);
    minservices::warnedTotalTeps = 0;
    minservices::warnedTotalMinServices = 0;
    minservices::warnAgain = true;
}

// A missing arm throws before any setting changes or the thread starts.
void R_MinServices::init(Ref<IARM> arm) {
    LOG4CXX_DEBUG(logger(), "R_MinServices::init Entered:...");
    if (!arm) vor::throwError(ORK_R_MIN_SERVICES_ARM_MISSING, "", VOR_LOCATION);
    m_arm = arm;
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    m_taskHighWaterMark = profile->getTaskHighWaterMark();
    m_taskLowWaterMark = profile->getTaskLowWaterMark();
    m_sessionSchedulingInterval = static_cast<int32_t>(profile->getSessionSchedulingInterval());
    // Without pre-start the member keeps the value it had.
    if (profile->isPreStartApplication()) m_numOfPreloadedServices = profile->getNumOfPreloadedServices();
    LOG4CXX_DEBUG(logger(), "R_MinServices::init taskHighWaterMark = "
                                << m_taskHighWaterMark << " taskLowWaterMark = " << m_taskLowWaterMark
                                << " sessionSchedulingInterval = " << m_sessionSchedulingInterval
                                << " numOfPreloadedServices = " << m_numOfPreloadedServices);
    m_lastFreedFirst = taskroad::lastFreedFirst();
    if (m_lastFreedFirst)
        LOG4CXX_DEBUG(logger(), "R_MinServices::init the instance manager freed last is bound first ("
                                    << taskroad::LAST_FREED_FIRST_SETTING << ")");
    // Started last, so that the thread finds the arm, the water marks and the order of the free
    // list already set.
    startThread();
    LOG4CXX_DEBUG(logger(), "R_MinServices::init Finished:...");
}

// Unless the factors are mixed the list keeps its present order, and the cost of sorting is saved.
void R_MinServices::sortFreeTepsByCpuFactor() {
    if (m_mixedCpuFactors) m_freeTeps.sort(policyorder::compareCpuFactor<MinServicesTepScheduleInfo>);
}

void R_MinServices::addSession(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    MinServicesSessionScheduleInfo info;
    info.m_ssn = session;
    info.m_priority = static_cast<uint32_t>(session->getPriority());
    info.m_minServices = static_cast<uint32_t>(session->getMinServices());
    const uint32_t id = session->getId();
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        // Assignment replaces an entry with the same id, so adding a session again discards the
        // share and the counts that earlier passes stored for it.
        m_sessions[id] = info;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::addSession Added session <" << id << ">");
}

// Wakes the thread only if a pass could change something. A session that already has an instance
// manager needs no wake, since that one can ask for its next task; with nothing free there is
// nothing to hand out.
void R_MinServices::onMoreTask(const Ref<ISSN>& session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    if (session->getNumTeps() != 0) {
        LOG4CXX_DEBUG(logger(),
                      "R_MinServices::onMoreTask Session <" << session->getId() << "> already got resource, return.");
        return;
    }
    int32_t free = 0;
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        // Only a snapshot: the count may change once the lock is released. If the free one has
        // gone by then, the cost is a pass that finds none.
        free = m_numFreeTeps;
    }
    if (free != 0) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::onMoreTask more tasks triggered scheduling.");
        wake();
    } else {
        LOG4CXX_DEBUG(logger(), "R_MinServices::onMoreTask more tasks come, but no free resource currently.");
    }
}

// Carries a pass's results from its working copy back to the stored entry.
void R_MinServices::updateScheduledSsnInfo(const MinServicesSessionScheduleInfo& ssnInfo) {
    if (!ssnInfo.m_ssn) missingSession("ssnInfo.m_ssn != 0", __LINE__);
    const uint32_t id = ssnInfo.m_ssn->getId();
    std::lock_guard<PolicyLock> guard(m_sessionsLock);
    auto found = m_sessions.find(id);
    // A session removed during the pass must stay removed; indexing the map here would insert it
    // again.
    if (found == m_sessions.end()) return;
    // Only the three results are copied. The stored priority and minServices keep their values,
    // whatever the pass did to its copy.
    found->second.m_share = ssnInfo.m_share;
    found->second.m_eligibleTeps = ssnInfo.m_eligibleTeps;
    found->second.m_ownedTeps = ssnInfo.m_ownedTeps;
    LOG4CXX_DEBUG(logger(), "R_MinServices::updateScheduledSsnInfo Session <"
                                << id << "> owns tep <" << ssnInfo.m_ownedTeps << ">, deserves tep <"
                                << ssnInfo.m_eligibleTeps << ">");
}

// Needs an entry with its session set, because the id is read from it once debug logging is on.
void R_MinServices::dumpSessionScheduleInfo(const MinServicesSessionScheduleInfo& ssnInfo) {
    if (!log4cxx::Logger::isDebugEnabledFor(logger())) return;
    LOG4CXX_DEBUG(logger(), "R_MinServices::dumpSessionScheduleInfo Session <"
                                << ssnInfo.m_ssn->getId() << "> occupied Tep <" << ssnInfo.m_ownedTeps
                                << " > eligible Tep <" << ssnInfo.m_eligibleTeps << " > minServices <"
                                << ssnInfo.m_minServices << " >. ");
}
