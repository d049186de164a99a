#ifndef SERVERS_ORK_TESTS_SESSIONDOUBLES_H
#define SERVERS_ORK_TESTS_SESSIONDOUBLES_H

// Recording doubles of the session object's neighbours: the client side of a
// session, an instance manager, the paging manager and the application
// resource manager; a session whose kill and session updates (written by
// session control and session updates) are recorded; and SSNTestAccess,
// which reads and sets what a session keeps to itself.

#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/history/IHistoryLogger.h"
#include "servers/ork/contracts/IARM.h"
#include "servers/ork/tests/QuietARM.h"
#include "servers/ork/contracts/IVorCore2FrontEndSession.h"
#include "servers/ork/contracts/IVorTep.h"
#include "servers/ork/sessions/OrkSession.h"
#include "servers/ork/sessions/OrkOutput.h"
#include "servers/ork/sessions/OrkTask.h"
#include "servers/ork/contracts/IVorContext.h"
#include "messaging/wire/VorActionsInfo.h"
#include "profile/tests/RecordingJournal.h"
#include "servers/ork/tests/RecordingPager.h"
#include "resource/XrmResource.h"

#include <ace/Message_Block.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

typedef std::vector<std::pair<std::string, std::string>> Pairs;

inline Pairs pairsOf(const AttributeList& attributes) {
    Pairs pairs;
    for (size_t i = 0; i < attributes.names.size(); ++i)
        pairs.emplace_back(attributes.names[i].c_str(), attributes.values[i].c_str());
    return pairs;
}

// The client side of a session: records the announcements, terminations,
// acknowledgements and results, in the order they came.
class RecordingFrontEnd : public IVorCore2FrontEndSession {
public:
    struct Terminated {
        std::string reason;
        int32_t code;
        std::vector<std::string> arguments;
    };
    struct Result {
        uint32_t taskId;
        bool failed;
        std::string output;
    };

    int32_t sessionCreated(const Ref<ISSN>& session, const AttributeList& attributes) override {
        created.push_back(pairsOf(attributes));
        createdIds.push_back(session->getId());
        if (createdResult < 0)
            vor::setLastError(new VorErrorInfo(createdResult, "Session:1", "", "", vor::ArgList{"c1"}));
        return createdResult;
    }
    int32_t terminate(const ACE_CString& reason, const IVorErrorInfo* error) override {
        Terminated record{reason.c_str(), error ? error->getCode() : 0, {}};
        if (error)
            for (const ACE_CString& argument : error->getArguments()) record.arguments.push_back(argument.c_str());
        terminated.push_back(record);
        if (onTerminate) onTerminate();
        return 0;
    }
    int32_t sessionSyncUpDone() override {
        calls.push_back("syncUpDone");
        return 0;
    }
    int32_t taskPersisted(const ACE_CString& context, uint32_t taskId) override {
        calls.push_back("persisted " + std::string(context.c_str()) + " " + std::to_string(taskId));
        return 0;
    }
    int32_t returnTaskResult(const TaskOutput& output) override {
        record(output);
        return 0;
    }
    int32_t returnTaskResult(const std::vector<TaskOutput*>& outputs) override {
        calls.push_back("results " + std::to_string(outputs.size()));
        for (const TaskOutput* output : outputs) record(*output);
        return 0;
    }
    int32_t taskAccepted(const ACE_CString& context, uint32_t taskId) override {
        calls.push_back("accepted " + std::string(context.c_str()) + " " + std::to_string(taskId));
        if (onAccepted) onAccepted();
        if (acceptedResult < 0)
            vor::setLastError(new VorErrorInfo(acceptedResult, "Session:2", "", "", vor::ArgList{"c1"}));
        return acceptedResult;
    }
    int32_t taskRefused(const ACE_CString& context, const IVorErrorInfo& error) override {
        calls.push_back("refused " + std::string(context.c_str()) + " " +
                        std::to_string(vor::messageId(error.getCode())));
        return 0;
    }
    int32_t sessionUpdateResult(const ACE_CString& context, const SessionUpdateResult& result) override {
        calls.push_back("updated " + std::string(context.c_str()) + (result.error ? " with error" : ""));
        return 0;
    }
    void suspend() override {}
    void resume() override {}

    std::vector<Pairs> created;
    std::vector<uint32_t> createdIds;
    std::vector<Terminated> terminated;
    // "accepted <context> <id>", "persisted <context> <id>",
    // "refused <context> <message id>", "syncUpDone",
    // "updated <context>" (" with error"),
    // "results <n>", "result <id>"; the resource manager adds "moreWork".
    std::vector<std::string> calls;
    std::vector<Result> results;
    int32_t createdResult = 0;
    int32_t acceptedResult = 0;
    // Run inside terminate, after it is recorded.
    std::function<void()> onTerminate;
    // Run inside taskAccepted, after it is recorded.
    std::function<void()> onAccepted;

    // The results so far, for tests whose results come on channel threads.
    std::vector<Result> resultsSoFar() {
        std::lock_guard<std::mutex> guard(resultsLock_);
        return results;
    }

private:
    void record(const TaskOutput& output) {
        std::string bytes;
        for (const ACE_Message_Block* block = output.output; block; block = block->cont())
            bytes.append(block->rd_ptr(), block->length());
        std::lock_guard<std::mutex> guard(resultsLock_);
        calls.push_back("result " + std::to_string(output.taskId));
        results.push_back(Result{output.taskId, output.failed, bytes});
    }

    std::mutex resultsLock_;
};

// An instance manager on a host, running the session's service with a
// process id. It keeps the tasks sent to it, as the connection does, until
// a result, a dequeue or the test takes them.
class FakeTep : public IVorTep {
public:
    FakeTep(const char* id, const char* host, int32_t servicePid)
        : id_(id), lease_(new XrmResource(host, 1.0f, "Linux", "a1", "/c1")), servicePid_(servicePid) {}

    int32_t enqueueTaskRequest(uint32_t sessionId, const Ref<ITask>& task) override {
        {
            std::lock_guard<std::mutex> guard(tasksLock_);
            sent.emplace_back(sessionId, task->getId());
        }
        if (onEnqueue) return onEnqueue(task);
        if (enqueueThrows < 0) vor::throwError(enqueueThrows, "", "FakeTep:1", vor::ArgList{"thrown"});
        if (enqueueResult < 0) {
            vor::setLastError(new VorErrorInfo(enqueueResult, "FakeTep:2", "", "", vor::ArgList{"refused"}));
            return enqueueResult;
        }
        std::lock_guard<std::mutex> guard(tasksLock_);
        tasks.push_back(task);
        return 0;
    }
    // The tasks held so far, for tests whose tasks come on scheduler threads.
    std::vector<Ref<ITask>> tasksSoFar() {
        std::lock_guard<std::mutex> guard(tasksLock_);
        return tasks;
    }
    int32_t suspendTaskRequest(uint32_t sessionId, int32_t gracePeriod) override {
        suspends.emplace_back(sessionId, gracePeriod);
        if (suspendResult < 0)
            vor::setLastError(new VorErrorInfo(suspendResult, "FakeTep:3", "", "", vor::ArgList{"refused"}));
        return suspendResult;
    }
    int32_t setContext(const Ref<ISSN>& session, ACE_Message_Block* commonData) override {
        std::string bytes = commonData ? "" : "none";
        for (const ACE_Message_Block* block = commonData; block; block = block->cont())
            bytes.append(block->rd_ptr(), block->length());
        contexts.push_back(bytes);
        if (commonData) commonData->release();
        contextSession = session;
        contextSeqNum = 0;
        return 0;
    }
    const ACE_CString& getTepId() override { return id_; }
    int32_t getServicePid(const ACE_CString& serviceName) override {
        askedServices.push_back(serviceName.c_str());
        return servicePid_;
    }
    int32_t getContextSeqNum() override { return contextSeqNum; }
    int32_t getTaskById(VorTaskId taskId, Ref<ITask>& task) override {
        std::lock_guard<std::mutex> guard(tasksLock_);
        for (const Ref<ITask>& held : tasks)
            if (held && held->getId() == taskId) {
                task = held;
                return 0;
            }
        vor::setLastError(new VorErrorInfo(static_cast<int32_t>(0x890084e2), "FakeTep:4", "", "", vor::ArgList()));
        return static_cast<int32_t>(0x890084e2);
    }
    Ref<IXrmRes> getXrmRes() override { return lease_; }
    void getTaskList(std::vector<Ref<ITask>>& list) override {
        std::lock_guard<std::mutex> guard(tasksLock_);
        list.insert(list.end(), tasks.begin(), tasks.end());
    }
    void dequeueTasks(std::vector<Ref<ITask>>& list) override {
        std::lock_guard<std::mutex> guard(tasksLock_);
        list.insert(list.end(), tasks.begin(), tasks.end());
        tasks.clear();
    }
    void dump(int32_t level) override { dumps.push_back(level); }
    int32_t cancelTaskRequest(uint32_t sessionId, int32_t gracePeriod) override {
        cancels.emplace_back(sessionId, gracePeriod);
        if (cancelResult < 0)
            vor::setLastError(new VorErrorInfo(cancelResult, "FakeTep:5", "", "", vor::ArgList{"refused"}));
        return cancelResult;
    }
    int32_t removeContext() override { return 0; }
    void setContextSeqNum(const int32_t& sequenceNumber) override { contextSeqNum = sequenceNumber; }
    ACE_CString getTepPid() override { return "0"; }
    int32_t cleanUp() override { return 0; }
    int32_t cleanUpOnceRegistered() override { return cleanUp(); }
    int32_t setLogLevel(const ACE_CString&, int32_t) override { return 0; }
    int32_t setReclaim(int32_t, bool* taskRunning) override {
        std::lock_guard<std::mutex> guard(tasksLock_);
        if (taskRunning) *taskRunning = !tasks.empty();
        return 0;
    }
    void init(tranzo::Channel*) override {}
    bool isReclaimed() override { return false; }
    bool isAvailable() override { return true; }
    Ref<ISSN> getSsn() override { return contextSession; }
    bool isServiceReady(const ACE_CString&) override { return true; }
    int32_t updateSession(const Ref<ISSN>&, const Ref<IVorContext>& context) override {
        updates.push_back(context->getUpdateSeqNum());
        if (updateResult < 0) {
            vor::setLastError(new VorErrorInfo(updateResult, "FakeTep:6", "", "", vor::ArgList{"refused"}));
            return updateResult;
        }
        contextSeqNum = static_cast<int32_t>(context->getUpdateSeqNum());
        return 0;
    }

    // Takes the task off the instance, as the connection does when its result
    // arrives; false when the instance no longer held it.
    bool forget(const Ref<ITask>& task) {
        std::lock_guard<std::mutex> guard(tasksLock_);
        for (auto it = tasks.begin(); it != tasks.end(); ++it)
            if (it->get() == task.get()) {
                tasks.erase(it);
                return true;
            }
        return false;
    }

    std::vector<Ref<ITask>> tasks;
    std::vector<std::string> askedServices;
    std::vector<int32_t> dumps;
    // (session id, task id) of every task sent, refused ones too.
    std::vector<std::pair<uint32_t, VorTaskId>> sent;
    std::vector<std::pair<uint32_t, int32_t>> suspends;
    // (session id, grace period) of every cancel request.
    std::vector<std::pair<uint32_t, int32_t>> cancels;
    // The sequence number of every update sent, refused ones too.
    std::vector<uint32_t> updates;
    // The common data of each binding ("none" without).
    std::vector<std::string> contexts;
    Ref<ISSN> contextSession;
    int32_t contextSeqNum = 0;
    int32_t enqueueResult = 0;
    int32_t enqueueThrows = 0;
    int32_t suspendResult = 0;
    int32_t cancelResult = 0;
    int32_t updateResult = 0;
    // Replaces the built-in answer to a send.
    std::function<int32_t(const Ref<ITask>&)> onEnqueue;

private:
    ACE_CString id_;
    Ref<IXrmRes> lease_;
    int32_t servicePid_;
    std::mutex tasksLock_;
};

// A history table's writer that keeps the rows it is given.
class RecordingHistoryLogger : public IHistoryLogger {
public:
    int32_t log(const HistoryRecord& record) override {
        rows.push_back(record);
        return 0;
    }
    std::vector<HistoryRecord> rows;
};

// A history manager without worker or files: each row goes at once, on the
// caller's thread, to the logger a test gives its table; a table without one
// drops its rows.
class DirectHistory : public HistoryManager {
public:
    int32_t queueRequest(const Ref<IHistoricable>& item, bool) override {
        ACE_CString table;
        if (!item || item->getHistoryTableName(table) < 0) return -1;
        const auto found = loggers_.find(table);
        return found == loggers_.end() ? 0 : item->onLogHistory(found->second);
    }
    void setLogger(const ACE_CString& table, const Ref<IHistoryLogger>& logger) { loggers_[table] = logger; }

private:
    std::map<ACE_CString, Ref<IHistoryLogger>> loggers_;
};

// The application resource manager of one profile, with recording managers.
class FakeARM : public QuietARM {
public:
    explicit FakeARM(const Ref<IApplicationProfile>& profile) : profile_(profile) {}

    Ref<IApplicationProfile> getApplicationProfile() override { return profile_; }
    const ACE_CString& getApplicationName() override { return profile_->getApplicationName(); }
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override {
        askedStores.push_back(storeName.c_str());
        if (storeName == "PagingCommonData") return Ref<IPERequestAcceptor>(pager.get());
        if (storeName == "PagingTasksInput" || storeName == "PagingTasksOutput")
            return Ref<IPERequestAcceptor>(taskPager.get());
        return Ref<IPERequestAcceptor>();
    }
    Ref<IJERequestAcceptor> getJournalingManager() override { return journal.get(); }
    HistoryManager* getHistoryManager() override { return &history; }
    bool lingersIdle() override { return lingers; }
    void onMoreWork(const Ref<ISSN>& session) override {
        if (calls) calls->push_back("moreWork");
        if (onWork) onWork(session);
    }
    void onSessionReadyToAbort(const Ref<ISSN>& session, int32_t previousState) override {
        aborted.emplace_back(session->getId(), previousState);
    }
    void addErrorTasks(int32_t count) override { errorTasks += count; }
    void addDoneTasks(int32_t count) override { doneTasks += count; }
    void raisePeak(time_t lastErrorTime) override { peaks.push_back(lastErrorTime); }

    Ref<RecordingPager> pager{new RecordingPager()};
    Ref<RecordingPager> taskPager{new RecordingPager()};
    Ref<recording::RecordingQueues> journal{new recording::RecordingQueues()};
    DirectHistory history;
    std::vector<std::string> askedStores;
    // Where "moreWork" is recorded (the client side's call list in the fixture).
    std::vector<std::string>* calls = nullptr;
    std::function<void(const Ref<ISSN>&)> onWork;
    // Whether the idle linger is on.
    bool lingers = false;
    // (session id, state before the kill) of each session handed back.
    std::vector<std::pair<uint32_t, int32_t>> aborted;
    // The statistics of cleaned-up sessions.
    int32_t errorTasks = 0;
    int32_t doneTasks = 0;
    std::vector<time_t> peaks;

private:
    Ref<IApplicationProfile> profile_;
};

// A task of the session with an id, in a state it reached the legal way.
inline Ref<ITask> makeTask(const Ref<ISSN>& session, VorTaskId id, TaskState state = TaskPending) {
    TaskSubmission submission;
    submission.input = new ACE_Message_Block(16);
    submission.input->wr_ptr(16);
    Ref<ITask> task(new Task(&submission, session, 0, 1));
    task->setId(id);
    if (state != TaskPending) {
        task->setState(state == TaskCanceled ? TaskCanceled : TaskRunning);
        if (state != TaskRunning && state != TaskCanceled) task->setState(state);
    }
    return task;
}

}  // namespace sessiontest

// Puts tasks, instances and counts into a session as the parts that fill
// them (task intake, dispatch, results) will.
class SSNTestAccess {
public:
    static void addDone(SSN& session, const Ref<ITask>& task) { session.m_doneTasks[task->getId()] = task; }
    static void queue(SSN& session, const Ref<ITask>& task) { session.m_pendQ.pushBack(task); }
    static size_t doneCount(SSN& session) { return session.m_doneTasks.size(); }
    static void bindActive(SSN& session, const Ref<IVorTep>& tep) {
        session.m_teps.m_activeTeps[tep->getTepId()] = tep;
    }
    static void bindIdle(SSN& session, const Ref<IVorTep>& tep) {
        session.m_teps.m_idleTeps[tep->getTepId()] = tep;
    }
    static void bindWaiting(SSN& session, const Ref<IVorTep>& tep) {
        session.m_teps.m_waMap[tep->getTepId()] = tep;
    }
    static void setCounts(SSN& session, int32_t running, int32_t error, int32_t canceled, int32_t done) {
        session.m_numRunning = running;
        session.m_numError = error;
        session.m_numCanceled = canceled;
        session.m_numDone = done;
    }
    static void addFailedTep(SSN& session, const char* host, const char* pid) {
        session.m_failedTeps.emplace_back(host, pid);
    }
    static ACE_Time_Value pendingTime(SSN& session) { return session.m_statistics.pendingTime; }
    static void setCommonDataCookie(SSN& session, int64_t cookie) { session.m_commonDataCookie = cookie; }
    // As if the client had been told of the session: a failed write is then retried, not refused.
    static void markAnnounced(SSN& session) { session.m_sessionCreatedSent = true; }
    static bool holdsCommonData(SSN& session) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        return session.m_commonData != nullptr;
    }

    static std::vector<VorTaskId> pendingIds(SSN& session) {
        std::vector<Ref<ITask>> tasks;
        session.m_pendQ.copyAll(tasks);
        return idsOf(tasks);
    }
    static std::vector<VorTaskId> doneIds(SSN& session) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        std::vector<VorTaskId> ids;
        for (const auto& entry : session.m_doneTasks) ids.push_back(entry.first);
        return ids;
    }
    // The instance ids of the active, idle and waiting maps, each in map order.
    static std::vector<std::string> active(SSN& session) {
        return idsOf(session, session.m_teps.m_activeTeps);
    }
    static std::vector<std::string> idle(SSN& session) { return idsOf(session, session.m_teps.m_idleTeps); }
    static std::vector<std::string> waiting(SSN& session) { return idsOf(session, session.m_teps.m_waMap); }
    static std::vector<std::pair<std::string, std::string>> failedTeps(SSN& session) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& failed : session.m_failedTeps) pairs.emplace_back(failed.first.c_str(), failed.second.c_str());
        return pairs;
    }
    static bool binding(SSN& session) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        return session.m_binding != 0;
    }
    static void setContextSeqCounter(SSN& session, uint32_t counter) { session.m_updates.m_next = counter; }
    static void setBinding(SSN& session, bool binding) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        session.m_binding = binding ? 1 : 0;
    }
    static int32_t pagingMode(SSN& session) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        return session.m_pagingMode;
    }
    static void setCommonDataReadFailed(SSN& session, bool failed) { session.m_commonDataReadFailed = failed; }
    static void setTaskIdCounter(SSN& session, int32_t counter) { session.taskIdCounter = counter; }
    static void setState(SSN& session, int32_t state) { session.m_state = state; }
    static std::array<uint32_t, 5> journalCounters(SSN& session) {
        return {session.numJournaledTasks, session.numJournaledConfirmedDoneTasks,
                session.numJournaledConfirmedErrorTasks, session.numJournaledConfirmedCanceledTasks,
                session.numJournaledPendingTasks};
    }
    // Whether another thread could take the session lock now.
    static bool lockIsFree(SSN& session) {
        return std::async(std::launch::async, [&session] {
                   if (!session.m_lock.try_lock()) return false;
                   session.m_lock.unlock();
                   return true;
               }).get();
    }
    // Dispatch as a policy drives it, without the session lock.
    static bool findAndExecuteTask(SSN& session, const Ref<IVorTep>& tep, bool& removed, bool removeTepIfIdle) {
        return session.findAndExecuteTask(tep, removed, removeTepIfIdle);
    }
    // What killing a running task does to it and the session, under the
    // session lock (the kill itself comes with session control): false when
    // the task was no longer running.
    static bool killRunning(SSN& session, const Ref<ITask>& task) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        if (task->getState() != TaskRunning) return false;
        task->setState(TaskCanceled);
        ++session.m_numCanceled;
        --session.m_numRunning;
        session.m_doneTasks[task->getId()] = task;
        return true;
    }

private:
    static std::vector<VorTaskId> idsOf(const std::vector<Ref<ITask>>& tasks) {
        std::vector<VorTaskId> ids;
        for (const Ref<ITask>& task : tasks) ids.push_back(task->getId());
        return ids;
    }
    static std::vector<std::string> idsOf(SSN& session, const SessionTeps::TepMap& map) {
        std::lock_guard<SessionLock> guard(session.m_lock);
        std::vector<std::string> ids;
        for (const auto& entry : map) ids.push_back(entry.first.c_str());
        return ids;
    }
};

namespace sessiontest {

// A session whose kill and update dispatch are recorded instead of run, and
// whose common data can be made to vanish.
class ScriptedSSN : public SSN {
public:
    using SSN::SSN;

    void kill(const ACE_CString& reason, bool cleanup, IVorErrorInfo* error) override {
        kills.push_back(reason.c_str());
        killCleanup = cleanup;
        killError = error;
        SSNTestAccess::setState(*this, SessionAborted);
    }
    bool dispatchSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber, bool& waitForAck) override {
        updates.emplace_back(tep->getTepId().c_str(), sequenceNumber);
        waitForAck = updateWaits;
        return updateSent;
    }
    ACE_Message_Block* getCommonData() override { return commonDataGone ? nullptr : SSN::getCommonData(); }

    std::vector<std::string> kills;
    bool killCleanup = false;
    IVorErrorInfo* killError = nullptr;
    // (instance id, sequence number) of each update dispatched.
    std::vector<std::pair<std::string, uint32_t>> updates;
    bool updateSent = true;
    bool updateWaits = true;
    bool commonDataGone = false;
};

// A task rebuilt from the journal (at location 900 + id), whose input or
// output may be in a page store (-1: not stored).
class StoredTask : public Task {
public:
    StoredTask(VorTaskId id, TaskState state, int64_t inputPage, int64_t outputPage)
        : Task(int64_t(900) + id), inputPage_(inputPage), outputPage_(outputPage) {
        setId(id);
        if (state != TaskPending) setState(TaskRunning);
        if (state != TaskPending && state != TaskRunning) setState(state);
    }
    int64_t getInputPageId() override { return inputPage_; }
    int64_t getOutputPageId() override { return outputPage_; }

private:
    int64_t inputPage_;
    int64_t outputPage_;
};

// A client's submission of a few bytes of input with its attributes.
inline TaskSubmission* submission(const Pairs& attributes = Pairs(), const char* input = "input") {
    TaskSubmission* submitted = new TaskSubmission();
    submitted->input = new ACE_Message_Block(std::strlen(input) + 1);
    submitted->input->copy(input, std::strlen(input));
    for (const auto& attribute : attributes) {
        submitted->attributes.names.push_back(attribute.first.c_str());
        submitted->attributes.values.push_back(attribute.second.c_str());
    }
    return submitted;
}

// Submits a task and returns its id (0 when refused).
inline VorTaskId submit(const Ref<ISSN>& session, const Pairs& attributes = Pairs(), const char* context = "c") {
    VorTaskId id = 0;
    const ACE_CString text(context);
    if (session->addTask(submission(attributes), &text, id) < 0) delete vor::takeLastError();
    return id;
}

// The instance manager's answer for a task, as the connection hands it on:
// the task leaves the instance, its output record goes to the session.
inline void deliver(const Ref<ISSN>& session, const Ref<FakeTep>& tep, Ref<ITask> task,
                    ActionOnWorkload verdict, const std::string& outputText = "out", int32_t code = 0,
                    ActionOnSI action = SI_KEEP_ALIVE) {
    tep->forget(task);
    TaskOutputItem* record = new TaskOutputItem();
    record->taskId = task->getId();
    record->data = new ACE_Message_Block(outputText.size() + 1);
    record->data->copy(outputText.data(), outputText.size());
    VorActionsInfo decision(action, verdict, METHOD_INVOKE, 7);
    Output output(task, record);
    session->onResult(code, Ref<IVorTep>(tep.get()), task, &output, &decision);
}

}  // namespace sessiontest

#endif
