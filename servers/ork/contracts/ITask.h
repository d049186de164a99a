#ifndef SERVERS_ORK_ITASK_H
#define SERVERS_ORK_ITASK_H

#include "servers/ork/history/IHistoricable.h"
#include "profile/IJournalable.h"
#include "profile/IPagable.h"
#include "servers/ork/contracts/InfoRecords.h"
#include "profile/JournalRecoveryViews.h"
#include "base/Referable.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>
#include <ace/Time_Value.h>

#include <cstdint>

class ISSN;
class IVorFilter;

// A task id, unique within its session; 0 is never a valid id.
typedef uint32_t VorTaskId;

// Done, Error and Canceled are the complete states.
enum TaskState : int32_t { TaskPending = 0, TaskRunning = 1, TaskDone = 2, TaskError = 3, TaskCanceled = 4 };

// "Pending", "Running", "Done", "Error", "Canceled"; "" for any other value.
const char* taskStateToString(int32_t state);
// The state a name gives, ignoring case; any other text, "Canceled" among
// them, gives Canceled.
TaskState stringToTaskState(const ACE_CString& name);

// One task of a session, shared by the session, its queue, the policies,
// the instance it runs on and the paging, journaling and history workers.
// Every operation takes the task's own lock, except hasStarted, getId,
// getSessionId and getSession. A page or
// journal location of -1 means none. The order of the operations is fixed:
// onPage, onRetrievePage and onRemovePage (IPagable) come first. Journal
// recovery, below the session manager's core, sees a task through its
// recovery view.
// What a task's dispatch tells its session: whether a rerun was counted,
// and how long the task waited since its submission when this is its
// first start (zero otherwise).
struct TaskRunStart {
    bool rerun = false;
    ACE_Time_Value waited = ACE_Time_Value::zero;
};

class ITask : public IPagable, public IJournalable, public IHistoricable, public ITaskRecoveryView {
public:
    ~ITask() override = default;

    // A dispatch to an instance manager, under one taking of the lock and
    // in this order: a pending rerun of a task that ran before is counted,
    // no rerun is pending any more, the input is pinned, the service's pid
    // and the host (as addRunHost) are recorded, the start time is set and
    // the state becomes Running (raised as setState raises).
    virtual TaskRunStart beginRun(int32_t servicePid, const ACE_CString& host, const ACE_Time_Value& now) = 0;

    virtual void setId(VorTaskId id) = 0;
    // Takes a text and ignores it.
    virtual void acceptText(const ACE_CString& text) = 0;
    // Also marks the task as started.
    virtual void setStartTime(const ACE_Time_Value& time) = 0;
    virtual void setEndTime(const ACE_Time_Value& time) = 0;
    // Newest host first; an empty name empties the list. At most six names
    // are kept.
    virtual void addRunHost(const ACE_CString& host) = 0;
    // The comment of the request that killed the task.
    virtual void setComment(const ACE_CString& comment) = 0;
    virtual void setSiPid(int32_t pid) = 0;
    // Takes the block over (null: none) and frees the input held in memory.
    virtual void setOutput(ACE_Message_Block* output) = 0;
    // Raises 0x89007d0e (old and new state names) for a change the task
    // refuses, leaving the state.
    virtual void setState(TaskState state) = 0;
    // A run that succeeded, under one taking of the lock: the state becomes
    // Done (raised as setState raises, and then nothing changes), the block
    // is taken over as setOutput takes it and the end time is set.
    virtual void completeRun(ACE_Message_Block* output, const ACE_Time_Value& endTime) = 0;
    virtual void incrementRerunCount() = 0;
    // The client has confirmed the result.
    virtual void confirmResult() = 0;
    // Only before the task is shared (journal recovery gives a task read
    // back its session so): getSession reads it without the lock.
    virtual void setSession(const Ref<ISSN>& session) = 0;
    // The client's context text of the submission.
    virtual void setSdkContext(const ACE_CString& context) = 0;
    // Why the last run failed.
    virtual void setLastFailureReason(const ACE_CString& reason) = 0;
    // The one mark of a task put back to run again after a failure; the
    // next dispatch counts it as a rerun.
    virtual void setRerunPending(bool pending) = 0;
    virtual TaskState getState() = 0;
    // Dispatches after failures.
    virtual uint32_t getRerunCount() = 0;
    // A new reference to the input (the caller releases it). An input paged
    // out is read back first, the caller waiting for the paging worker. 0,
    // or a negative code with the thread's last error set: 0xc9007d2b (task
    // id, session id) when the input cannot be had. The caller must not hold
    // the task's lock.
    virtual int32_t getInput(ACE_Message_Block*& input) = 0;
    // A new reference to the output (the caller releases it), or null when
    // the task has none; read back like the input. Throws VorException,
    // 0xc9007d2b when the read-back failed.
    virtual ACE_Message_Block* getOutput() = 0;
    // What the client is sent of a result, under one taking of the lock:
    // false for a removed task, and nothing is read; else whether the task
    // failed and the output as getOutput gives it (and throws).
    virtual bool getResultToSend(bool& failed, ACE_Message_Block*& output) = 0;
    virtual VorTaskId getId() = 0;
    virtual Ref<ISSN> getSession() = 0;
    virtual uint32_t getSessionId() override = 0;
    virtual bool isError() = 0;
    // Appends the task's record when the filter (null: none) holds for it.
    virtual void getTaskInfo(IVorFilter* filter, TaskInfoList& records) = 0;
    virtual bool isComplete() = 0;
    // For a result, under one taking of the lock: true when the task is
    // complete already, and nothing is read; else its start time as
    // getStartTime gives it.
    virtual bool isCompleteElseStartTime(ACE_Time_Value& started) = 0;
    virtual bool isPending() = 0;
    virtual bool isCanceled() = 0;
    virtual bool isDone() = 0;
    // The input or the output is in a page store.
    virtual bool isPaged() = 0;
    virtual bool isJournaled() = 0;
    // For a clean-up, under one taking of the lock: isPaged and isJournaled.
    virtual void getStoredCopies(bool& paged, bool& journaled) = 0;
    // Discarded: messages freed, nothing more stored.
    virtual bool isRemoved() = 0;
    // Start and end time to zero, no service process, Pending without the state check.
    virtual void resetForRerun() = 0;
    // The task is being dispatched: its input stays in memory until read.
    virtual void pinInput() = 0;
    // Marks the task removed and frees its input and output.
    virtual void discard() = 0;
    // Discards the task unless it is removed already: false then, and
    // nothing changes. One taking of the lock for both.
    virtual bool discardOnce() = 0;
    virtual int64_t getInputPageId() = 0;
    virtual int64_t getOutputPageId() = 0;
    // The session has been told that the task is journaled.
    virtual bool isPersistNotified() = 0;
    virtual ACE_CString getSdkContext() = 0;
    // The submission's "taskTag" value.
    virtual ACE_CString getTaskTag() = 0;
    virtual ACE_CString getLastFailureReason() = 0;
    virtual ACE_Time_Value getStartTime() = 0;
    virtual ACE_Time_Value getEndTime() = 0;
    virtual ACE_Time_Value getSubmitTime() = 0;
    virtual bool hasStarted() = 0;
    virtual bool isRerunPending() = 0;
    // Fills a task rebuilt from the journal from its record (which stays the
    // caller's) and hands back the record's five session counters. 0, or a
    // negative code with the thread's last error set.
    virtual int32_t deserialize(const ACE_Message_Block* record, TaskJournalCounters& counters) override = 0;
    // 0 keeps the messages in memory, 1 writes them out and keeps them, 2
    // writes them out and drops them from memory. Throws the paging
    // manager's refusal.
    virtual void setPagingMode(int32_t mode) = 0;
};

#endif
