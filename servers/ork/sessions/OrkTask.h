#ifndef SERVERS_ORK_ORKTASK_H
#define SERVERS_ORK_ORKTASK_H

#include "profile/ISwapImageManager.h"
#include "servers/ork/contracts/ITask.h"
#include "interfaces/client/OrkFrontEndTypes.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <ace/Message_Block.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class ISSN;
class SlotPool;
// The journal record's view of a task (OrkTaskJournal.cpp).
struct TaskJournalImage;

// The "store full" warnings of the task stores, one process-wide counter per
// kind of store. A write that fails for lack of free blocks (message id
// 35004) warns only while its kind's counter reads 0, and sets it to 1;
// every successful write of that kind then advances it, and at 1000 it is 0
// again. Interlocked only.
namespace task_store {

extern std::atomic<int32_t> inputPageFullWarnings;
extern std::atomic<int32_t> outputPageFullWarnings;
extern std::atomic<int32_t> journalFullWarnings;

// After a successful write: above 0 it counts up, and reaching 1000 it goes back to 0.
void advanceFullWarnings(std::atomic<int32_t>& counter);

}  // namespace task_store

// One client task: its input and output, state, ids, times and rerun
// bookkeeping, and the paging of its two messages. The paging worker calls
// onPage, onRetrievePage and onRemovePage with its store lookup; a reader
// of a paged-out message (getInput, getOutput) asks the paging manager for
// a read and waits, without the task's lock, until a page-in has run.
// The journal record (OrkTaskJournal.cpp) and the history row and
// information record (OrkTaskHistory.cpp) have files of their own.
class Task : public ITask {
public:
    // A submitted task: takes the submission's input over (its pointer is
    // left null) and copies its first "taskTag" value. The input must be
    // present. The trailing flag has no effect.
    Task(TaskSubmission* input, const Ref<ISSN>& session, int32_t pagingMode, int32_t flag);
    // A task rebuilt from its journal record at the location; the trailing
    // flag has no effect.
    explicit Task(int64_t journalId, int32_t flag = 1);
    ~Task() override;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    // Tasks live in slots of their own (SlotPool.h); a derived class's objects on the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

    // Writes the input of a task that is not complete, or the output of a
    // complete one, when the session's paging asks for it. 0 when a store
    // is missing.
    int32_t onPage(ISwimLookupService* lookup) override;
    // Reads back the messages a reader waits for, then wakes every reader.
    int32_t onRetrievePage(ISwimLookupService* lookup) override;
    // Removes both pages from their stores.
    int32_t onRemovePage(ISwimLookupService* lookup) override;
    // Writes the task's journal record (a new one, or the existing one in
    // place) unless the task is removed or its result confirmed; tells the
    // session once that the task is journaled and journals the session.
    // A failed write is queued again at the front.
    int32_t onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    // Removes the record (0 when there is none) after telling the session
    // and journaling it, then queues the task's history row when the session
    // wants it and the removal of its pages. A failure keeps the record and
    // queues the removal again at the front.
    int32_t onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) override;
    // The task's row of the "task" table, handed to the logger.
    int32_t onLogHistory(const Ref<IHistoryLogger>& logger) override;
    // "task".
    int32_t getHistoryTableName(ACE_CString& tableName) override;

    TaskRunStart beginRun(int32_t servicePid, const ACE_CString& host, const ACE_Time_Value& now) override;
    void setId(VorTaskId id) override;
    void acceptText(const ACE_CString& text) override;
    void setStartTime(const ACE_Time_Value& time) override;
    void setEndTime(const ACE_Time_Value& time) override;
    void addRunHost(const ACE_CString& host) override;
    void setComment(const ACE_CString& comment) override;
    void setSiPid(int32_t pid) override;
    void setOutput(ACE_Message_Block* output) override;
    void setState(TaskState state) override;
    void completeRun(ACE_Message_Block* output, const ACE_Time_Value& endTime) override;
    void incrementRerunCount() override;
    void confirmResult() override;
    void setSession(const Ref<ISSN>& session) override;
    void setSdkContext(const ACE_CString& context) override;
    void setLastFailureReason(const ACE_CString& reason) override;
    void setRerunPending(bool pending) override;
    TaskState getState() override;
    uint32_t getRerunCount() override;
    int32_t getInput(ACE_Message_Block*& input) override;
    ACE_Message_Block* getOutput() override;
    bool getResultToSend(bool& failed, ACE_Message_Block*& output) override;
    VorTaskId getId() override;
    Ref<ISSN> getSession() override;
    uint32_t getSessionId() override;
    bool isError() override;
    void getTaskInfo(IVorFilter* filter, TaskInfoList& records) override;
    bool isComplete() override;
    bool isPending() override;
    bool isCanceled() override;
    bool isDone() override;
    bool isPaged() override;
    bool isJournaled() override;
    void getStoredCopies(bool& paged, bool& journaled) override;
    bool isRemoved() override;
    void resetForRerun() override;
    void pinInput() override;
    void discard() override;
    bool discardOnce() override;
    int64_t getInputPageId() override;
    int64_t getOutputPageId() override;
    bool isPersistNotified() override;
    ACE_CString getSdkContext() override;
    ACE_CString getTaskTag() override;
    ACE_CString getLastFailureReason() override;
    ACE_Time_Value getStartTime() override;
    bool isCompleteElseStartTime(ACE_Time_Value& started) override;
    ACE_Time_Value getEndTime() override;
    ACE_Time_Value getSubmitTime() override;
    bool hasStarted() override;
    bool isRerunPending() override;
    // Counters in the session's order: journaled, confirmed Done, confirmed
    // Error, confirmed Canceled, Pending. A record that ends early or holds
    // a state outside 0-4 changes nothing and is refused with 0x89007d68.
    int32_t deserialize(const ACE_Message_Block* record, TaskJournalCounters& counters) override;
    void setPagingMode(int32_t mode) override;
    // The page ids as the stores' handles (all ones when not paged), for journal recovery.
    uint64_t getInputHandle() override;
    uint64_t getOutputHandle() override;

private:
    friend class TaskTestAccess;

    // Recursive, and taken some eight times on every task's road: taking
    // and letting go of it are in line while nobody waits.
    using Lock = tranzo::RecursiveFutexMutex;

    static SlotPool& slots();
    static SlotPool& detailSlots();

    // One of the two messages and what belongs to it.
    enum Message { INPUT, OUTPUT };

    // The two task stores of a paging worker; either may be missing.
    struct Stores {
        Ref<ISwapImageManager> input;
        Ref<ISwapImageManager> output;
        bool complete() const { return input && output; }
    };

    // Called with m_lock held.
    void changeState(TaskState state);
    void markStarted(const ACE_Time_Value& time);
    void addRunHostLocked(const ACE_CString& host);
    bool isCompleteLocked() const;
    void releaseInput();
    void releaseOutput();
    // As setOutput, with m_lock held.
    void takeOutput(ACE_Message_Block* output);
    // As discard, with m_lock held.
    void markRemoved();
    // Nothing to write: removed, confirmed, both messages paged or neither in memory.
    bool canPage() const;
    // Something to read: not removed or confirmed, one message paged and one not in memory.
    bool canRetrieve() const;
    // Hands out a duplicate of the message in memory; drops it in mode 2 once it is paged.
    ACE_Message_Block* takeMessage(Message which);
    // getOutput with the lock held in the guard, which a read-back releases while it waits.
    ACE_Message_Block* outputLocked(std::unique_lock<Lock>& guard);

    // Asks the paging manager to read the message back and waits until a
    // page-in that began after the request has run. Throws 0xc9007d2b when
    // the read failed, or the manager's refusal. Called with the lock held
    // in the guard, which it releases while it waits.
    void readBack(Message which, std::unique_lock<Lock>& guard);
    [[noreturn]] void raiseNotRetrieved();
    // Wakes every reader waiting for a page-in (OrkTaskMessages.cpp).
    static void notifyRetrieveDone();

    // Looks both task stores up; a failed lookup is logged and leaves its store missing.
    Stores lookupStores(ISwimLookupService* lookup, const char* operation);
    void pageOutInput(ISwapImageManager* inputStore);
    void pageOutOutput(ISwapImageManager* inputStore, ISwapImageManager* outputStore);
    void pageIn(Message which, ISwapImageManager* store);
    void removePages(ISwapImageManager* inputStore, ISwapImageManager* outputStore);
    void removePage(Message which, ISwapImageManager* store);
    // Mode 1: asks for a write when a message is in memory without a page.
    void pageOutIfNeeded(std::unique_lock<Lock>& guard);
    // Mode 2: drops the messages that are paged, unless the input is pinned.
    void dropPagedMessages(std::unique_lock<Lock>& guard);
    enum PagingRequest { READ, WRITE, DELETE };
    // Asks the session's paging manager of the store for a read, write or
    // removal of the task: 0 when queued, 1 when the session has no manager
    // for the store or the manager's queue turned it away (request id -1),
    // or the manager's refusal (its error left as the thread's last error).
    int32_t requestPaging(const Ref<ISSN>& session, const char* storeName, PagingRequest kind, bool atBack);
    // Queues a journal write of the task; a refusal is logged.
    void queueJournalWrite(const Ref<ISSN>& session);
    // A failed store write (page-out or journal write) of the code: warns
    // once per streak of full-store failures (the WARN line and the event
    // eventId with the task id, session id, application name and error
    // text), asks for the work again through requestAgain (unless the
    // session withdraws the task: a failed input or journal write of a task
    // of a recoverable session not yet told to the client as kept) and
    // throws the store's error.
    [[noreturn]] void onWriteFailure(int32_t code, int32_t eventId, std::atomic<int32_t>& counter,
                                     const std::function<int32_t()>& requestAgain);
    // After a write that succeeded: the full-store streak ends and the
    // session takes tasks again.
    void onWriteSucceeded(std::atomic<int32_t>& counter);
    // The journal record's view of the task, in the record's order; the
    // record is written from it and read back into it (OrkTaskJournal.cpp).
    void takeJournalImage(TaskJournalImage& image);
    void applyJournalImage(const TaskJournalImage& image);
    // Removes the record, telling the session first; called with a record to remove.
    void removeJournalRecord(ISwimLookupService* lookup, IJERequestAcceptor* manager, const Ref<ISSN>& session,
                             int64_t journalId);
    // Queues the journal removal again at the front after a failure, which
    // is logged at ERROR, as is a refusal; then throws the error.
    [[noreturn]] void onRemovalFailure(IJERequestAcceptor* manager);
    // A failed page-in: the WARN line and the event, then the store's error thrown.
    [[noreturn]] void onReadFailure(int32_t eventId);
    // The session's id and application name, for messages.
    void describe(ACE_CString& taskId, ACE_CString& sessionId, ACE_CString& appName);

    // What a task needs once it has run, has an output, is journaled or
    // carries texts: made on the first write, so a task that waits in the
    // queue with nothing but its input costs little memory. Readers of a
    // task without one see these defaults.
    struct Details {
        // The texts share one look-up of the process's allocator, which each
        // text made for itself as every dispatch made the details.
        Details() : Details(ACE_Allocator::instance()) {}
        explicit Details(ACE_Allocator* texts)
            : runHost(texts), sdkContext(texts), taskTag(texts), lastFailureReason(texts), comment(texts) {}
        // Made at every task's dispatch and kept as long as the task: in
        // slots beside the tasks', not the heap.
        static void* operator new(std::size_t size);
        static void operator delete(void* memory, std::size_t size);
        ACE_CString runHost;
        ACE_CString sdkContext;
        ACE_CString taskTag;
        ACE_CString lastFailureReason;
        ACE_CString comment;
        ACE_Time_Value startTime = ACE_Time_Value::zero;
        ACE_Message_Block* output = nullptr;
        int64_t outputPageId = -1;
        int64_t journalId = -1;
        int32_t siPid = -1;
        int32_t outputMsgSize = -1;
        uint32_t rerunCount = 0;
        // The counts tell a reader of a paged-out message whether a page-in
        // began after its request.
        uint64_t retrievesStarted = 0;
        uint64_t retrievesFinished = 0;
        bool outputRetrievePending = false;
    };
    // Called with m_lock held: the details, made when missing.
    Details& details();
    // Called with m_lock held: the details, or the defaults when there are none.
    const Details& detailsView() const;
    TaskState state() const { return static_cast<TaskState>(m_state); }
    static ACE_Time_Value timeOf(int64_t microseconds);
    static int64_t microsecondsOf(const ACE_Time_Value& time);

    // The fields every task has, packed: a million queued tasks hold a
    // million of these. The end time is here because closing a session
    // sets it on every task still queued. The bit fields change only under
    // m_lock.
    Lock m_lock;
    Ref<ISSN> m_session;
    ACE_Message_Block* m_input;
    int64_t m_inputPageId;
    int64_t m_submitTime;  // microseconds since the epoch, as the end time
    int64_t m_endTime;
    std::unique_ptr<Details> m_details;
    // Set once, as the task is made or read back from the journal, and read
    // on every step of the task road: atomic words, not under m_lock.
    std::atomic<VorTaskId> m_taskId;
    std::atomic<uint32_t> m_sessionId;
    int32_t m_inputMsgSize;
    uint8_t m_state : 3;
    // 0, 1 or 2 (any other mode is kept as 0, which it means).
    uint8_t m_pagingMode : 2;
    std::atomic<bool> m_started;
    bool m_inputRetrievePending;
    bool m_rerunPending : 1;
    bool m_resultConfirmed : 1;
    bool m_inputPinned : 1;
    bool m_persistNotified : 1;
    bool m_retrieveFailed : 1;
    bool m_removed : 1;
};

#endif
