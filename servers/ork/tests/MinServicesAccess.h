#ifndef SERVERS_ORK_TESTS_MINSERVICESACCESS_H
#define SERVERS_ORK_TESTS_MINSERVICESACCESS_H

#include "servers/ork/policies/OrkR_MinServices.h"
#include "servers/ork/tests/PolicyDoubles.h"

#include <string>

// Sets up and reads what the minimum-services policy keeps to itself.
class R_MinServicesTestAccess {
public:
    // The policy with its manager and marks and no scheduling thread; the
    // process-wide state starts afresh.
    static void configure(R_MinServices& policy, const Ref<IARM>& arm, const policytest::Marks& marks) {
        R_MinServices::resetProcessState();
        policy.m_arm = arm;
        policy.m_taskHighWaterMark = marks.high;
        policy.m_taskLowWaterMark = marks.low;
        policy.m_numOfPreloadedServices = marks.preloaded;
        policy.m_lastFreedFirst = marks.lastFreedFirst;
    }
    static policytest::Ids freeIds(R_MinServices& policy) {
        std::lock_guard<PolicyLock> guard(policy.m_freeTepsLock);
        policytest::Ids ids;
        for (const MinServicesTepScheduleInfo& record : policy.m_freeTeps)
            ids.push_back(record.m_tep->getTepId().c_str());
        EXPECT_EQ(static_cast<int32_t>(ids.size()), policy.m_numFreeTeps);
        return ids;
    }
    // "<instance-manager id>:<session id>" of each bound record.
    static policytest::Ids boundIds(R_MinServices& policy) {
        std::lock_guard<PolicyLock> guard(policy.m_boundTepsLock);
        policytest::Ids ids;
        for (const auto& entry : policy.m_boundTeps)
            ids.push_back(std::string(entry.first.c_str()) + ":" + std::to_string(entry.second.m_ssnId));
        return ids;
    }
    // Takes the instance manager out of the free list and binds it to the
    // session, as a pass leaves it.
    static void bind(R_MinServices& policy, const Ref<IVorTep>& tep, uint32_t sessionId) {
        policy.removeUnboundedResource(tep);
        MinServicesTepScheduleInfo record;
        record.m_tep = tep;
        record.m_cpuFactor = 1.0f;
        record.m_ssnId = sessionId;
        std::lock_guard<PolicyLock> guard(policy.m_boundTepsLock);
        policy.m_boundTeps[tep->getTepId()] = record;
    }
    static void setEligible(R_MinServices& policy, uint32_t sessionId, uint32_t eligible) {
        std::lock_guard<PolicyLock> guard(policy.m_sessionsLock);
        policy.m_sessions.at(sessionId).m_eligibleTeps = eligible;
    }
    // (eligible, owned) as the last pass wrote them.
    static std::pair<uint32_t, uint32_t> counts(R_MinServices& policy, uint32_t sessionId) {
        std::lock_guard<PolicyLock> guard(policy.m_sessionsLock);
        const MinServicesSessionScheduleInfo& info = policy.m_sessions.at(sessionId);
        return {info.m_eligibleTeps, info.m_ownedTeps};
    }
    // (priority, minServices) as stored.
    static std::pair<uint32_t, uint32_t> stored(R_MinServices& policy, uint32_t sessionId) {
        std::lock_guard<PolicyLock> guard(policy.m_sessionsLock);
        const MinServicesSessionScheduleInfo& info = policy.m_sessions.at(sessionId);
        return {info.m_priority, info.m_minServices};
    }
    static size_t sessionCount(R_MinServices& policy) {
        std::lock_guard<PolicyLock> guard(policy.m_sessionsLock);
        return policy.m_sessions.size();
    }
    static bool mixedCpuFactors(R_MinServices& policy) { return policy.m_mixedCpuFactors; }
    static void stopThread(R_MinServices& policy) { policy.stopThread(); }
};

#endif
