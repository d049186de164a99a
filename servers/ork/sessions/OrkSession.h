#ifndef SERVERS_ORK_ORKSESSION_H
#define SERVERS_ORK_ORKSESSION_H

#include "servers/ork/contracts/IARM.h"
#include "servers/ork/contracts/IOutput.h"
#include "servers/ork/contracts/ISSN.h"
#include "profile/ISwapImageManager.h"
#include "servers/ork/contracts/IVorContext.h"
#include "profile/JournalRecoveryViews.h"
#include "profile/JournalRetryBackoff.h"
#include "servers/ork/sessions/Queue.h"
#include "servers/ork/sessions/SessionStatistics.h"
#include "servers/ork/sessions/SessionTeps.h"
#include "servers/ork/sessions/SessionUpdateBook.h"
#include "servers/ork/sessions/TaskAcceptance.h"
#include "servers/ork/sessions/StoreWriteHealth.h"
#include "common/logging/WarningPace.h"
#include "common/memory/RecyclingStdAllocator.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>

// Process-wide throttles of the warnings about a full store: one for the
// common data's page-outs, one for the session journal records. At 0 a
// failure for want of room warns (and raises the count to 1); above 0 each
// good write counts up, and at 1000 the count is back at 0.
namespace ssn_store {
extern std::atomic<int32_t> commonDataPageFullWarnings;
extern std::atomic<int32_t> journalFullWarnings;
}  // namespace ssn_store

// The session manager's record of one client session (see ISSN). Made by
// the application resource manager from a client's request (then init) or
// empty for a session the journal gives back (then deserialize).
//
// Every operation that reads or changes more than the fixed identity and the
// interlocked counters takes the session's recursive lock, so an operation
// may call others of the same session; the front end is called under it.
//
// State: a task the session holds is in one place: waiting in m_pendQ,
// submitted to an instance manager of m_teps' active map, or
// ended in m_doneTasks until the client has its result or it is cleaned up.
// An instance manager is in at most one map of m_teps. m_state
// and the maps change under m_lock; the task counters are interlocked.
// Its units (each its state in its header, under m_lock): m_teps
// (SessionTeps.h), m_acceptance (TaskAcceptance.h), m_statistics
// (SessionStatistics.h), m_updates (SessionUpdateBook.h).
//
// Where its code lives (all in this folder):
//   OrkSession.cpp          construction, init, state changes, attributes, queries, dump
//   OrkSessionIntake.cpp    new tasks (addTask), the pending queue, finding a task, priority
//   OrkSessionDispatch.cpp  instance managers taken, bound, idle and given back; tasks sent
//                           to its idle ones (findAndUseIdleTep; the policy's sends go
//                           through the resource manager's TaskDispatcher)
//   OrkSessionResults.cpp   results (onResult), failures and retries, acknowledgements, the client back
//   OrkSessionControl.cpp   kill, suspend, resume, task kill, cleanup
//   OrkSessionPaging.cpp    the common data paged out and in; the client side and store failures
//   OrkSessionJournal.cpp   the journal record, written and read back
//   OrkSessionUpdates.cpp   session updates to bound instance managers
//   OrkSessionHistory.cpp   the history row
class SSN : public ISSN, public ISSNRecoveryView {
public:
    SSN(const SSN&) = delete;
    SSN& operator=(const SSN&) = delete;
    // From a client's request: the session type's values, the common data and
    // the client's attributes ("submissionUser", "sessionTag",
    // "sessionPriority", "serviceName"). Raises the profile's error for a
    // session type it does not define.
    SSN(uint32_t id, const Ref<IARM>& arm, const Ref<IVorCore2FrontEndSession>& frontEnd, int32_t pagingMode,
        const SessionRequest& request);
    // An empty session whose journal record lies at the cookie.
    SSN(int64_t journalCookie, const Ref<IARM>& arm, int32_t pagingMode);
    ~SSN() override;

    // Raises 0x89007d0e (current and requested state names) for a change the
    // states do not allow; writes the "workload" audit record 3007.
    void changeState(int32_t newState);
    // Logs the session's statistics at DEBUG and its instances' dumps at ALL.
    void dump();
    // The update with the sequence number, when the session has it.
    bool hasUpdate(uint32_t sequenceNumber, Ref<IVorContext>& context);
    // How long a binding waits for its common data to be read back before
    // it is refused (process-wide; 5 minutes unless set).
    static void setCommonDataReadLimit(std::chrono::milliseconds limit);
    static std::chrono::milliseconds getCommonDataReadLimit();

    // Recovery's view: the session's id and common-data location, and its
    // tasks in that view's form.
    uint32_t getSessionId() override { return m_id; }
    uint64_t getCommonDataHandle() override;
    int32_t getTaskList(std::vector<Ref<ITaskRecoveryView>>& tasks) override;
    int32_t addTask(const Ref<ITaskRecoveryView>& task, const TaskJournalCounters& counters) override;

    // The paging, journal and history hooks.
    int32_t onPage(ISwimLookupService* lookup) override;
    int32_t onRetrievePage(ISwimLookupService* lookup) override;
    int32_t onRemovePage(ISwimLookupService* lookup) override;
    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    int32_t onLogHistory(const Ref<IHistoryLogger>& logger) override;
    // "session".
    int32_t getHistoryTableName(ACE_CString& tableName) override;

    const ACE_CString& getType() override { return m_type; }
    void init() override;
    int32_t addTask(const Ref<ITask>& task, const std::array<uint32_t, 5>& journalCounters) override;
    int32_t addTask(TaskSubmission* input, const ACE_CString* contextId, VorTaskId& taskId) override;
    int32_t killTask(const std::vector<VorTaskId>& taskIds, const ACE_CString& reason,
                     std::vector<TaskKillResult*>& results) override;
    int32_t getResponse(uint32_t maxCount, std::vector<TaskOutput*>& outputs) override;
    int32_t setEndOfTask() override;
    int32_t ackResponse(const std::vector<VorTaskId>& taskIds) override;
    int32_t changePriority(uint32_t priority) override;
    Ref<IVorCore2FrontEndSession> getFrontEnd() override;
    void getAttributes(AttributeList& attributes) override;
    int32_t update(const ACE_CString& contextId, SessionUpdate* update) override;
    int32_t checkSelfConsistency() override;
    int64_t getCommonDataCookie() override;
    void kill(const ACE_CString& reason, bool cleanup, IVorErrorInfo* error) override;
    void suspend(const ACE_CString& reason) override;
    void resume(const ACE_CString& reason) override;
    int32_t getPriority() override;
    int32_t getMinServices() override;
    void onResult(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task, IOutput* output,
                  VorActionsInfo* decision) override;
    void onSuspendTask(const Ref<IVorTep>& tep, const Ref<ITask>& task) override;
    void onCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) override;
    void refreshTaskServicePid(const Ref<IVorTep>& tep, const Ref<ITask>& task) override;
    void onFailedTep(int32_t code, const Ref<IVorTep>& tep) override;
    bool onSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber) override;
    bool dispatchSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber, bool& waitForAck) override;
    void requeueTask(const Ref<ITask>& task) override;
    int32_t getRetryCount() override { return m_retryCount; }
    int32_t incrementRetryCount() override { return ++m_retryCount; }
    bool contextAck(const Ref<IVorTep>& tep) override;
    bool isRecoverable() override { return m_recoverable; }
    void connectionReestablished(const Ref<IVorCore2FrontEndSession>& frontEnd) override;
    void close() override;
    bool getSessionInfo(IVorFilter* filter, SessionInfo& info) override;
    void getTaskInfo(IVorFilter* filter, int32_t maxCount, TaskInfoList& records) override;
    void deserialize(const ACE_Message_Block* record) override;
    void onTepReclaim(const Ref<IVorTep>& tep) override;
    void cleanup(bool cleanup) override;
    const ACE_CString& getServiceName() override { return m_serviceName; }
    void onTaskDispatched(const Ref<ITask>& task, const Ref<IVorTep>& tep) override;
    Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) override;
    Ref<IJERequestAcceptor> getJournalingManager() override;
    void onTaskJournaled(const ACE_CString& contextId, VorTaskId taskId) override;
    void onTaskRemovedFromJournal(const Ref<ITask>& task) override;
    void getJournalCounters(VorTaskId taskId, bool firstWrite, std::array<uint32_t, 5>& counters) override;
    void takeBackJournalCount(VorTaskId taskId) override;
    bool isTaskHistoryLogged(const Ref<ITask>& task) override;
    HistoryManager* getHistoryManager() override;
    bool addResource(const Ref<IVorTep>& tep, bool removeTepIfIdle) override;
    bool removeResource(const Ref<IVorTep>& tep, bool& suspendPending, int32_t gracePeriod) override;
    bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, bool& tepRemoved, bool removeTepIfIdle) override;
    bool takeQueuedTask(const Ref<IVorTep>& tep, Ref<ITask>& task) override;
    bool parkIdleTep(const Ref<IVorTep>& tep) override;
    bool unparkIdleTep(const Ref<IVorTep>& tep) override;
    ACE_Message_Block* getCommonData() override;
    void returnIdleTeps(std::vector<Ref<IVorTep>>& teps, uint32_t wanted) override;
    void returnWaitingAckTeps(std::vector<Ref<IVorTep>>& teps) override;
    void returnAllTeps(std::vector<Ref<IVorTep>>& teps) override;
    int32_t getNumQueued() override;
    int32_t getNumTeps() override;
    time_t getCreateTime() override;
    int32_t getTask(VorTaskId taskId, Ref<ITask>& task) override;
    int32_t getTaskList(std::vector<Ref<ITask>>& tasks) override;
    uint32_t getId() override { return m_id; }
    const ACE_CString& getName() override { return m_name; }
    const ACE_CString& getTag() override { return m_tag; }
    const ACE_CString& getSubmissionUser() override { return m_submissionUser; }
    int32_t getState() override;
    int32_t getNumPending() override;
    int32_t getNumRunning() override { return m_numRunning; }
    int32_t getNumCanceled() override { return m_numCanceled; }
    int32_t getNumDone() override { return m_numDone; }
    int32_t getNumError() override { return m_numError; }
    time_t getLastErrorTime() override;
    time_t getAbortTime() override;
    bool hasCommonData() override;
    const ACE_CString& getApplicationName() override;
    bool isComplete() override;
    bool isSuspended() override;
    bool isAborted() override;
    bool isClosed() override;
    bool isOpen() override;
    void changePagingMode(int32_t mode) override;
    bool writeFailureWarningDue(int32_t eventId) override { return writeWarnings_.due(eventId); }
    void storeWriteFailed(const ACE_CString& reason) override { storeWrites_.failed(reason); }
    void storeWriteSucceeded() override { storeWrites_.succeeded(); }
    bool withdrawUnkeptTask(const Ref<ITask>& task, const ACE_CString& reason) override;

private:
    friend class SSNTestAccess;
    // A result's node is made and freed once per task: from recycled blocks.
    typedef std::map<VorTaskId, Ref<ITask>, std::less<VorTaskId>,
                     RecyclingStdAllocator<std::pair<const VorTaskId, Ref<ITask>>>>
        TaskMap;
    enum Walk { DoneWalk, ErrorWalk, CanceledWalk, RunningWalk, PendingWalk };

    void applyAttributes(const AttributeList& attributes);
    void applyClientPriority(const ACE_CString& text);
    // Tells the front end that the session exists (once).
    void announce();
    // isComplete with m_lock held: the task road's checks under the lock
    // do not take it again.
    bool isCompleteLocked() const { return m_state == SessionClosed || m_state == SessionAborted; }

    // Task intake (OrkSessionIntake.cpp).
    // A numbered Pending task of this session from the submission; raises
    // 0x89007d11 when it has no input.
    void createTask(TaskSubmission* input, Ref<ITask>& task);
    // Tells the client side (when there is one) that the task was taken in;
    // a failed send is logged and dropped.
    void acceptTask(const Ref<IVorCore2FrontEndSession>& client, const ACE_CString& context, VorTaskId taskId);
    // The end of a task's acceptance, which sends a result that waited (m_acceptance).
    void finishAcceptance(const Ref<ITask>& task);
    // The result to the client, when results go to it as they come.
    void sendResult(const Ref<ITask>& task, const Ref<IVorCore2FrontEndSession>& frontEnd);
    // Raises 0x89007d69 with the reason while the session's writes fail and
    // its tasks need writing.
    void refuseWhileStoreFails();
    // Takes the withdrawn task out of the queue, its instance manager or the results, uncounted.
    void takeOutWithdrawnTask(const Ref<ITask>& task);
    void checkAndAddTask(const Ref<ITask>& task, bool addFront);
    // Queues the task and, while the session is Open, offers pending tasks to idle instances.
    void enqueuePendingTask(const Ref<ITask>& task, bool addFront);
    // Finds a task of the session in its done map, at an active instance (also
    // returned when tep is given) or in the pending queue; raises 0x89007d13
    // for id 0, 0x89007d23 when the session does not hold it.
    void findTask(VorTaskId taskId, Ref<ITask>& task, Ref<IVorTep>* tep = nullptr);
    // The active instance that holds the task, with it; false when none does
    // (the instance has given its answer, which is on its way).
    bool findAtActiveTep(VorTaskId taskId, Ref<ITask>& task, Ref<IVorTep>& tep);
    // Task inputs and outputs are stored while the session is recoverable or pages.
    bool pagesTaskData();
    // Hands the task to the store's paging manager for writing; a refusal is dropped.
    void requestTaskWrite(const char* storeName, const Ref<ITask>& task);

    // Task results (OrkSessionResults.cpp).
    void completeTask(const Ref<ITask>& task, IOutput* output);
    // Fails the task with the thread's last error (if any): its text, its
    // block form as output. With blockHost the error stays the last error.
    void failTask(const Ref<ITask>& task, VorActionsInfo* decision);
    // Back to the front of the queue for another run.
    void retryTask(const Ref<ITask>& task);
    // Marks the task removed once, writes its history, drops its stored data.
    void cleanupTask(const Ref<ITask>& task, bool cleanup);
    // A pending task of a session that ends: Canceled, counted and cleaned up (OrkSessionControl.cpp).
    void cancelPendingTask(const Ref<ITask>& task, bool cleanup);
    // Kills the session after a failed task and hands it back to the manager.
    void abortAfterFailedTask(const Ref<IVorTep>& tep, const Ref<ITask>& task);
    // The first maxCount tasks of the done map; raises 0x89007d12 for 0,
    // 0x89007d15 for a complete session.
    void collectDoneTasks(uint32_t maxCount, std::vector<Ref<ITask>>& tasks);
    // Appends a result per task, in order; throws when a task's output cannot
    // be read back, the results before it staying in the list.
    void buildTaskOutputs(const std::vector<Ref<ITask>>& tasks, std::vector<TaskOutput*>& outputs);
    // Announces every task again to the front end: done, pending, running.
    void sendTaskAcknowledgement();
    void acknowledgeTask(const Ref<ITask>& task);
    // Whether results are dropped once the client confirmed them.
    bool discardsResultsOnDelivery();

    // Instance binding and dispatch (OrkSessionDispatch.cpp).
    bool findAndExecuteTask(const Ref<IVorTep>& tep, bool& tepRemoved, bool removeTepIfIdle);
    bool executeTask(const Ref<IVorTep>& tep, const Ref<ITask>& task, bool& tepRemoved, bool removeTepIfIdle);
    bool findAndUseIdleTep();
    bool moveActiveResourceToIdle(const Ref<IVorTep>& tep);
    // Reads paged-out common data back for a binding, with the lock released
    // during the wait (session paging); false when the read was not queued
    // or did not finish within the limit.
    bool readCommonDataForBinding(std::unique_lock<SessionLock>& lock);
    // Session control (OrkSessionControl.cpp).
    // Kills one task of the session (the instance: where it runs, if it
    // runs): 0, or a negative code with the thread's last error.
    int32_t killTaskHelper(const Ref<ITask>& task, const Ref<IVorTep>& tep, const ACE_CString& reason);
    // Reports a killed task: event, "task killed" output, done map, client.
    void reportKilledTask(const Ref<ITask>& task, const ACE_CString& reason, int32_t stateBefore);
    bool isSessionHistoryWanted();
    // Queues a journal write of the session; a refusal is logged at ERROR.
    void queueJournalWrite(const char* operation);
    // The session type's setting (0 without the type).
    int32_t taskCleanupPeriod();

    // Paging of the common data (OrkSessionPaging.cpp).
    bool isCommonDataPagedOut();
    void pageOutCommonData();
    void releaseOrPageOutCommonData();
    void executeOnPage(ISwapImageManager* store);
    void readCommonDataFromStorage(ISwapImageManager* store);
    void removeCommonDataFromStorage(ISwapImageManager* store);
    // After the first write: tells the client the session exists (once),
    // killing the session when that fails. Without a client side the
    // creation counts as reported only when markWithoutClient is set.
    void reportCreated(const char* operation, bool markWithoutClient);
    // Takes the client's side out of the session, under the lock; the side
    // is told of the end (endClientSide, which returns the error's text)
    // after the lock is released: the front end's end of a session takes its
    // channel's lock, which a messaging thread may hold while it waits for
    // this session's lock (a creation still under way).
    Ref<IVorCore2FrontEndSession> takeClientSide();
    static ACE_CString endClientSide(const Ref<IVorCore2FrontEndSession>& side, const IVorErrorInfo* error);
    // A session whose creation is not yet reported and whose journal record
    // or common data cannot be written is refused to its client with the reason and ended, rather
    // than leaving the client waiting on a disk that may stay full. False
    // when the creation was reported already.
    bool refuseCreation(const IVorErrorInfo* error);
    // Logs a failed store write at WARN with the event (a full store only
    // while the counter is 0), sleeps the back-off, queues the request again
    // at the back and raises the write's error.
    [[noreturn]] void onStoreWriteFailure(int32_t code, int32_t eventId, std::atomic<int32_t>& counter,
                                          JournalRetryBackoff& backoff, bool applicationFirst,
                                          const std::function<int32_t()>& requestAgain);
    // Kills the session with the reason and hands it back to its manager.
    void killAndHandBack(const ACE_CString& reason);

    // Journal and history (OrkSessionJournal.cpp, OrkSessionHistory.cpp).
    void executeOnJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager);
    void writeRecord(ACE_OutputCDR& out);
    void readRecord(ACE_InputCDR& in);

    // Raises the error of an absent instance or task session after its assertion line.
    [[noreturn]] void missingTep(long line);
    [[noreturn]] void missingTaskSession(long line);
    // One walk of a task query; false once the remaining count ran out.
    bool walkTasks(Walk walk, IVorFilter* filter, int32_t& remaining, TaskInfoList& records);
    ACE_CString statisticsText();
    // The failed instances as "host|pid;" pairs, the most recent first.
    ACE_CString hostPidPairsText();
    // The instances held by host, for SessionInfo::instanceHosts.
    ACE_CString instanceHostsText();
    // Raises the error of a task missing from a list after its assertion line.
    [[noreturn]] void missingTask(long line);
    ACE_CString logPrefix(const char* operation);

    TaskMap m_doneTasks;
    // The tasks whose acceptance or keeping the client has not heard yet,
    // with the results that wait for it (TaskAcceptance.h), under m_lock.
    TaskAcceptance m_acceptance;
    // The client's updates, numbered (SessionUpdateBook.h).
    SessionUpdateBook m_updates;
    // (host name, process id text), oldest first, at most 5.
    std::list<std::pair<ACE_CString, ACE_CString>> m_failedTeps;
    Queue m_pendQ;
    ACE_Message_Block* m_commonData = nullptr;
    // Page-ins of the common data asked for and finished; a binding waits
    // until the finished count reaches the number of its own request.
    uint64_t m_commonDataReadsAsked = 0;
    uint64_t m_commonDataReadsDone = 0;
    std::condition_variable_any m_commonDataRead;
    // Once the journal record's removal is queued nothing writes it again.
    bool m_journalRemovalQueued = false;
    // Waits between retries of failing store requests, one per worker.
    JournalRetryBackoff m_pagingBackoff;
    JournalRetryBackoff m_journalBackoff;
    Ref<IVorCore2FrontEndSession> m_core2FEPtr;
    ACE_CString m_name;
    ACE_CString m_type;
    ACE_CString m_tag;
    ACE_CString m_submissionUser;
    ACE_CString m_reason;
    std::atomic<int32_t> m_priority{0};
    time_t m_createTime = 0;
    time_t m_endTime = 0;
    time_t m_lastErrorTime = 0;
    time_t m_lastActivityTime = 0;
    time_t m_abortTime = 0;
    uint32_t m_id = 0;
    SessionLock m_lock;
    WarningPaces writeWarnings_;
    StoreWriteHealth storeWrites_;
    int32_t m_state = SessionOpen;
    std::atomic<int32_t> taskIdCounter{0};
    // The instance managers bound to the session (SessionTeps.h).
    SessionTeps m_teps{m_lock, m_id};
    std::atomic<int32_t> m_numRunning{0};
    std::atomic<int32_t> m_numError{0};
    std::atomic<int32_t> m_numCanceled{0};
    std::atomic<int32_t> m_numDone{0};
    // What its tasks have cost (SessionStatistics.h).
    SessionStatistics m_statistics;
    uint32_t numJournaledTasks = 0;
    uint32_t numJournaledConfirmedDoneTasks = 0;
    uint32_t numJournaledConfirmedErrorTasks = 0;
    uint32_t numJournaledConfirmedCanceledTasks = 0;
    uint32_t numJournaledPendingTasks = 0;
    uint32_t lastTaskIdRemovedFromJournaling = 0;
    int32_t m_lastRemovedTaskState = TaskDone;
    std::atomic<int32_t> m_retryCount{0};
    int32_t m_taskRetryLimit = 0;
    int32_t m_pendingAtCleanup = 0;
    Ref<IARM> m_arm;
    bool m_resultsAsync = true;
    bool m_abortSessionIfTaskFail = false;
    bool m_recoverable = false;
    // The session type's task history setting, read with the type's other
    // settings: which ended tasks go to the history.
    enum class TaskHistory { None, ErrorsOnly, All };
    static TaskHistory taskHistoryOf(const ACE_CString& setting);
    TaskHistory m_taskHistory = TaskHistory::None;
    bool m_sessionCreatedSent = false;
    bool m_hasCommonData = false;
    // Bindings in progress: the paging code keeps the common data while
    // any is (a count, as several instances may be bound at once).
    int32_t m_binding = 0;
    bool m_commonDataReadFailed = false;
    int32_t m_pagingMode;
    // Locations in the swap image and the journal; -1 is none.
    int64_t m_commonDataCookie = -1;
    int64_t m_journalCookie = -1;
    ACE_CString m_serviceName;
    bool m_serviceNameSetByClient = false;
};

#endif
