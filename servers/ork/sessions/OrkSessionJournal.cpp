// The session's journal record: writing and removing it on the journaling
// worker, the counters its tasks' records carry, and rebuilding a session
// from its record at recovery with the check of its task counts.
#include "servers/ork/sessions/OrkSession.h"

#include "common/wire/CdrInput.h"
#include "common/events/EventCodes.h"
#include "servers/ork/history/HistoryManager.h"
#include "profile/ISwimLookupService.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "servers/ork/sessions/OrkTask.h"
#include "profile/PagingAttributes.h"
#include "base/TextUtil.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <ace/Message_Block.h>

#include <memory>
#include <thread>

using namespace ssn_support;

namespace {

// Both the write and the removal look the store up under this name, so a cookie kept after a write
// refers to the same store when the record is removed.
const char* const SESSION_JOURNAL_STORE = "JournalingSessions";
// readRecord accepts versions 1 up to this one and uses the number to decide which fields to
// expect: the tag from 2, the statistics from 3, the service name and the canceled count from 4. A
// new field needs a higher number here and a matching test there, or records already stored would
// be read out of step.
constexpr ACE_CDR::ULong RECORD_VERSION = 4;

// Records keep these times as 32-bit seconds (they wrap in 2038).
ACE_CDR::ULong orkSessionJournalSeconds32(time_t seconds) { return static_cast<ACE_CDR::ULong>(seconds); }

}  // namespace

// The lambda yields 0 whenever executeOnJournal returns normally, which includes the case where
// removal is already queued and nothing was written.
int32_t SSN::onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onJournal Entered: Session ssn Id: <" << m_id << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        executeOnJournal(lookup, manager);
        return 0;
    });
    logFinished("SSN::onJournal", m_id, result);
    return result;
}

// The order and width of these fields are the record format: nothing in the stream names a field,
// so readRecord has to take them back in the same sequence and types. The caller holds m_lock,
// which makes state, times and counters belong to one moment.
void SSN::writeRecord(ACE_OutputCDR& out) {
    out.write_ulong(RECORD_VERSION);
    out.write_string(m_name);
    out.write_string(m_type);
    out.write_string(m_submissionUser);
    out.write_ulong(m_id);
    out.write_long(m_state);
    out.write_boolean(m_resultsAsync);
    out.write_ulong(orkSessionJournalSeconds32(m_createTime));
    out.write_ulong(static_cast<ACE_CDR::ULong>(m_retryCount.load()));
    out.write_ulonglong(static_cast<ACE_CDR::ULongLong>(m_commonDataCookie));
    out.write_ulong(static_cast<ACE_CDR::ULong>(m_priority.load()));
    out.write_ulong(orkSessionJournalSeconds32(m_lastErrorTime));
    out.write_ulong(orkSessionJournalSeconds32(m_lastActivityTime));
    // readRecord takes this part apart field by field (reruns, two times, three sizes, pending
    // time), so a change to what the statistics write has to be mirrored there.
    m_statistics.write(out);
    out.write_ulong(numJournaledTasks);
    out.write_ulong(numJournaledConfirmedDoneTasks);
    out.write_ulong(numJournaledConfirmedErrorTasks);
    out.write_ulong(lastTaskIdRemovedFromJournaling);
    out.write_ulong(static_cast<ACE_CDR::ULong>(taskIdCounter.load()));
    out.write_boolean(m_sessionCreatedSent);
    out.write_string(m_reason);
    out.write_ulong(numJournaledPendingTasks);
    out.write_long(m_lastRemovedTaskState);
    out.write_string(m_tag);
    out.write_string(m_serviceName);
    // Stands apart from the other confirmed counters because records below version 4 end before
    // the service name; placed among them it would shift the fields those records do have.
    out.write_ulong(numJournaledConfirmedCanceledTasks);
}

// Works in three steps: the record is built under the lock, written without it so that a slow
// store doesn't hold up the session, and the resulting cookie is kept under the lock again. The
// session may change during the write; the record then shows the state from before it.
void SSN::executeOnJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    std::unique_ptr<ACE_Message_Block> record;
    uint64_t cookie = 0;
    bool recoverable = false;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        // Once its removal is queued the record stays gone.
        if (m_journalRemovalQueued) return;
        // A fresh zero-filled buffer: the alignment gaps of the record are zeros.
        ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(), nullptr,
                          nullptr, 256, 1, 2);
        writeRecord(out);
        // A stream that could not grow has dropped data, so it is refused here before a shortened
        // record can replace a good one.
        if (!out.good_bit()) throw std::bad_alloc();
        // The stream may have spread the record over a chain of blocks, while length() below
        // counts a single block. Copying the chain into one block makes the two agree: pieces of
        // 256 and 100 bytes become one block of 356.
        record.reset(new ACE_Message_Block(out.total_length()));
        for (const ACE_Message_Block* block = out.begin(); block; block = block->cont())
            record->copy(block->rd_ptr(), block->length());
        cookie = static_cast<uint64_t>(m_journalCookie);
        recoverable = m_recoverable;
    }
    Ref<ISwapImageManager> store;
    const int32_t found = lookup ? lookup->getSwim(SESSION_JOURNAL_STORE, store) : -1;
    if (found < 0 || !store) {
        // An error left by the lookup is passed on with its details. Without one, a new error
        // carries the lookup's code, which is -1 when there is no lookup service.
        IVorErrorInfo* error = vor::takeLastError();
        vor::rethrowError(error ? error : new VorErrorInfo(found, VOR_LOCATION, "", "", vor::ArgList()));
    }
    const int32_t written =
        store->write(record.get(), static_cast<uint32_t>(record->length()), PagingAttributes(recoverable), cookie);
    record.reset();
    // No return follows this call, so the success steps below are reached unless it throws. The
    // callback puts the session back in the journaling queue and reports 0 when there is no
    // manager to queue with.
    if (written < 0)
        onStoreWriteFailure(written, vor::EVENT_SYS_DS_WRITEFAIL_SESSION_OBJECT, ssn_store::journalFullWarnings,
                            m_journalBackoff, true, [&] {
                                return manager ? manager->queueRequest(Ref<IJournalable>(this), true) : 0;
                            });
    task_store::advanceFullWarnings(ssn_store::journalFullWarnings);
    storeWrites_.succeeded();
    {
        std::lock_guard<SessionLock> guard(m_lock);
        m_journalBackoff.succeeded();
        // The next write passes this cookie to the store again, and onRemoveJournal uses it to
        // find the record.
        m_journalCookie = static_cast<int64_t>(cookie);
    }
    reportCreated("SSN::executeOnJournal", true);
}

// Blocks further writes first, then removes the record, and only then offers the session to the
// history. A failed removal queues another attempt and leaves by an exception, so the history step
// waits for an attempt that gets through.
int32_t SSN::onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onRemoveJournal Entered: Session ssn Id: <" << m_id << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        uint64_t cookie = ISwapImageManager::NO_ENTRY;
        {
            std::lock_guard<SessionLock> guard(m_lock);
            // Nothing writes the record again.
            m_journalRemovalQueued = true;
            cookie = static_cast<uint64_t>(m_journalCookie);
        }
        // A session without a record goes straight on to the history. After a removal the cookie
        // is NO_COOKIE, so a repeated call relies on that having the same 64-bit pattern as
        // NO_ENTRY.
        if (cookie != ISwapImageManager::NO_ENTRY) {
            Ref<ISwapImageManager> store;
            const int32_t found = lookup ? lookup->getSwim(SESSION_JOURNAL_STORE, store) : -1;
            const int32_t removed = found < 0 || !store ? found : store->remove(cookie);
            std::chrono::milliseconds delay;
            {
                std::lock_guard<SessionLock> guard(m_lock);
                if (removed >= 0) {
                    m_journalBackoff.succeeded();
                    m_journalCookie = NO_COOKIE;
                } else {
                    // The back-off is shared with the write path, so it is advanced under the
                    // lock; the pause itself comes later, with the lock released.
                    delay = m_journalBackoff.failed();
                }
            }
            if (removed < 0) {
                // Taken before the pause and the new request, since a failing requestDelete leaves
                // an error of its own. The unique_ptr owns it until it is released to
                // rethrowError.
                IVorErrorInfo* taken = vor::takeLastError();
                std::unique_ptr<IVorErrorInfo> error(taken ? taken
                                                           : new VorErrorInfo(removed, VOR_LOCATION, "", "",
                                                                              vor::ArgList()));
                vor::logError(ssn_support::logger(), log4cxx::Level::getWarn(), *error);
                // Behind the other requests, after the back-off's pause.
                std::this_thread::sleep_for(delay);
                // If queuing fails too, that error is merely logged, and the caller still gets the
                // one that stopped the removal.
                if (manager && manager->requestDelete(Ref<IJournalable>(this), true) < 0)
                    logAndDropLastError(log4cxx::Level::getError());
                vor::rethrowError(error.release());
            }
        }
        // Failing to queue for the history doesn't change the result: the record is gone by now,
        // and the call still returns 0.
        if (m_recoverable && isSessionHistoryWanted()) {
            HistoryManager* history = getHistoryManager();
            if (history && history->queueRequest(Ref<IHistoricable>(this), true) < 0)
                logAndDropLastError(log4cxx::Level::getError());
        }
        return 0;
    });
    logFinished("SSN::onRemoveJournal", m_id, result);
    return result;
}

void SSN::onTaskJournaled(const ACE_CString& contextId, VorTaskId taskId) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onTaskJournaled Entered:  Session id: <" << m_id << "> task Id: <" << taskId << ">");
    Ref<ITask> waiting;
    Ref<IVorCore2FrontEndSession> client;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        // A client that can't be told is logged and otherwise ignored; the acceptance below is
        // recorded all the same.
        if (m_core2FEPtr && m_core2FEPtr->taskPersisted(contextId, taskId) < 0)
            logAndDropLastError(log4cxx::Level::getInfo());
        // The task is kept: a result that waited for it goes now, after the
        // client heard of the keeping.
        if (m_acceptance.kept(taskId) && !isComplete()) {
            // A task that is not in this map has no finished result to send yet, so waiting stays
            // empty and nothing is sent.
            const auto done = m_doneTasks.find(taskId);
            if (done != m_doneTasks.end()) waiting = done->second;
        }
        // Copied under the lock because the member may be replaced once the lock is released,
        // while sendResult needs one steady reference.
        client = m_core2FEPtr;
    }
    // Sent outside the lock: reading the output back may wait for its store.
    if (waiting) sendResult(waiting, client);
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::onTaskJournaled Finished:  Session id: <" << m_id << "> task Id: <" << taskId
                                                                            << ">");
}

// The count rises before the task's record is written, so that record already includes its own
// task: with 4 journaled, a first write carries 5, and rewriting the same task still carries 5.
// The array order is journaled, done, error, canceled, pending, which differs from the order in
// the session record.
void SSN::getJournalCounters(VorTaskId, bool firstWrite, std::array<uint32_t, 5>& counters) {
    std::lock_guard<SessionLock> guard(m_lock);
    if (firstWrite) ++numJournaledTasks;
    counters = {numJournaledTasks, numJournaledConfirmedDoneTasks, numJournaledConfirmedErrorTasks,
                numJournaledConfirmedCanceledTasks, numJournaledPendingTasks};
}

// Undoes the increment of getJournalCounters. The test for zero keeps the unsigned count from
// wrapping to 4294967295.
void SSN::takeBackJournalCount(VorTaskId) {
    std::lock_guard<SessionLock> guard(m_lock);
    if (numJournaledTasks > 0) --numJournaledTasks;
}

void SSN::onTaskRemovedFromJournal(const Ref<ITask>& task) {
    if (!task) missingTask(__LINE__);
    std::lock_guard<SessionLock> guard(m_lock);
    // The id and state of the latest removal are kept, and written with the session record, so
    // that checkSelfConsistency can undo exactly one count if this task turns up again at
    // recovery.
    lastTaskIdRemovedFromJournaling = task->getId();
    m_lastRemovedTaskState = task->getState();
    switch (m_lastRemovedTaskState) {
    case TaskDone:
        ++numJournaledConfirmedDoneTasks;
        break;
    case TaskError:
        ++numJournaledConfirmedErrorTasks;
        break;
    case TaskCanceled:
        ++numJournaledConfirmedCanceledTasks;
        break;
    // Kept apart from the confirmed counters: a task removed while pending never finished, and
    // checkSelfConsistency leaves this count out of its confirmed sum.
    case TaskPending:
        ++numJournaledPendingTasks;
        break;
    default:
        break;
    }
}

// Fills the session from its record first and from the profile second, because the profile lookups
// need the m_type just read. On a refusal the fields read so far keep their new values, so the
// session must not be used then.
void SSN::deserialize(const ACE_Message_Block* record) {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::deserialize Entered, ");
    std::lock_guard<SessionLock> guard(m_lock);
    auto refuse = [&](const char* why) {
        vor::throwError(RECORD_INCOMPLETE, why, VOR_LOCATION, {toString(static_cast<uint64_t>(m_journalCookie))});
    };
    if (!record) refuse("no record");
    // The stream copies the record into one aligned block, so values align
    // from the record's first byte.
    ACE_InputCDR in(record, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    readRecord(in);
    // One check at the end is enough: once a read fails, the stream stays bad and readRecord skips
    // the rest.
    if (!in.good_bit()) refuse("the record ends early or holds a length beyond its end");

    // These settings are not in the record, so a recovered session follows the profile as it is
    // now, not as it was when the record was written.
    Ref<IApplicationProfile> profile = m_arm->getApplicationProfile();
    m_recoverable = profile->isSessionRecoverable(m_type);
    m_abortSessionIfTaskFail = profile->isAbortSessionIfTaskFail(m_type);
    m_taskRetryLimit = static_cast<int32_t>(profile->getTaskRetryLimit(m_type));
    m_taskHistory = taskHistoryOf(profile->getPersistTaskHistory(m_type));
    // The data stays in the swap image until an instance needs it.
    if (m_commonDataCookie != NO_COOKIE) m_hasCommonData = true;
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::deserialize Finished:  Session id: <" << m_id << ">");
}

// Every read is tried only while the stream is good, and an unacceptable value marks the stream
// bad, so deserialize sees short and invalid records alike. Fields that a record's version lacks
// keep the values they had before the call.
void SSN::readRecord(ACE_InputCDR& in) {
    auto ok = [&in]() { return in.good_bit(); };
    ACE_CDR::ULong version = 0, number = 0;
    ACE_CDR::Long signedNumber = 0;
    ACE_CDR::ULongLong wide = 0;
    ACE_CDR::Boolean flag = false;
    auto readTime = [&](ACE_Time_Value& value) {
        ACE_CDR::Long seconds = 0, micro = 0;
        if (in.read_long(seconds) && in.read_long(micro)) value.set(seconds, micro);
    };
    in.read_ulong(version);
    // With RECORD_VERSION at 4, versions 0 and 5 are refused, since the layout after the number
    // would be unknown.
    if (ok() && (version < 1 || version > RECORD_VERSION)) {
        vor::markBad(in);
        return;
    }
    if (ok()) vor::readText(in, m_name);
    if (ok()) vor::readText(in, m_type);
    if (ok()) vor::readText(in, m_submissionUser);
    if (ok() && in.read_ulong(number)) m_id = number;
    if (ok() && in.read_long(signedNumber)) {
        // The value is still stored, but the bad stream makes deserialize refuse the whole record.
        if (signedNumber < SessionOpen || signedNumber > SessionAborted) vor::markBad(in);
        m_state = signedNumber;
    }
    if (ok() && in.read_boolean(flag)) m_resultsAsync = flag;
    if (ok() && in.read_ulong(number)) m_createTime = static_cast<time_t>(number);
    if (ok() && in.read_ulong(number)) m_retryCount.exchange(static_cast<int32_t>(number));
    if (ok() && in.read_ulonglong(wide)) m_commonDataCookie = static_cast<int64_t>(wide);
    if (ok() && in.read_ulong(number)) m_priority.exchange(static_cast<int32_t>(number));
    if (ok() && in.read_ulong(number)) m_lastErrorTime = static_cast<time_t>(number);
    if (ok() && in.read_ulong(number)) m_lastActivityTime = static_cast<time_t>(number);
    // In a version 1 or 2 record the task counters follow the last activity time directly; reading
    // statistics there would swallow them.
    if (version >= 3) {
        ACE_CDR::LongLong reruns = 0;
        if (ok() && in.read_longlong(reruns)) m_statistics.reruns = reruns;
        if (ok()) readTime(m_statistics.rerunTime);
        if (ok()) readTime(m_statistics.runTime);
        if (ok() && in.read_ulonglong(wide)) m_statistics.inputBytes = wide;
        if (ok() && in.read_ulonglong(wide)) m_statistics.outputBytes = wide;
        if (ok() && in.read_ulonglong(wide)) m_statistics.commonDataSize = wide;
        if (ok()) readTime(m_statistics.pendingTime);
    }
    if (ok()) in.read_ulong(numJournaledTasks);
    if (ok()) in.read_ulong(numJournaledConfirmedDoneTasks);
    if (ok()) in.read_ulong(numJournaledConfirmedErrorTasks);
    if (ok()) in.read_ulong(lastTaskIdRemovedFromJournaling);
    if (ok() && in.read_ulong(number)) taskIdCounter.exchange(static_cast<int32_t>(number));
    if (ok() && in.read_boolean(flag)) m_sessionCreatedSent = flag;
    if (ok()) vor::readText(in, m_reason);
    // Read even where it is zeroed just below, because the fields after it follow in the stream.
    if (ok()) in.read_ulong(numJournaledPendingTasks);
    // Pending inputs count only for a session that ended.
    if (m_state != SessionClosed && m_state != SessionAborted) numJournaledPendingTasks = 0;
    if (ok()) in.read_long(m_lastRemovedTaskState);
    if (version >= 2 && ok()) vor::readText(in, m_tag);
    if (version >= 4) {
        if (ok()) vor::readText(in, m_serviceName);
        if (ok()) in.read_ulong(numJournaledConfirmedCanceledTasks);
    }
}

// Checks that every task ever journaled is accounted for, either live in the session or confirmed
// and removed. With 10 journaled, 3 pending, 1 running, 1 done but unconfirmed and 5 confirmed, 5
// + 5 fits. With 6 confirmed the sum is 11, and one count is taken back if the last removed task
// is found in the session.
int32_t SSN::checkSelfConsistency() {
    LOG4CXX_DEBUG(ssn_support::logger(), "SSN::checkSelfConsistency Entered, Session id: <" << m_id << ">");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<SessionLock> guard(m_lock);
        const uint32_t pending = static_cast<uint32_t>(getNumPending());
        const uint32_t doneNotConfirmed = static_cast<uint32_t>(m_doneTasks.size());
        const uint32_t running = static_cast<uint32_t>(m_numRunning.load());
        const uint32_t live = pending + doneNotConfirmed + running;
        const uint32_t confirmed =
            numJournaledConfirmedCanceledTasks + numJournaledConfirmedDoneTasks + numJournaledConfirmedErrorTasks;
        LOG4CXX_DEBUG(ssn_support::logger(), "SSN::checkSelfConsistency Session id: <"
                                    << m_id << "> numJournaledTasks: <" << numJournaledTasks << "> numPendingTasks: <"
                                    << pending << "> numDoneNotConfirmedTasks: <" << doneNotConfirmed
                                    << "> numRunningTasks: <" << running << "> numJournaledConfirmedDoneTasks: <"
                                    << numJournaledConfirmedDoneTasks << "> numJournaledConfirmedErrorTasks: <"
                                    << numJournaledConfirmedErrorTasks << "> numJournaledConfirmedCanceledTasks: <"
                                    << numJournaledConfirmedCanceledTasks << "> numJournaledPendingTasks: <"
                                    << numJournaledPendingTasks << "> lastTaskIdRemovedFromJournaling: <"
                                    << lastTaskIdRemovedFromJournaling << ">");
        if (live + confirmed != numJournaledTasks) {
            // The last removal was counted although its task came back from the journal.
            Ref<ITask> task;
            if (getTask(lastTaskIdRemovedFromJournaling, task) < 0 || !task) {
                // The failed search may have left an error; it is dropped so that the mismatch is
                // what gets reported.
                delete vor::takeLastError();
                vor::throwError(COUNTS_DO_NOT_ADD_UP, "", VOR_LOCATION,
                                {toString(m_id), toString(numJournaledTasks), toString(live + confirmed)});
            }
            auto takeBack = [](uint32_t& count) {
                if (count > 0) --count;
            };
            // Pending and running match none of these states, so they change no counter.
            auto takeBackConfirmed = [&](int32_t state) {
                if (state == TaskCanceled) takeBack(numJournaledConfirmedCanceledTasks);
                if (state == TaskError) takeBack(numJournaledConfirmedErrorTasks);
                if (state == TaskDone) takeBack(numJournaledConfirmedDoneTasks);
            };
            const int32_t state = task->getState();
            // A task that came back as pending no longer shows how it was counted. In a complete
            // session the pending count is lowered; otherwise the state remembered at removal
            // picks the counter, so one removed as done takes 6 confirmed done tasks to 5. A
            // running task leads to no correction, and any other is taken back by its own state.
            if (state == TaskPending) {
                if (isComplete())
                    takeBack(numJournaledPendingTasks);
                else
                    takeBackConfirmed(m_lastRemovedTaskState);
            } else if (state != TaskRunning) {
                takeBackConfirmed(state);
            }
        }
        // Adds the confirmed tasks, which are no longer held as objects, to the session's totals.
        // Because this adds rather than assigns, a second call would count them twice.
        m_numDone += static_cast<int32_t>(numJournaledConfirmedDoneTasks);
        m_numError += static_cast<int32_t>(numJournaledConfirmedErrorTasks);
        m_numCanceled += static_cast<int32_t>(numJournaledConfirmedCanceledTasks);
        // Summed afresh from the session's own totals after any correction, so a mismatch that one
        // step back could not explain still fails here.
        const uint32_t sum = static_cast<uint32_t>(getNumPending()) + static_cast<uint32_t>(m_numRunning.load()) +
                             static_cast<uint32_t>(m_numCanceled.load()) + static_cast<uint32_t>(m_numError.load()) +
                             static_cast<uint32_t>(m_numDone.load());
        if (sum != numJournaledTasks)
            vor::throwError(COUNTS_DO_NOT_ADD_UP, "", VOR_LOCATION,
                            {toString(m_id), toString(numJournaledTasks), toString(sum)});
        return 0;
    });
    logFinished("SSN::checkSelfConsistency", m_id, result);
    return result;
}

// For a session without common data this is NO_COOKIE cast to unsigned, not zero by rule, so
// callers should compare against that value.
uint64_t SSN::getCommonDataHandle() {
    std::lock_guard<SessionLock> guard(m_lock);
    return static_cast<uint64_t>(m_commonDataCookie);
}

// Appends to the caller's list without clearing it, and does so even when the inner call reports a
// failure, whose code is returned unchanged.
int32_t SSN::getTaskList(std::vector<Ref<ITaskRecoveryView>>& tasks) {
    std::vector<Ref<ITask>> held;
    const int32_t result = getTaskList(held);
    for (const Ref<ITask>& task : held) tasks.push_back(Ref<ITaskRecoveryView>(task.get()));
    return result;
}

// A view that is not an ITask becomes null in the cast, so the other overload receives an empty
// reference and decides what to do with it.
int32_t SSN::addTask(const Ref<ITaskRecoveryView>& task, const TaskJournalCounters& counters) {
    return addTask(Ref<ITask>(dynamic_cast<ITask*>(task.get())), counters);
}
