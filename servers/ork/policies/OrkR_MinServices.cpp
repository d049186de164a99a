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

const int32_t ORK_R_MIN_SERVICES_ARM_MISSING = static_cast<int32_t>(0x89007d19);      // 32025
const int32_t ORK_R_MIN_SERVICES_SESSION_MISSING = static_cast<int32_t>(0x89007d18);  // 32024
const int32_t ORK_R_MIN_SERVICES_LEASE_MISSING = static_cast<int32_t>(0x89007d1b);    // 32027
const int32_t ORK_R_MIN_SERVICES_INSTANCE_MISSING = static_cast<int32_t>(0x890084d1); // 34001

}  // namespace

namespace minservices {

std::atomic<float> firstCpuFactor{0.0f};
std::mutex warningLock;
uint32_t warnedTotalTeps = 0;
uint32_t warnedTotalMinServices = 0;
bool warnAgain = true;

}  // namespace minservices

VOR_LOGGER(R_MinServices::logger, "ork.policy.R_MinimumServices")

void R_MinServices::missingTep(const char* condition, long line) {
    vor::assertFailed(condition, "OrkR_MinServices", line);
    vor::throwError(ORK_R_MIN_SERVICES_INSTANCE_MISSING, "", vor::location("OrkR_MinServices", line));
}

void R_MinServices::missingSession(const char* condition, long line) {
    vor::assertFailed(condition, "OrkR_MinServices", line);
    vor::throwError(ORK_R_MIN_SERVICES_SESSION_MISSING, "", vor::location("OrkR_MinServices", line));
}

void R_MinServices::resetProcessState() {
    minservices::firstCpuFactor = 0.0f;
    std::lock_guard<std::mutex> guard(minservices::warningLock);
    minservices::warnedTotalTeps = 0;
    minservices::warnedTotalMinServices = 0;
    minservices::warnAgain = true;
}

void R_MinServices::init(Ref<IARM> arm) {
    LOG4CXX_DEBUG(logger(), "R_MinServices::init Entered:...");
    if (!arm) vor::throwError(ORK_R_MIN_SERVICES_ARM_MISSING, "", VOR_LOCATION);
    m_arm = arm;
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    m_taskHighWaterMark = profile->getTaskHighWaterMark();
    m_taskLowWaterMark = profile->getTaskLowWaterMark();
    m_sessionSchedulingInterval = static_cast<int32_t>(profile->getSessionSchedulingInterval());
    if (profile->isPreStartApplication()) m_numOfPreloadedServices = profile->getNumOfPreloadedServices();
    LOG4CXX_DEBUG(logger(), "R_MinServices::init taskHighWaterMark = "
                                << m_taskHighWaterMark << " taskLowWaterMark = " << m_taskLowWaterMark
                                << " sessionSchedulingInterval = " << m_sessionSchedulingInterval
                                << " numOfPreloadedServices = " << m_numOfPreloadedServices);
    m_lastFreedFirst = taskroad::lastFreedFirst();
    if (m_lastFreedFirst)
        LOG4CXX_DEBUG(logger(), "R_MinServices::init the instance manager freed last is bound first ("
                                    << taskroad::LAST_FREED_FIRST_SETTING << ")");
    startThread();
    LOG4CXX_DEBUG(logger(), "R_MinServices::init Finished:...");
}

void R_MinServices::startThread() {
    LOG4CXX_DEBUG(logger(), "R_MinServices::startThread Entered:...");
    m_scheduler.start([this] { schedulingThread(); });
    LOG4CXX_DEBUG(logger(), "R_MinServices::startThread Finished:...");
}

void R_MinServices::stopThread() {
    LOG4CXX_DEBUG(logger(), "R_MinServices::stopThread Entered:...");
    m_scheduler.stop();
    LOG4CXX_DEBUG(logger(), "R_MinServices::stopThread Finished:...");
}

bool R_MinServices::wake() {
    m_scheduler.wake();
    return true;
}

void R_MinServices::schedulingThread() {
    try {
        LOG4CXX_DEBUG(logger(), "R_MinServices::schedulingThread Min Services Scheduling ...");
        for (;;) {
            try {
                // What a pass sends goes out at once and completes here when
                // the pass ends, holding no lock, not on a messaging thread
                // woken for each send (a second message to the same instance
                // manager would wait for that thread).
                aio::CallerCompletions sendCompletions;
                pass();
            } catch (...) {
                LOG4CXX_DEBUG(logger(), "R_MinServices::schedulingThread catch exception ...");
            }
            if (m_scheduler.waitNext(m_sessionSchedulingInterval)) break;
        }
    } catch (VorException* exception) {
        vor::storeCaught(exception);
    } catch (const std::exception& exception) {
        vor::storeCaught(exception, VOR_LOCATION);
    } catch (...) {
        vor::storeCaughtUnknown(VOR_LOCATION);
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::schedulingThread Min Services Scheduling Exit ...");
}

void R_MinServices::destory() {
    LOG4CXX_DEBUG(logger(), "R_MinServices::destory Entered:...");
    const bool onSchedulingThread = m_scheduler.isSchedulingThread();
    VOR_ASSERT(!onSchedulingThread);
    // The thread cannot wait for itself to end: the policy stays as it is.
    if (onSchedulingThread) return;
    stopThread();
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        m_sessions.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        m_freeTeps.clear();
        m_numFreeTeps = 0;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_boundTepsLock);
        m_boundTeps.clear();
    }
    m_arm = Ref<IARM>();
    LOG4CXX_DEBUG(logger(), "R_MinServices::destory Finished:...");
    delete this;
}

void R_MinServices::addResource(Ref<IVorTep> tep) {
    if (!tep) missingTep("tep != 0", __LINE__);
    const ACE_CString tepId = tep->getTepId();
    if (!tep->isAvailable()) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::addResource tepId: <" << tepId.c_str()
                                                                      << "> not valid.  Not added to policy");
        return;
    }
    Ref<IXrmRes> lease = tep->getXrmRes();
    if (!lease) {
        vor::assertFailed("xrmRes != 0", "OrkR_MinServices", __LINE__);
        vor::throwError(ORK_R_MIN_SERVICES_LEASE_MISSING, "", VOR_LOCATION);
    }
    MinServicesTepScheduleInfo record;
    record.m_tep = tep;
    record.m_cpuFactor = lease->getCpuFactor();
    recordCpuFactor(record.m_cpuFactor);

    size_t held = 0;
    {
        // Both collections at once (bound before free): an instance manager
        // the policy already holds must not get a second record, which a
        // pass could hand to a second session.
        std::lock_guard<std::recursive_mutex> boundGuard(m_boundTepsLock);
        std::lock_guard<std::recursive_mutex> freeGuard(m_freeTepsLock);
        if (m_boundTeps.count(tepId) != 0 || !m_freeTeps.add(record, m_lastFreedFirst)) {
            LOG4CXX_DEBUG(logger(), "R_MinServices::addResource tep <" << tepId.c_str()
                                                                       << "> is already in the policy, not added again.");
            return;
        }
        ++m_numFreeTeps;
        held = m_boundTeps.size() + static_cast<size_t>(m_numFreeTeps);
    }
    bool sessionsExist = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        sessionsExist = !m_sessions.empty();
    }
    if (sessionsExist && held == 1) {
        LOG4CXX_DEBUG(logger(),
                      "R_MinServices::addResource First tep to add in while sessions are pending, start scheduling .");
        wake();
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::addResource Added tep <" << tepId.c_str() << "> with cpu factor <"
                                                                     << record.m_cpuFactor << ">");
}

void R_MinServices::recordCpuFactor(float cpuFactor) {
    float first = minservices::firstCpuFactor.load();
    if (first == 0.0f) {
        // Only the first caller to find it unset sets it.
        minservices::firstCpuFactor.compare_exchange_strong(first, cpuFactor);
        return;
    }
    if (cpuFactor != first) m_mixedCpuFactors = true;
}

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
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        m_sessions[id] = info;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::addSession Added session <" << id << ">");
}

void R_MinServices::removeSession(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    const uint32_t id = session->getId();
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        removed = m_sessions.erase(id) != 0;
    }
    if (removed) LOG4CXX_DEBUG(logger(), "R_MinServices::removeSession Removed session <" << id << ">");
}

void R_MinServices::onMoreTask(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    if (session->getNumTeps() != 0) {
        LOG4CXX_DEBUG(logger(),
                      "R_MinServices::onMoreTask Session <" << session->getId() << "> already got resource, return.");
        return;
    }
    int32_t free = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        free = m_numFreeTeps;
    }
    if (free != 0) {
        LOG4CXX_DEBUG(logger(), "R_MinServices::onMoreTask more tasks triggered scheduling.");
        wake();
    } else {
        LOG4CXX_DEBUG(logger(), "R_MinServices::onMoreTask more tasks come, but no free resource currently.");
    }
}

void R_MinServices::updateScheduledSsnInfo(const MinServicesSessionScheduleInfo& ssnInfo) {
    if (!ssnInfo.m_ssn) missingSession("ssnInfo.m_ssn != 0", __LINE__);
    const uint32_t id = ssnInfo.m_ssn->getId();
    std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
    auto found = m_sessions.find(id);
    if (found == m_sessions.end()) return;
    found->second.m_share = ssnInfo.m_share;
    found->second.m_eligibleTeps = ssnInfo.m_eligibleTeps;
    found->second.m_ownedTeps = ssnInfo.m_ownedTeps;
    LOG4CXX_DEBUG(logger(), "R_MinServices::updateScheduledSsnInfo Session <"
                                << id << "> owns tep <" << ssnInfo.m_ownedTeps << ">, deserves tep <"
                                << ssnInfo.m_eligibleTeps << ">");
}

void R_MinServices::unassignTep(const MinServicesTepScheduleInfo& tepInfo, bool& suspendPending, bool mode) {
    if (!tepInfo.m_tep) missingTep("tepInfo.m_tep != 0", __LINE__);
    policybook::unassignTep(m_sessions, m_sessionsLock, tepInfo, suspendPending, mode, "R_MinServices", logger());
}

bool R_MinServices::removeBoundedResource(const Ref<IVorTep>& tep, bool& suspendPending, bool mode) {
    const ACE_CString tepId = tep->getTepId();
    MinServicesTepScheduleInfo record;
    if (!policybook::takeBound(m_boundTeps, m_boundTepsLock, tepId, record)) return false;
    LOG4CXX_DEBUG(logger(), "R_MinServices::removeBoundedResource Removed bounded tep <" << tepId.c_str() << ">");
    unassignTep(record, suspendPending, mode);
    return true;
}

bool R_MinServices::removeUnboundedResource(const Ref<IVorTep>& tep) {
    const ACE_CString tepId = tep->getTepId();
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        if (!m_freeTeps.erase(tepId)) return false;
        --m_numFreeTeps;
    }
    LOG4CXX_DEBUG(logger(), "R_MinServices::removeUnboundedResource Removed unbounded tep <" << tepId.c_str() << ">");
    return true;
}

void R_MinServices::dumpSessionScheduleInfo(const MinServicesSessionScheduleInfo& ssnInfo) {
    if (!logger()->isDebugEnabled()) return;
    LOG4CXX_DEBUG(logger(), "R_MinServices::dumpSessionScheduleInfo Session <"
                                << ssnInfo.m_ssn->getId() << "> occupied Tep <" << ssnInfo.m_ownedTeps
                                << " > eligible Tep <" << ssnInfo.m_eligibleTeps << " > minServices <"
                                << ssnInfo.m_minServices << " >. ");
}
