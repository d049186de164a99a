/*
 * Stands in for the objects on either side of an instance-manager connection, so a test can drive
 * a connection and then inspect what it reported. A callback on the recording resource manager is
 * turned into an event with make, filled in with what that callback carries, and stored by record,
 * which also wakes waiting tests. Callbacks may come from other threads, so the event list and the
 * list of requeued tasks are read and written under a mutex, while the hooks run outside it. The
 * access classes at the end reach into private state of the connection classes, taking the
 * connection's own lock where they read or change a field.
 */
#ifndef SERVERS_ORK_TESTS_TEPCONNECTIONDOUBLES_H
#define SERVERS_ORK_TESTS_TEPCONNECTIONDOUBLES_H

// Doubles of what the instance-manager connections talk to: an application
// resource manager that records every event it hears with the thread's last
// error at that moment, a session with a service name that records the
// tasks handed back to it, and the test access to the connection object's
// and the connection manager's own state.

#include "servers/ork/contracts/IARM.h"
#include "servers/ork/tests/QuietARM.h"
#include "servers/ork/contracts/IOutput.h"
#include "servers/ork/sessions/OrkTask.h"
#include "servers/ork/tests/TaskDoubles.h"
#include "servers/ork/tepconn/TepConnectionManager.h"
#include "servers/ork/tepconn/TepConnectionObject.h"
#include "messaging/wire/VorActionsInfo.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tepconntest {

// One event the resource manager heard.
struct ArmEvent {
    // "onReady", "OnServiceIdChange", "OnTepCommLost", "OnTepCleanup", "onTepReclaim", "onResult",
    // "onSetContext", "onRemoveContext", "onSessionUpdate", "OnCancelTask", "OnSuspendTask"
    std::string kind;
    // The status the callback was given; onTepReclaim has none and records 0.
    int32_t code = 0;
    // Kept for comparing identity: the raw pointer holds no reference, so it must not be followed
    // once the instance manager may be gone.
    IVorTep* tep = nullptr;
    // True when the callback was given a non-empty session. OnTepCommLost and onTepReclaim set
    // this flag but leave sessionId at 0.
    bool withSession = false;
    // The session's id (0: none) and the task's id (0: none).
    uint32_t sessionId = 0;
    VorTaskId taskId = 0;
    // onResult: the pipe count, the output's times and message ("none" without).
    uint32_t pipeCount = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
    // Stays "none" both without an output and with an output that has no message; an empty message
    // gives an empty string instead.
    std::string output = "none";
    std::string serviceName;
    // onSessionUpdate: the answered update's number.
    uint32_t updateSeqNum = 0;
    // "none", or "action,result,method,value".
    std::string decision = "none";
    // The thread's last error during the call (code 0: none).
    int32_t errorCode = 0;
    // Name and arguments stay empty when the thread had no last error.
    std::string errorName;
    std::vector<std::string> errorArguments;
};

// The overrides return success whatever code they are given, so a test sees how a connection
// reports a failure, not how it copes with a manager that refuses.
class RecordingARM : public QuietARM {
public:
    // The name is copied here so that getApplicationName still answers after dropProfile. The
    // profile must not be empty, as it is dereferenced at once.
    explicit RecordingARM(const Ref<IApplicationProfile>& profile) : profile_(profile) {
        appName = profile->getApplicationName();
    }

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    // Leaves an empty reference for later getApplicationProfile calls. lock_ does not cover
    // profile_, so call this while no other thread asks for the profile.
    void dropProfile() { profile_ = Ref<IApplicationProfile>(); }
    const ACE_CString& getApplicationName() override { return appName; }

    // Two Service texts and two package versions, in that order.
    int32_t getServiceInfo(const ACE_CString&, TextList& services) override {
        services.push_back(new ACE_CString("<Service name=\"a\"/>"));
        services.push_back(new ACE_CString("<Service name=\"b\"/>"));
        return 0;
    }
    int32_t getServiceVersionList(TextPairVector& versions) override {
        versions.push_back(new TextPair{"pkgA", "1.0"});
        versions.push_back(new TextPair{"pkgB", "2.0"});
        return 0;
    }
    // The decision is read and not filled in, so the text recorded is what the caller had put
    // there, and the caller gets it back unchanged.
    void onReady(int32_t code, const Ref<IVorTep>& tep, const ACE_CString& serviceName,
                 VorActionsInfo* decision) override {
        ArmEvent event = make("onReady", code, tep);
        event.serviceName = serviceName.c_str();
        event.decision = describe(decision);
        record(event, tep);
    }
    int32_t OnServiceIdChange(int32_t code, const Ref<IVorTep>& tep) override {
        record(make("OnServiceIdChange", code, tep), tep);
        return 0;
    }
    // Records whether a session came along but not which one; a test that needs the id has to look
    // at the session itself.
    void OnTepCommLost(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                       const ACE_CString& serviceName) override {
        ArmEvent event = make("OnTepCommLost", code, tep);
        event.withSession = static_cast<bool>(session);
        event.serviceName = serviceName.c_str();
        record(event, tep);
    }
    void OnTepCleanup(int32_t code, const Ref<IVorTep>& tep) override {
        record(make("OnTepCleanup", code, tep), tep);
    }
    void onTepReclaim(const Ref<IVorTep>& tep, const Ref<ISSN>& session) override {
        ArmEvent event = make("onTepReclaim", 0, tep);
        event.withSession = static_cast<bool>(session);
        record(event, tep);
    }

    // Takes the output message over, as a session does.
    int32_t onResult(int32_t code, const Ref<IVorTep>& tep, uint32_t pipeCount, IOutput* output,
                     VorActionsInfo* decision) override {
        // make comes first, before the calls on the output, so that the last error recorded is the
        // one the caller left.
        ArmEvent event = make("onResult", code, tep);
        event.pipeCount = pipeCount;
        event.decision = describe(decision);
        if (output) {
            // An output without a task is recorded with both ids 0 rather than being dereferenced.
            const Ref<ITask> task = output->getTask();
            event.taskId = task ? task->getId() : 0;
            event.sessionId = task ? task->getSessionId() : 0;
            event.startTime = output->getStartTime();
            event.endTime = output->getEndTime();
            if (ACE_Message_Block* message = output->getOutputMessage()) {
                // The bytes are copied before release, which may free the block. length() covers
                // this one block, so data in a continuation block would not show up in the event.
                event.output.assign(message->rd_ptr(), message->length());
                message->release();
            }
        }
        record(event, tep);
        return 0;
    }
    int32_t onSetContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                         VorActionsInfo* decision) override {
        ArmEvent event = make("onSetContext", code, tep);
        withSessionOf(event, session);
        event.decision = describe(decision);
        record(event, tep);
        return 0;
    }
    int32_t onRemoveContext(int32_t code, const Ref<ISSN>& session, const Ref<IVorTep>& tep,
                            const ACE_CString& serviceName, VorActionsInfo* decision) override {
        ArmEvent event = make("onRemoveContext", code, tep);
        withSessionOf(event, session);
        event.serviceName = serviceName.c_str();
        event.decision = describe(decision);
        record(event, tep);
        return 0;
    }
    int32_t onSessionUpdate(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                            uint32_t updateSeqNum) override {
        ArmEvent event = make("onSessionUpdate", code, tep);
        withSessionOf(event, session);
        event.updateSeqNum = updateSeqNum;
        record(event, tep);
        return 0;
    }
    // sessionId stays 0 here, although the task knows its session: this callback is not given a
    // session.
    int32_t OnCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) override {
        ArmEvent event = make("OnCancelTask", code, tep);
        event.taskId = task ? task->getId() : 0;
        record(event, tep);
        return 0;
    }
    int32_t OnSuspendTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ISSN>& session,
                          const Ref<ITask>& task) override {
        ArmEvent event = make("OnSuspendTask", code, tep);
        withSessionOf(event, session);
        event.taskId = task ? task->getId() : 0;
        record(event, tep);
        return 0;
    }

    // Returns a copy taken under the lock, so the caller can walk it while callbacks go on
    // arriving.
    std::vector<ArmEvent> events() const {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    // Filters the copy made by events() and so must not take lock_ itself: the mutex is not
    // recursive. The order of arrival is kept.
    std::vector<ArmEvent> eventsOf(const std::string& kind) const {
        std::vector<ArmEvent> found;
        for (const ArmEvent& event : events())
            if (event.kind == kind) found.push_back(event);
        return found;
    }
    // Waits until the resource manager heard count events of the kind.
    bool waitFor(const std::string& kind, size_t count = 1, int timeoutMs = 20000) const {
        // Counts from the start of the recording, not from this call: with one onReady already
        // stored, waitFor("onReady", 2) waits for one more, and waitFor("onReady") returns at
        // once. False means the time ran out.
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            size_t n = 0;
            for (const ArmEvent& event : events_) n += event.kind == kind;
            return n >= count;
        });
    }

    ACE_CString appName;
    // Sees each event with its instance manager, on the calling thread.
    std::function<void(const ArmEvent&, const Ref<IVorTep>&)> onEvent;

private:
    // Action 1, result 0, method 2 and value 30 become "1,0,2,30"; a null decision becomes "none",
    // which differs from one whose fields are all 0.
    static std::string describe(const VorActionsInfo* decision) {
        if (!decision) return "none";
        return std::to_string(decision->getAction()) + "," + std::to_string(decision->getResult()) + "," +
               std::to_string(decision->getMethod()) + "," + std::to_string(decision->getValue());
    }
    static void withSessionOf(ArmEvent& event, const Ref<ISSN>& session) {
        event.withSession = static_cast<bool>(session);
        event.sessionId = session ? session->getId() : 0;
    }
    // Must run on the thread that made the callback, since the last error belongs to that thread.
    static ArmEvent make(const char* kind, int32_t code, const Ref<IVorTep>& tep) {
        ArmEvent event;
        event.kind = kind;
        event.code = code;
        event.tep = tep.get();
        // Taking the error empties the slot and hands the object over, so it is copied into the
        // event and then put back instead of being deleted.
        IVorErrorInfo* error = vor::takeLastError();
        if (error) {
            event.errorCode = error->getCode();
            event.errorName = error->getName().c_str();
            for (const ACE_CString& argument : error->getArguments()) event.errorArguments.push_back(argument.c_str());
        }
        vor::setLastError(error);  // the caller's slot stays as it was
        return event;
    }
    // The hook runs before the event is stored and without the lock, so it may call events(). It
    // must not wait for the event it is being shown, which is stored after it returns. In turn,
    // once waitFor has seen an event, the hook for it has finished.
    void record(const ArmEvent& event, const Ref<IVorTep>& tep) {
        if (onEvent) onEvent(event, tep);
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
        // Wakes all waiters, as they may be waiting for different kinds or counts.
        changed_.notify_all();
    }

    Ref<IApplicationProfile> profile_;
    // Guards events_ and is mutable so that the const readers can lock it.
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<ArmEvent> events_;
};

// A session running the named service; tasks handed back are recorded and
// shown to a hook first.
class ServiceSession : public tasktest::FakeSession {
public:
    ServiceSession(uint32_t id, const char* serviceName) : FakeSession(id, false), serviceName_(serviceName) {}

    const ACE_CString& getServiceName() override { return serviceName_; }
    // The hook runs outside the lock, so it may call requeuedIds(), which does not yet list this
    // task. The task must not be empty.
    void requeueTask(const Ref<ITask>& task) override {
        if (onRequeue) onRequeue(task);
        std::lock_guard<std::mutex> guard(lock_);
        requeued.push_back(task->getId());
    }
    std::vector<VorTaskId> requeuedIds() {
        std::lock_guard<std::mutex> guard(lock_);
        return requeued;
    }

    std::function<void(const Ref<ITask>&)> onRequeue;

private:
    // Held as a member because getServiceName returns a reference to it.
    ACE_CString serviceName_;
    std::mutex lock_;
    std::vector<VorTaskId> requeued;
};

// A task of the session with the id.
inline Ref<ITask> makeTask(const Ref<ISSN>& session, VorTaskId id) {
    TaskSubmission submission;
    submission.input = new ACE_Message_Block(16);
    // A new block has length 0; moving the write pointer makes it carry 16 bytes. Their values are
    // not set, so tests must not rely on them.
    submission.input->wr_ptr(16);
    Ref<ITask> task(new Task(&submission, session, 0, 1));
    // The id is the test's choice, set before the task is handed out, so that submit files it
    // under that id.
    task->setId(id);
    return task;
}

}  // namespace tepconntest

// What a connection object keeps to itself, as the task and binding parts will set it.
class TepConnectionObjectTestAccess {
public:
    // The cast is not checked for null, so the instance manager must really be a
    // TepConnectionObject. Takes no lock; the callers below do.
    static TepConnectionObject& of(const Ref<IVorTep>& tep) { return *dynamic_cast<TepConnectionObject*>(tep.get()); }
    // Puts the task straight into the connection's table under its session and task ids; nothing
    // is sent through the stub.
    static void submit(const Ref<IVorTep>& tep, const Ref<ITask>& task) {
        TepConnectionObject& object = of(tep);
        std::lock_guard<TepConnectionLock> guard(object.m_lock);
        object.m_tasks.add(task->getSessionId(), task->getId(), task);
    }
    // Sets the session of the bond and nothing else; an empty reference clears it.
    static void bind(const Ref<IVorTep>& tep, const Ref<ISSN>& session) {
        TepConnectionObject& object = of(tep);
        std::lock_guard<TepConnectionLock> guard(object.m_lock);
        object.m_bond.session = session;
    }
    static bool isReady(const Ref<IVorTep>& tep) {
        TepConnectionObject& object = of(tep);
        std::lock_guard<TepConnectionLock> guard(object.m_lock);
        return object.m_ready;
    }
    // Looks at the stub, not at the session that bind sets, so calling bind does not change this
    // answer.
    static bool isBound(const Ref<IVorTep>& tep) {
        TepConnectionObject& object = of(tep);
        std::lock_guard<TepConnectionLock> guard(object.m_lock);
        return object.m_stub != nullptr;
    }
};

// The registered objects of the connection manager.
class TepConnectionManagerTestAccess {
public:
    static Ref<IVorTep> find(const char* tepId) { return TepConnectionManager::instance()->find(tepId); }
};

#endif
