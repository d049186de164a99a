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

// Starts the policy and takes in the events that give the scheduling thread something to do. init
// stores the manager, copies the profile's limits into members and then starts the thread, whose
// passes work from those members. addSession puts a session in the map that each pass copies, and
// onMoreTask decides whether newly arrived tasks are worth waking the thread for. The session map
// and the free count are touched here under their own locks, held just for the access.
const int32_t ORK_R_PROPORTION_ARM_MISSING = static_cast<int32_t>(0x89007d19);      // 32025

// The first non-zero cpu factor the process has seen; 0 until then.
std::atomic<float> firstCpuFactor{0.0f};

}  // namespace

VOR_LOGGER_REF(ProportionTraits::logger, "ork.policy.R_Proportion")

std::atomic<float>& ProportionTraits::firstCpuFactor() { return ::firstCpuFactor; }

void R_Proportion::init(Ref<IARM> arm) {
    LOG4CXX_DEBUG(logger(), "R_Proportion::init Entered:...");
    if (!arm) vor::throwError(ORK_R_PROPORTION_ARM_MISSING, "", VOR_LOCATION);
    // The order matters: readSettings goes through m_arm, and the thread must not start before the
    // settings are in place, or a pass could run with the members' initial limits.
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
    // Without pre-start the member keeps its earlier value; checkTaskWaterMark uses it as a lower
    // bound for both limits.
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

void R_Proportion::addSession(Ref<ISSN> session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    SessionScheduleInfo info;
    info.m_ssn = session;
    // scheduleInit asks the session for its priority again in each pass, so a later change of
    // priority still reaches the shares.
    info.m_priority = static_cast<uint32_t>(session->getPriority());
    const uint32_t id = session->getId();
    {
        std::lock_guard<PolicyLock> guard(m_sessionsLock);
        // A second session with the same id replaces the first record, including the share and the
        // counts stored by earlier passes.
        m_sessions[id] = info;
    }
    LOG4CXX_DEBUG(logger(), "R_Proportion::addSession Added session <" << id << ">");
}

void R_Proportion::onMoreTask(const Ref<ISSN>& session) {
    if (!session) missingSession("ssn != 0", __LINE__);
    // A session that already holds an instance manager gets its new tasks served through
    // getNextTask, so no pass is needed to get it started.
    if (session->getNumTeps() > 0) {
        LOG4CXX_DEBUG(logger(),
                      "R_Proportion::onMoreTask Session <" << session->getId() << "> already got resource, return.");
        return;
    }
    int32_t free = 0;
    {
        std::lock_guard<PolicyLock> guard(m_freeTepsLock);
        // Copied out so that the lock is not held during wake. The count may be out of date a
        // moment later; the pass counts again for itself.
        free = m_numFreeTeps;
    }
    if (free > 0) {
        LOG4CXX_DEBUG(logger(), "R_Proportion::onMoreTask more tasks triggered scheduling.");
        wake();
    } else {
        LOG4CXX_DEBUG(logger(), "R_Proportion::onMoreTask more tasks come, but no free resource currently.");
    }
}
