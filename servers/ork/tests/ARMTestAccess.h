#ifndef SERVERS_ORK_TESTS_ARMTESTACCESS_H
#define SERVERS_ORK_TESTS_ARMTESTACCESS_H

#include "servers/ork/arm/ARM.h"
#include "messaging/wire/VorActionsInfo.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Reads and changes what the resource manager keeps to itself.
class ARMTestAccess {
public:
    static int32_t internalRefs(ARM& arm) { return arm.m_internalRefs.load(); }
    static int32_t refCount(ARM& arm) { return arm.refCount(); }
    static std::vector<std::string> starting(ARM& arm) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_leases.lock());
        std::vector<std::string> ids;
        for (const auto& entry : arm.m_leases.starting) ids.push_back(entry.first.c_str());
        return ids;
    }
    // Enters the instance manager as registered, as its registration will.
    static void provision(ARM& arm, const Ref<IVorTep>& tep) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_leases.lock());
        arm.m_leases.registered[tep->getTepId()].tep = tep;
    }
    // Enters the instance manager as started on its slot, as a granted slot does.
    static void addStarting(ARM& arm, const Ref<IVorTep>& tep) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_leases.lock());
        arm.m_leases.starting[tep->getTepId()] = TepLeases::Starting{0, tep->getXrmRes()};
        ++arm.m_internalRefs;
    }
    static std::vector<std::string> registered(ARM& arm) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_leases.lock());
        std::vector<std::string> ids;
        for (const auto& entry : arm.m_leases.registered) ids.push_back(entry.first.c_str());
        return ids;
    }
    // "host pid" of each recorded instance-manager failure, oldest first.
    static std::vector<std::string> failures(ARM& arm) {
        std::vector<std::string> pairs;
        for (const auto& failure : arm.m_leases.failures())
            pairs.push_back(std::string(failure.first.c_str()) + " " + failure.second.c_str());
        return pairs;
    }
    // Puts the policy in place of the manager's own, which ends; the manager
    // calls destory on it when it goes out of service.
    static void replacePolicy(ARM& arm, IPolicy* policy) {
        IPolicy* own = arm.m_policy;
        arm.m_policy = policy;
        if (own) own->destory();
    }
    static void setCleanupPause(ARM& arm, std::function<void()> pause) { arm.m_cleanupPause = std::move(pause); }
    // The task road's departures, as the environment would set them.
    static void setTaskRoad(ARM& arm, uint32_t pipeDepth, uint32_t idleLingerMs) {
        arm.m_dispatcher.m_pipeDepth = pipeDepth;
        arm.m_dispatcher.m_idleLingerMs = idleLingerMs;
    }
    // The internal operations, each under a read hold of the state lock as their callers take it.
    static void sendNextTaskToTep(ARM& arm, uint32_t pipeNum, const Ref<IVorTep>& tep) {
        StateReadHold hold(arm.m_stateLock);
        arm.m_dispatcher.sendNextTaskToTep(pipeNum, tep);
    }
    static void onErrorHelper(ARM& arm, const Ref<IVorTep>& tep, const char* service, const VorActionsInfo& decision,
                              bool variant1 = false) {
        StateReadHold hold(arm.m_stateLock);
        if (variant1)
            arm.onErrorHelper1(tep, service, decision);
        else
            arm.onErrorHelper(tep, service, decision);
    }
    static void returnTepToPolicy(ARM& arm, const Ref<ISSN>& session, const Ref<IVorTep>& tep) {
        StateReadHold hold(arm.m_stateLock);
        arm.m_dispatcher.returnTepToPolicy(session, tep);
    }
    static void waitForTepCleanup(ARM& arm) { arm.waitForTepCleanup(); }
    // Until the starts handed to the start queue have ended.
    static void waitForStarts(ARM& arm) { arm.m_leases.waitForStarts(); }
    // Enters the session in the manager's table, as its creation does.
    static void enter(ARM& arm, const Ref<ISSN>& session) { arm.m_sessionTable.add(session); }
    static StateLock& stateLock(ARM& arm) { return arm.m_stateLock; }
    static StateLock& sessionLock(ARM& arm) { return arm.m_sessionTable.m_lock; }
    static int32_t numSuspended(ARM& arm) { return arm.m_counts.suspended.load(); }
    static uint32_t boundaryLevel(ARM& arm) { return arm.getBoundaryLevel(); }
    static uint64_t boundaryRegistration(ARM& arm) { return arm.m_boundaryRegistration; }
    static std::string hostOf(ARM& arm, const std::string& tepId) {
        std::lock_guard<std::recursive_mutex> guard(arm.m_leases.lock());
        auto found = arm.m_leases.starting.find(tepId.c_str());
        return found == arm.m_leases.starting.end() ? "" : found->second.resource->getName().c_str();
    }
};

#endif
