#ifndef SERVERS_ORK_ISSN_H
#define SERVERS_ORK_ISSN_H

#include "servers/ork/history/IHistoricable.h"
#include "profile/IJERequestAcceptor.h"
#include "profile/IJournalable.h"
#include "profile/IPERequestAcceptor.h"
#include "profile/IPagable.h"
#include "servers/ork/contracts/ITask.h"
#include "servers/ork/contracts/InfoRecords.h"
#include "servers/ork/contracts/IVorCore2FrontEndSession.h"
#include "servers/ork/contracts/IVorTep.h"
#include "interfaces/client/OrkFrontEndTypes.h"

#include <ace/SString.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <vector>

class ACE_Message_Block;
class HistoryManager;
class IOutput;
class IVorFilter;
class VorActionsInfo;
struct TaskKillResult;

// Session states; the names are "Open", "Closed", "Suspended", "Aborted".
enum SessionState : int32_t { SessionOpen = 0, SessionClosed = 1, SessionSuspended = 2, SessionAborted = 3 };

// The state's name; "" for a value outside 0-3.
const char* sessionStateToString(int32_t state);

// One client session of the session manager: its tasks, the instances bound
// to it, its common data, counters and state. Held through Ref<ISSN> by the
// application resource manager, the front end, the policies, the instance
// connections and the persistence and history workers; one reference count.
//
// Operations with an int32_t result return 0 or a negative code with the
// error as the thread's last error; operations without one throw VorException.
// Callers use these names (other documents name some of them getSessionId,
// getAppName, getNumPendingTasks, onTaskJournalRemoved, isTaskHistoryWanted).
class ISSN : public IPagable, public IJournalable, public IHistoricable {
public:
    ~ISSN() override = default;

    // onPage, onRetrievePage, onRemovePage (IPagable): the common data's paging.
    virtual const ACE_CString& getType() = 0;
    // Second phase of creation: announces the session or queues its first write.
    virtual void init() = 0;
    // A task rebuilt from the journal with the five journal counters of its record.
    virtual int32_t addTask(const Ref<ITask>& task, const std::array<uint32_t, 5>& journalCounters) = 0;
    // A task submitted by the client (the submission is taken over whatever the outcome).
    virtual int32_t addTask(TaskSubmission* input, const ACE_CString* contextId, VorTaskId& taskId) = 0;
    virtual int32_t killTask(const std::vector<VorTaskId>& taskIds, const ACE_CString& reason,
                             std::vector<TaskKillResult*>& results) = 0;
    virtual int32_t getResponse(uint32_t maxCount, std::vector<TaskOutput*>& outputs) = 0;
    virtual int32_t setEndOfTask() = 0;
    virtual int32_t ackResponse(const std::vector<VorTaskId>& taskIds) = 0;
    virtual int32_t changePriority(uint32_t priority) = 0;
    virtual Ref<IVorCore2FrontEndSession> getFrontEnd() = 0;
    virtual void getAttributes(AttributeList& attributes) = 0;
    virtual int32_t update(const ACE_CString& contextId, SessionUpdate* update) = 0;
    virtual int32_t checkSelfConsistency() = 0;
    virtual int64_t getCommonDataCookie() = 0;
    virtual void kill(const ACE_CString& reason, bool cleanup, IVorErrorInfo* error) = 0;
    virtual void suspend(const ACE_CString& reason) = 0;
    virtual void resume(const ACE_CString& reason) = 0;
    virtual int32_t getPriority() = 0;
    virtual int32_t getMinServices() = 0;
    virtual void onResult(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task, IOutput* output,
                          VorActionsInfo* decision) = 0;
    virtual void onSuspendTask(const Ref<IVorTep>& tep, const Ref<ITask>& task) = 0;
    virtual void onCancelTask(int32_t code, const Ref<IVorTep>& tep, const Ref<ITask>& task) = 0;
    virtual void refreshTaskServicePid(const Ref<IVorTep>& tep, const Ref<ITask>& task) = 0;
    virtual void onFailedTep(int32_t code, const Ref<IVorTep>& tep) = 0;
    virtual bool onSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber) = 0;
    virtual bool dispatchSessionUpdate(const Ref<IVorTep>& tep, uint32_t sequenceNumber, bool& waitForAck) = 0;
    // Gives a task back to the pending queue, at its front.
    virtual void requeueTask(const Ref<ITask>& task) = 0;
    virtual int32_t getRetryCount() = 0;
    virtual int32_t incrementRetryCount() = 0;
    virtual bool contextAck(const Ref<IVorTep>& tep) = 0;
    virtual bool isRecoverable() = 0;
    virtual void connectionReestablished(const Ref<IVorCore2FrontEndSession>& frontEnd) = 0;
    // Closes the session: Closed, no client, end time, clean-up. Raises
    // 0x89007d15 (id, state name) for a session already Closed or Aborted.
    virtual void close() = 0;
    // Fills the record unless the filter (null: none) rejects the session.
    virtual bool getSessionInfo(IVorFilter* filter, SessionInfo& info) = 0;
    // Appends the records of at most maxCount tasks the filter's "taskId" and "state" pick.
    virtual void getTaskInfo(IVorFilter* filter, int32_t maxCount, TaskInfoList& records) = 0;
    virtual void deserialize(const ACE_Message_Block* record) = 0;
    virtual void onTepReclaim(const Ref<IVorTep>& tep) = 0;
    virtual void cleanup(bool cleanup) = 0;
    virtual const ACE_CString& getServiceName() = 0;
    // Bookkeeping once an instance has accepted a task: rerun count, wait time, start.
    virtual void onTaskDispatched(const Ref<ITask>& task, const Ref<IVorTep>& tep) = 0;
    // The application's paging manager for the store name (null for other names).
    virtual Ref<IPERequestAcceptor> getPagingManager(const ACE_CString& storeName) = 0;
    virtual Ref<IJERequestAcceptor> getJournalingManager() = 0;
    virtual void onTaskJournaled(const ACE_CString& contextId, VorTaskId taskId) = 0;
    virtual void onTaskRemovedFromJournal(const Ref<ITask>& task) = 0;
    virtual void getJournalCounters(VorTaskId taskId, bool firstWrite, std::array<uint32_t, 5>& counters) = 0;
    // A task's first journal record could not be written: the count its
    // getJournalCounters added is taken back, as the record does not exist
    // (its retry counts it again; a count too high drops the session at recovery).
    virtual void takeBackJournalCount(VorTaskId taskId) = 0;
    // Whether a finished task goes to the task history.
    virtual bool isTaskHistoryLogged(const Ref<ITask>& task) = 0;
    virtual HistoryManager* getHistoryManager() = 0;
    virtual bool addResource(const Ref<IVorTep>& tep, bool removeTepIfIdle) = 0;
    virtual bool removeResource(const Ref<IVorTep>& tep, bool& suspendPending, int32_t gracePeriod) = 0;
    virtual bool getNextTask(const Ref<IVorTep>& tep, Ref<ITask>& task, bool& tepRemoved, bool removeTepIfIdle) = 0;
    // A further task for an instance manager that still runs tasks of the
    // session (a pipe deeper than one): the first waiting one, booked as
    // getNextTask books it, or false, and the instance manager stays as it is.
    virtual bool takeQueuedTask(const Ref<IVorTep>&, Ref<ITask>&) { return false; }
    // The idle linger: an active instance manager with nothing to run waits
    // in the idle map, where the session's next submission finds it at once;
    // false, and nothing changes, when the session is not open, has tasks
    // waiting or does not hold it as active.
    virtual bool parkIdleTep(const Ref<IVorTep>&) { return false; }
    // The end of a linger: a parked instance manager still idle goes back to
    // the active map for the policy to decide on; false when a task, the
    // policy or the session's end took it meanwhile.
    virtual bool unparkIdleTep(const Ref<IVorTep>&) { return false; }
    // A duplicate of the common data (the caller releases it), or null.
    virtual ACE_Message_Block* getCommonData() = 0;
    virtual void returnIdleTeps(std::vector<Ref<IVorTep>>& teps, uint32_t wanted) = 0;
    virtual void returnWaitingAckTeps(std::vector<Ref<IVorTep>>& teps) = 0;
    virtual void returnAllTeps(std::vector<Ref<IVorTep>>& teps) = 0;
    virtual int32_t getNumQueued() = 0;
    // Instances bound to the session (active, idle and waiting together).
    virtual int32_t getNumTeps() = 0;
    virtual time_t getCreateTime() = 0;
    virtual int32_t getTask(VorTaskId taskId, Ref<ITask>& task) = 0;
    virtual int32_t getTaskList(std::vector<Ref<ITask>>& tasks) = 0;
    virtual uint32_t getId() = 0;
    virtual const ACE_CString& getName() = 0;
    virtual const ACE_CString& getTag() = 0;
    virtual const ACE_CString& getSubmissionUser() = 0;
    virtual int32_t getState() = 0;
    // Queued tasks plus the pending tasks the journal still counts.
    virtual int32_t getNumPending() = 0;
    virtual int32_t getNumRunning() = 0;
    virtual int32_t getNumCanceled() = 0;
    virtual int32_t getNumDone() = 0;
    virtual int32_t getNumError() = 0;
    virtual time_t getLastErrorTime() = 0;
    virtual time_t getAbortTime() = 0;
    virtual bool hasCommonData() = 0;
    virtual const ACE_CString& getApplicationName() = 0;
    // Closed or Aborted.
    virtual bool isComplete() = 0;
    virtual bool isSuspended() = 0;
    virtual bool isAborted() = 0;
    virtual bool isClosed() = 0;
    virtual bool isOpen() = 0;
    virtual void changePagingMode(int32_t mode) = 0;
    // Whether a failed write of this kind (its event id) of the session or
    // its tasks is to be warned of now: the first, then one a minute, as a
    // write retried on a full or read-only disk fails every second.
    virtual bool writeFailureWarningDue(int32_t eventId) = 0;
    // The outcome of a journal or page write of the session or its tasks: a
    // session whose last write failed refuses new tasks with the reason.
    virtual void storeWriteFailed(const ACE_CString& reason) = 0;
    virtual void storeWriteSucceeded() = 0;
    // A task of a recoverable session whose first write failed before the
    // client heard that it is kept: withdrawn as if never taken, its
    // submission refused to the client with the reason, so that it is sent
    // again once the disk has room. False when the task stays (not
    // recoverable, already kept, or the session ended): its write is retried.
    virtual bool withdrawUnkeptTask(const Ref<ITask>& task, const ACE_CString& reason) = 0;
};

#endif
