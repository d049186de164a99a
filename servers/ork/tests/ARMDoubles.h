#ifndef SERVERS_ORK_TESTS_ARMDOUBLES_H
#define SERVERS_ORK_TESTS_ARMDOUBLES_H

// Doubles of what the resource manager drives for its instance managers: a
// scheduling policy and a session that record every call and answer as the
// test scripts, and an instance manager whose bind answers arrive on a
// thread of their own, as the connection's do. The recorded calls go into
// one journal and, at DEBUG, to the logger "ork.orkcore.ARM.double", so a
// collector of the manager's own log sees them in order with its lines.

#include "servers/ork/arm/ARM.h"
#include "servers/ork/contracts/IPolicy.h"
#include "servers/ork/sessions/OrkOutput.h"
#include "servers/ork/tests/SessionDoubles.h"
#include "servers/ork/tests/TaskDoubles.h"
#include "messaging/wire/VorActionsInfo.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace armtest {

inline std::string hex(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(code));
    return text;
}

// The calls of the doubles, in the order they came, from every thread.
class Journal {
public:
    void add(const std::string& call) {
        LOG4CXX_DEBUG(logger(), "double: " << call);
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
    }
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // The calls that begin with the prefix.
    std::vector<std::string> of(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : calls())
            if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
        return found;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.clear();
    }

private:
    static VOR_LOGGER_REF(logger, "ork.orkcore.ARM.double")
    std::mutex lock_;
    std::vector<std::string> calls_;
};

inline std::string idOf(const Ref<IVorTep>& tep) { return tep ? tep->getTepId().c_str() : "null"; }

// A policy whose next tasks the test queues; it owns nothing and outlives
// the manager's use of it (destory only records).
class RecordingPolicy : public IPolicy {
public:
    explicit RecordingPolicy(Journal& journal) : journal_(journal) {}

    void init(Ref<IARM>) override {}
    void destory() override { journal_.add("policy destory"); }
    void addResource(Ref<IVorTep> tep) override { journal_.add("policy addResource " + idOf(tep)); }
    bool removeResource(Ref<IVorTep> tep, bool& suspendPending, bool) override {
        suspendPending = false;
        journal_.add("policy removeResource " + idOf(tep));
        return true;
    }
    void returnResources(std::vector<Ref<IVorTep>> teps) override {
        std::string ids;
        for (const Ref<IVorTep>& tep : teps) ids += " " + idOf(tep);
        journal_.add("policy returnResources" + ids);
    }
    void onContextRemoved(Ref<IVorTep> tep) override { journal_.add("policy onContextRemoved " + idOf(tep)); }
    void addSession(Ref<ISSN> session) override { journal_.add("policy addSession " + std::to_string(session->getId())); }
    void removeSession(Ref<ISSN> session) override {
        journal_.add("policy removeSession " + std::to_string(session->getId()));
    }
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, Ref<ISSN>& session) override {
        if (!quiet) journal_.add("policy getNextTask " + idOf(tep));
        std::lock_guard<std::mutex> guard(lock_);
        if (endless) {
            task = endless;
            session = endless->getSession();
            return true;
        }
        if (next_.empty()) return false;
        task = next_.front();
        session = task->getSession();
        next_.pop_front();
        return true;
    }
    void onMoreTask(const Ref<ISSN>& session) override {
        if (!quiet) journal_.add("policy onMoreTask " + std::to_string(session->getId()));
    }

    // Queues a task the policy hands out next (with its own session).
    void queue(const Ref<ITask>& task) {
        std::lock_guard<std::mutex> guard(lock_);
        next_.push_back(task);
    }
    // Handed out for ever, unrecorded with quiet (for the benchmark).
    Ref<ITask> endless;
    bool quiet = false;

private:
    Journal& journal_;
    std::mutex lock_;
    std::deque<Ref<ITask>> next_;
};

// A session that records what the manager asks of it.
class RecordingSession : public tasktest::FakeSession {
public:
    RecordingSession(uint32_t id, Journal& journal) : FakeSession(id, false), journal_(journal) {}

    const ACE_CString& getServiceName() override { return service_; }
    const ACE_CString& getType() override { return type; }
    int32_t getState() override { return state; }
    bool isComplete() override { return state == SessionClosed || state == SessionAborted; }
    void onFailedTep(int32_t code, const Ref<IVorTep>& tep) override {
        add("onFailedTep " + hex(code) + " " + idOf(tep));
    }
    bool contextAck(const Ref<IVorTep>& tep) override {
        add("contextAck " + idOf(tep));
        return contextAckAnswer;
    }
    bool onSessionUpdate(const Ref<IVorTep>& tep, uint32_t number) override {
        add("onSessionUpdate " + std::to_string(number) + " " + idOf(tep));
        return true;
    }
    bool dispatchSessionUpdate(const Ref<IVorTep>& tep, uint32_t number, bool& dispatched) override {
        add("dispatchSessionUpdate " + std::to_string(number) + " " + idOf(tep));
        dispatched = number <= lastUpdate;
        return dispatched || waiting;
    }
    bool removeResource(const Ref<IVorTep>& tep, bool& suspendPending, int32_t) override {
        suspendPending = false;
        add("removeResource " + idOf(tep));
        return true;
    }
    void requeueTask(const Ref<ITask>& task) override { add("requeueTask " + std::to_string(task->getId())); }
    void onTaskDispatched(const Ref<ITask>& task, const Ref<IVorTep>& tep) override {
        add("onTaskDispatched " + std::to_string(task->getId()) + " " + idOf(tep));
    }
    void onResult(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task, IOutput*,
                  VorActionsInfo* decision) override {
        add("onResult " + std::to_string(task->getId()) + " " + hex(code) + " " + idOf(tep) + " " +
            (decision ? std::to_string(decision->getAction()) + "/" + std::to_string(decision->getResult()) + "/" +
                            std::to_string(decision->getMethod()) + "/" + std::to_string(decision->getValue())
                      : "none"));
    }
    void onCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) override {
        add("onCancelTask " + hex(code) + " " + idOf(tep) + " " + (task ? std::to_string(task->getId()) : "none"));
    }
    void onSuspendTask(const Ref<IVorTep>& tep, const Ref<ITask>& task) override {
        add("onSuspendTask " + idOf(tep) + " " + (task ? std::to_string(task->getId()) : "none"));
    }
    void onTepReclaim(const Ref<IVorTep>& tep) override { add("onTepReclaim " + idOf(tep)); }
    void kill(const ACE_CString& reason, bool, IVorErrorInfo* error) override {
        add("kill " + std::string(reason.c_str()) + (error ? " with " + hex(error->getCode()) : ""));
        state = SessionAborted;
    }
    int32_t getRetryCount() override { return retries; }
    int32_t incrementRetryCount() override {
        add("incrementRetryCount");
        return ++retries;
    }

    int32_t state = SessionOpen;
    bool contextAckAnswer = true;
    // Updates 1 to lastUpdate exist: their dispatch sends them.
    uint32_t lastUpdate = 0;
    // Whether the instance manager waits for its first task (not yet running any).
    bool waiting = true;
    int32_t retries = 0;
    ACE_CString type{"Plain"};

private:
    void add(const std::string& call) { journal_.add("session " + std::to_string(getId()) + " " + call); }
    Journal& journal_;
    ACE_CString service_{"svc"};
};

// An instance manager whose reclaim flag and service readiness the test sets.
class ScriptedTep : public sessiontest::FakeTep {
public:
    ScriptedTep(const char* id, const char* host, int32_t servicePid = 55) : FakeTep(id, host, servicePid) {}

    bool isReclaimed() override { return reclaimed; }
    bool isServiceReady(const ACE_CString&) override { return serviceReady; }
    ACE_CString getTepPid() override { return "4321"; }
    int32_t setReclaim(int32_t grace, bool* taskRunning) override {
        reclaimGrace = grace;
        if (taskRunning) *taskRunning = busy;
        reclaimed = true;
        return 0;
    }

    bool reclaimed = false;
    bool serviceReady = true;
    bool busy = true;
    int32_t reclaimGrace = -1;
};

// An instance manager that answers every bind and unbind request with success
// (and reports its clean-up), on a
// thread of its own as the connection's messaging thread would. The test
// keeps it alive until join. Each answer holds the manager, as the connection
// does while it reports: the manager's shutdown goes on once the clean-up has
// taken the instance off its maps, while the report is still running.
class BindingTep : public ScriptedTep {
public:
    BindingTep(const char* id, const char* host, ARM* arm) : ScriptedTep(id, host), arm_(arm) {}
    ~BindingTep() override { join(); }

    int32_t setContext(const Ref<ISSN>& session, ACE_Message_Block* commonData) override {
        const bool sent = commonData != nullptr;
        FakeTep::setContext(session, commonData);
        // Without common data nothing goes out, so nothing is answered.
        if (!sent) return 0;
        std::lock_guard<std::mutex> guard(lock_);
        answers_.emplace_back([this, session, arm = Ref<ARM>(arm_)] {
            VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_ENTER, 0);
            arm->onSetContext(0, session, Ref<IVorTep>(this), &decision);
        });
        return 0;
    }
    // An unbind is answered the same way, the session given up first as the connection does.
    int32_t removeContext() override {
        const Ref<ISSN> session = contextSession;
        contextSession = Ref<ISSN>();
        if (!session) return 0;
        std::lock_guard<std::mutex> guard(lock_);
        answers_.emplace_back([this, session, arm = Ref<ARM>(arm_)] {
            VorActionsInfo decision(SI_KEEP_ALIVE, WORKLOAD_SUCCEED, METHOD_SESSION_LEAVE, 0);
            arm->onRemoveContext(0, session, Ref<IVorTep>(this), session->getServiceName(), &decision);
        });
        return 0;
    }
    // The deregistration at application clean-up ends the connection, as the real one reports.
    int32_t cleanUp() override {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.emplace_back([this, arm = Ref<ARM>(arm_)] { arm->OnTepCleanup(0, Ref<IVorTep>(this)); });
        return 0;
    }
    // Waits for the answers sent so far.
    void join() {
        std::vector<std::thread> answers;
        {
            std::lock_guard<std::mutex> guard(lock_);
            answers.swap(answers_);
        }
        for (std::thread& answer : answers) answer.join();
    }

private:
    ARM* arm_;
    std::mutex lock_;
    std::vector<std::thread> answers_;
};

// The decision an instance manager sends with its answer.
inline VorActionsInfo decisionOf(ActionOnSI action, ActionOnWorkload result = WORKLOAD_SUCCEED,
                                 ServiceMethod method = METHOD_INVOKE) {
    return VorActionsInfo(action, result, method, 0);
}

// A task result as the connection routes it: the task leaves the instance
// manager and the manager hears of it with a pipe count of 1.
inline int32_t routeResult(ARM& arm, const Ref<sessiontest::FakeTep>& tep, Ref<ITask> task,
                           const std::string& outputText = "out", ActionOnSI action = SI_KEEP_ALIVE) {
    tep->forget(task);
    TaskOutputItem* record = new TaskOutputItem();
    record->taskId = task->getId();
    record->data = new ACE_Message_Block(outputText.size() + 1);
    record->data->copy(outputText.data(), outputText.size());
    VorActionsInfo decision(action, WORKLOAD_SUCCEED, METHOD_INVOKE, 0);
    Output output(task, record);
    return arm.onResult(0, Ref<IVorTep>(tep.get()), 1, &output, &decision);
}

}  // namespace armtest

#endif
