#ifndef SERVERS_ORK_TESTS_ARMTESTACCESS_H
#define SERVERS_ORK_TESTS_ARMTESTACCESS_H

#include "ARM.h"

#include <mutex>
#include <string>
#include <vector>

// Reads and changes what the resource manager keeps to itself.
class ARMTestAccess {
public:
    static int32_t internalRefs(ARM& arm) { return arm.m_internalRefs.load(); }
    static int32_t refCount(ARM& arm) { return arm.refCount(); }
    static std::vector<std::string> starting(ARM& arm) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_resLock);
        std::vector<std::string> ids;
        for (const auto& entry : arm.m_unprovisionedTeps) ids.push_back(entry.first.c_str());
        return ids;
    }
    // Enters the instance manager as registered, as its registration will.
    static void provision(ARM& arm, const Ref<IVorTep>& tep) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_resLock);
        arm.m_provisionedTeps[tep->getTepId()].tep = tep;
    }
    static StateLock& sessionLock(ARM& arm) { return arm.m_sessionLock; }
    static int32_t numSuspended(ARM& arm) { return arm.m_numSuspended.load(); }
    static uint32_t boundaryLevel(ARM& arm) { return arm.getBoundaryLevel(); }
    static uint64_t boundaryRegistration(ARM& arm) { return arm.m_boundaryRegistration; }
    static std::string hostOf(ARM& arm, const std::string& tepId) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_resLock);
        auto found = arm.m_unprovisionedTeps.find(tepId.c_str());
        return found == arm.m_unprovisionedTeps.end() ? "" : found->second.resource->getName().c_str();
    }
};

#endif
