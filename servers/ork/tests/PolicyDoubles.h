#ifndef SERVERS_ORK_TESTS_POLICYDOUBLES_H
#define SERVERS_ORK_TESTS_POLICYDOUBLES_H

// Doubles of a scheduling policy's neighbours: an instance manager with a cpu
// factor, availability and a recorded context removal; a session whose
// counts, refusals and tasks the test sets; a resource manager that records
// what the policy asks of it. And R_ProportionTestAccess and
// R_FCFSTestAccess, which set up and read what those policies keep to
// themselves.

#include "servers/ork/policies/OrkR_FCFS.h"
#include "servers/ork/policies/OrkR_Proportion.h"
#include "servers/ork/tests/SessionDoubles.h"
#include "servers/ork/tests/TaskDoubles.h"
#include "resource/XrmResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace policytest {

typedef std::vector<std::string> Ids;

inline Ids idsOf(const std::vector<Ref<IVorTep>>& teps) {
    Ids ids;
    for (const Ref<IVorTep>& tep : teps) ids.push_back(tep->getTepId().c_str());
    return ids;
}

// An instance manager as the policy sees it.
class PolicyTep : public sessiontest::FakeTep {
public:
    explicit PolicyTep(const char* id, float cpuFactor = 1.0f)
        : FakeTep(id, "h1", 1), lease_(new XrmResource("h1", cpuFactor, "Linux", "a1", "/c1")) {}

    Ref<IXrmRes> getXrmRes() override { return withLease ? lease_ : Ref<IXrmRes>(); }
    bool isAvailable() override { return available; }
    int32_t removeContext() override {
        ++removeContexts;
        if (removeContextResult < 0)
            vor::setLastError(new VorErrorInfo(removeContextResult, "PolicyTep:1", "", "", vor::ArgList{"gone"}));
        return removeContextResult;
    }

    bool available = true;
    bool withLease = true;
    std::atomic<int32_t> removeContexts{0};
    int32_t removeContextResult = 0;

private:
    Ref<IXrmRes> lease_;
};

// A session with the counts the test gives it. It takes the instance
// managers it is given (unless it refuses) and hands out the tasks queued
// in it; with none left it lets go of the instance manager, or keeps it
// idle when asked to. The held ones not marked busy are idle.
class PolicySession : public tasktest::FakeSession {
public:
    PolicySession(uint32_t id, int32_t priority, int32_t pending) : FakeSession(id, false) {
        this->priority = priority;
        this->pending = pending;
    }

    int32_t getPriority() override { return priority; }
    int32_t getMinServices() override { return minServices; }
    int32_t getNumPending() override { return pending; }
    int32_t getNumQueued() override { return pending; }
    int32_t getNumRunning() override { return running; }
    int32_t getNumTeps() override {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<int32_t>(held.size());
    }
    bool hasCommonData() override { return commonData; }
    bool addResource(const Ref<IVorTep>& tep, bool removeIfIdle) override {
        std::lock_guard<std::mutex> guard(lock);
        offered.push_back(tep->getTepId().c_str());
        offerFlags.push_back(removeIfIdle);
        if (refuses) return false;
        keep(tep);
        return true;
    }
    // Holds the instance manager as if it had been given it.
    void hold(const Ref<IVorTep>& tep) {
        std::lock_guard<std::mutex> guard(lock);
        keep(tep);
    }
    bool removeResource(const Ref<IVorTep>& tep, bool& suspendPending, int32_t) override {
        std::lock_guard<std::mutex> guard(lock);
        suspendPending = false;
        removed.push_back(tep->getTepId().c_str());
        return dropHeld(tep->getTepId().c_str());
    }
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, bool& released, bool removeIfIdle) override {
        std::lock_guard<std::mutex> guard(lock);
        released = false;
        if (!tasks.empty()) {
            task = tasks.front();
            tasks.pop_front();
            return true;
        }
        if (endless) {
            task = endlessTask;
            return true;
        }
        released = removeIfIdle && dropHeld(tep->getTepId().c_str());
        return false;
    }
    void returnIdleTeps(std::vector<Ref<IVorTep>>& teps, uint32_t wanted) override {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = held.begin(); it != held.end() && teps.size() < wanted;) {
            if (std::find(busy.begin(), busy.end(), *it) != busy.end() || !refs.count(*it)) {
                ++it;
                continue;
            }
            teps.push_back(refs[*it]);
            it = held.erase(it);
        }
    }

    std::mutex lock;
    int32_t priority;
    int32_t pending;
    int32_t running = 0;
    int32_t minServices = 0;
    bool commonData = false;
    bool refuses = false;
    // Hands out endlessTask for ever (for the benchmark).
    bool endless = false;
    Ref<ITask> endlessTask;
    std::deque<Ref<ITask>> tasks;
    // Instance-manager ids: offered by a pass, held, and taken back.
    Ids offered;
    Ids held;
    Ids removed;
    // The remove-if-idle flag of each offer.
    std::vector<bool> offerFlags;
    // Held instance managers running a task (not idle).
    Ids busy;
    std::map<std::string, Ref<IVorTep>> refs;

private:
    void keep(const Ref<IVorTep>& tep) {
        held.push_back(tep->getTepId().c_str());
        refs[tep->getTepId().c_str()] = tep;
    }
    bool dropHeld(const std::string& id) {
        for (auto it = held.begin(); it != held.end(); ++it)
            if (*it == id) {
                held.erase(it);
                return true;
            }
        return false;
    }
};

// A resource manager that records the policy's requests and releases.
class PolicyARM : public sessiontest::FakeARM {
public:
    using FakeARM::FakeARM;

    void adjustResourceRequest(uint32_t request, int32_t held) override {
        std::lock_guard<std::mutex> guard(lock);
        requests.emplace_back(request, held);
    }
    void onReleaseResources(std::vector<Ref<IVorTep>>& teps) override {
        std::lock_guard<std::mutex> guard(lock);
        releases.push_back(idsOf(teps));
        teps.clear();
    }

    std::mutex lock;
    std::vector<std::pair<uint32_t, int32_t>> requests;
    std::vector<Ids> releases;
};

// The scheduling values a test sets directly (the profile refuses some of
// the combinations worth testing, such as a low mark above the high one).
struct Marks {
    float high = 1.0f;
    float low = 0.0f;
    uint32_t preloaded = 0;
    // ORK_LAST_FREED_FIRST.
    bool lastFreedFirst = false;
};

}  // namespace policytest

class R_ProportionTestAccess {
public:
    // The policy with its manager and marks and no scheduling thread: passes
    // run when the test calls pass.
    static void configure(R_Proportion& policy, const Ref<IARM>& arm, const policytest::Marks& marks) {
        policy.m_arm = arm;
        policy.m_taskHighWaterMark = marks.high;
        policy.m_taskLowWaterMark = marks.low;
        policy.m_numOfPreloadedServices = marks.preloaded;
        policy.m_lastFreedFirst = marks.lastFreedFirst;
    }
    static policytest::Ids freeIds(R_Proportion& policy) {
        std::lock_guard<PolicyLock> guard(policy.m_freeTepsLock);
        policytest::Ids ids;
        for (const TepScheduleInfo& record : policy.m_freeTeps) ids.push_back(record.m_tep->getTepId().c_str());
        EXPECT_EQ(static_cast<int32_t>(ids.size()), policy.m_numFreeTeps);
        return ids;
    }
    // "<instance-manager id>:<session id>" of each bound record.
    static policytest::Ids boundIds(R_Proportion& policy) {
        std::lock_guard<PolicyLock> guard(policy.m_boundTepsLock);
        policytest::Ids ids;
        for (const auto& entry : policy.m_boundTeps)
            ids.push_back(std::string(entry.first.c_str()) + ":" + std::to_string(entry.second.m_ssnId));
        return ids;
    }
    // A record bound to the session, as a pass leaves it.
    static void bind(R_Proportion& policy, const Ref<IVorTep>& tep, uint32_t sessionId) {
        TepScheduleInfo record;
        record.m_tep = tep;
        record.m_cpuFactor = 1.0f;
        record.m_ssnId = sessionId;
        std::lock_guard<PolicyLock> guard(policy.m_boundTepsLock);
        policy.m_boundTeps[tep->getTepId()] = record;
    }
    static void setCounts(R_Proportion& policy, uint32_t sessionId, uint32_t eligible, uint32_t owned) {
        std::lock_guard<PolicyLock> guard(policy.m_sessionsLock);
        SessionScheduleInfo& info = policy.m_sessions.at(sessionId);
        info.m_eligibleTeps = eligible;
        info.m_ownedTeps = owned;
    }
    // (eligible, owned) of the session's entry.
    static std::pair<uint32_t, uint32_t> counts(R_Proportion& policy, uint32_t sessionId) {
        std::lock_guard<PolicyLock> guard(policy.m_sessionsLock);
        const SessionScheduleInfo& info = policy.m_sessions.at(sessionId);
        return {info.m_eligibleTeps, info.m_ownedTeps};
    }
    static bool mixedCpuFactors(R_Proportion& policy) { return policy.m_mixedCpuFactors; }
    static void stopThread(R_Proportion& policy) { policy.stopThread(); }
};

// Sets up and reads what the first-come policy keeps to itself.
class R_FCFSTestAccess {
public:
    // The manager without the housekeeping timer: runs come when the test calls them.
    static void attach(R_FCFS& policy, const Ref<IARM>& arm) {
        policy.m_arm = arm;
        policy.m_highWaterMark = 1;
        policy.m_additionalTeps = 1;
    }
    static policytest::Ids freeIds(R_FCFS& policy) {
        std::lock_guard<std::recursive_mutex> guard(policy.m_freeTepsLock);
        policytest::Ids ids;
        for (const Ref<IVorTep>& tep : policy.m_freeTeps) ids.push_back(tep->getTepId().c_str());
        return ids;
    }
    static policytest::Ids waitingIds(R_FCFS& policy) {
        std::lock_guard<std::recursive_mutex> guard(policy.m_waitingTepsLock);
        policytest::Ids ids;
        for (const auto& entry : policy.m_waitingTeps) ids.push_back(entry.first.c_str());
        return ids;
    }
};

namespace policytest {

// Ends the policy through destory, as its resource manager does.
struct PolicyEnd {
    void operator()(R_Proportion* policy) const { policy->destory(); }
};
typedef std::unique_ptr<R_Proportion, PolicyEnd> PolicyHolder;

}  // namespace policytest

#endif
