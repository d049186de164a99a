// The proportional-share policy's settings, its scheduling thread and the
// operations that feed it with sessions and instance managers.
#include "servers/ork/policies/OrkR_Proportion.h"

#include "servers/ork/contracts/TaskRoadSettings.h"
#include "servers/ork/policies/PolicyOrders.h"
#include "common/logging/ErrorLog.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "messaging/aio/CompletionEngine.h"
#include "base/VorLogger.h"

#include <memory>
#include <system_error>

namespace {

const int32_t ORK_R_PROPORTION_ARM_MISSING = static_cast<int32_t>(0x89007d19);      // 32025
const int32_t ORK_R_PROPORTION_SESSION_MISSING = static_cast<int32_t>(0x89007d18);  // 32024
const int32_t ORK_R_PROPORTION_LEASE_MISSING = static_cast<int32_t>(0x89007d1b);    // 32027
const int32_t ORK_R_PROPORTION_INSTANCE_MISSING = static_cast<int32_t>(0x890084d1); // 34001

// The first non-zero cpu factor the process has seen; 0 until then.
std::atomic<float> firstCpuFactor{0.0f};

}  // namespace

VOR_LOGGER(R_Proportion::logger, "ork.policy.R_Proportion")

void R_Proportion::missingTep(const char* condition, long line) {
    vor::assertFailed(condition, "OrkR_Proportion", line);
    vor::throwError(ORK_R_PROPORTION_INSTANCE_MISSING, "", vor::location("OrkR_Proportion", line));
}

void R_Proportion::missingSession(const char* condition, long line) {
    vor::assertFailed(condition, "OrkR_Proportion", line);
    vor::throwError(ORK_R_PROPORTION_SESSION_MISSING, "", vor::location("OrkR_Proportion", line));
}

void R_Proportion::init(Ref<IARM> arm) {
    LOG4CXX_DEBUG(logger(), "R_Proportion::init Entered:...");
    if (!arm) vor::throwError(ORK_R_PROPORTION_ARM_MISSING, "", VOR_LOCATION);
    m_arm = arm;
    readSettings();
    startThread();
    LOG4CXX_DEBUG(logger(), "R_Proportion::init Finished:...");
}

void R_Proportion::readSettings() {
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    m_taskHighWaterMark = profile->getTaskHighWaterMark();
    m_taskLowWaterMark = profile->getTaskLowWaterMark();
    m_sessionSchedulingInterval = static_cast<int32_t>(profile->getSessionSchedulingInterval());
    if (profile->isPreStartApplication()) m_numOfPreloadedServices = profile->getNumOfPreloadedServices();
    m_lastFreedFirst = taskroad::lastFreedFirst();
    LOG4CXX_DEBUG(logger(), "R_Proportion::init taskHighWaterMark = "
                                << m_taskHighWaterMark << " taskLowWaterMark = " << m_taskLowWaterMark
                                << " sessionSchedulingInterval = " << m_sessionSchedulingInterval
                                << " numOfPreloadedServices = " << m_numOfPreloadedServices);
    if (m_lastFreedFirst)
        LOG4CXX_DEBUG(logger(), "R_Proportion::init the instance manager freed last is bound first ("
                                    << taskroad::LAST_FREED_FIRST_SETTING << ")");
}

void R_Proportion::startThread() {
    LOG4CXX_DEBUG(logger(), "R_Proportion::startThread Entered:...");
    m_scheduler.start([this] { schedulingThread(); });
    LOG4CXX_DEBUG(logger(), "R_Proportion::startThread Finished:...");
}

void R_Proportion::stopThread() {
    LOG4CXX_DEBUG(logger(), "R_Proportion::stopThread Entered:...");
    m_scheduler.stop();
    LOG4CXX_DEBUG(logger(), "R_Proportion::stopThread Finished:...");
}

bool R_Proportion::wake() {
    m_scheduler.wake();
    return true;
}

void R_Proportion::schedulingThread() {
    try {
        LOG4CXX_DEBUG(logger(), "R_Proportion::schedulingThread Entered:...");
        LOG4CXX_DEBUG(logger(), "R_Proportion::schedulingThread Proportional Share Scheduling ...");
        for (;;) {
            try {
                // What a pass sends goes out at once and completes here when
                // the pass ends, holding no lock, not on a messaging thread
                // woken for each send (a second message to the same instance
                // manager would wait for that thread).
                aio::CallerCompletions sendCompletions;
                pass();
            } catch (...) {
                LOG4CXX_DEBUG(logger(), "R_Proportion::schedulingThread catch exception ...");
            }
            if (m_scheduler.waitNext(m_sessionSchedulingInterval)) break;
        }
        LOG4CXX_DEBUG(logger(), "R_Proportion::schedulingThread Finished:...");
    } catch (VorException* exception) {
        vor::storeCaught(exception);
    } catch (const std::exception& exception) {
        vor::storeCaught(exception, VOR_LOCATION);
    } catch (...) {
        vor::storeCaughtUnknown(VOR_LOCATION);
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::schedulingThread Proportional Share Scheduling Exit ...");
}

void R_Proportion::destory() {
    LOG4CXX_DEBUG(logger(), "R_Proportion::destory Entered:...");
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
    LOG4CXX_DEBUG(logger(), "R_Proportion::destory Finished:...");
    delete this;
}

void R_Proportion::addResource(Ref<IVorTep> tep) {
    if (!tep) missingTep("tep != 0", __LINE__);
    const ACE_CString tepId = tep->getTepId();
    if (!tep->isAvailable()) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::addResource tepId: <" << tepId.c_str()
                                                                     << "> not valid.  Not added to policy");
        return;
    }
    Ref<IXrmRes> lease = tep->getXrmRes();
    if (!lease) {
        vor::assertFailed("xrmRes != 0", "OrkR_Proportion", __LINE__);
        vor::throwError(ORK_R_PROPORTION_LEASE_MISSING, "", VOR_LOCATION);
    }
    TepScheduleInfo record;
    record.m_tep = tep;
    record.m_cpuFactor = lease->getCpuFactor();
    record.m_ssnId = 0;
    recordCpuFactor(record.m_cpuFactor);

    size_t held = 0;
    {
        // Both lists at once (bound before free): a caller that returns an
        // instance manager already freed by a concurrent unbind must not give
        // it a second record, which a pass could hand to two sessions.
        std::lock_guard<std::recursive_mutex> boundGuard(m_boundTepsLock);
        std::lock_guard<std::recursive_mutex> freeGuard(m_freeTepsLock);
        if (m_boundTeps.count(tepId) != 0 || !m_freeTeps.add(record, m_lastFreedFirst)) {
            LOG4CXX_DEBUG(logger(), "R_Proportion::addResource tep <" << tepId.c_str()
                                                                      << "> is already in the policy, not added again.");
            return;
        }
        held = m_boundTeps.size() + static_cast<size_t>(m_numFreeTeps);
        ++m_numFreeTeps;
    }
    bool sessionsExist = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        sessionsExist = !m_sessions.empty();
    }
    if (sessionsExist && held == 0) {
        LOG4CXX_DEBUG(logger(),
                      "R_Proportion::addResource First tep to add in while sessions are pending, start scheduling .");
        wake();
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::addResource Added tep <" << tepId.c_str() << "> with cpu factor <"
                                                                    << record.m_cpuFactor << ">");
}

void R_Proportion::recordCpuFactor(float cpuFactor) {
    float first = firstCpuFactor.load();
    if (first == 0.0f) {
        // Only the first caller to find it unset sets it.
        firstCpuFactor.compare_exchange_strong(first, cpuFactor);
        return;
    }
    if (cpuFactor != first) m_mixedCpuFactors = true;
}

void R_Proportion::addSession(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    SessionScheduleInfo info;
    info.m_ssn = session;
    info.m_priority = static_cast<uint32_t>(session->getPriority());
    const uint32_t id = session->getId();
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        m_sessions[id] = info;
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::addSession Added session <" << id << ">");
}

void R_Proportion::removeSession(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    const uint32_t id = session->getId();
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_sessionsLock);
        removed = m_sessions.erase(id) != 0;
    }
    if (removed) LOG4CXX_DEBUG(logger(), "R_Proportion::removeSession Removed session <" << id << ">");
}

void R_Proportion::onMoreTask(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    if (session->getNumTeps() > 0) {
        LOG4CXX_DEBUG(logger(),
                      "R_Proportion::onMoreTask Session <" << session->getId() << "> already got resource, return.");
        return;
    }
    int32_t free = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_freeTepsLock);
        free = m_numFreeTeps;
    }
    if (free > 0) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::onMoreTask more tasks triggered scheduling.");
        wake();
    } else {
        LOG4CXX_DEBUG(logger(), "R_Proportion::onMoreTask more tasks come, but no free resource currently.");
    }
}
