// The task's journal record: writing it (new, or in place), removing it, and
// reading it back when the journal is recovered. The body is little-endian
// CDR, every value aligned from the body's first byte; the writer always
// writes version 4. The task's lock is never held while a store, the
// session or a manager is called.
#include "servers/ork/sessions/OrkTask.h"

#include "common/wire/CdrInput.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/history/HistoryManager.h"
#include "servers/ork/contracts/ISSN.h"
#include "profile/ISwimLookupService.h"
#include "servers/ork/sessions/OrkTaskSupport.h"
#include "profile/PagingAttributes.h"
#include "base/TextUtil.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <ace/CDR_Stream.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using namespace task_support;

// What the record holds of the task, in the record's order (the session's
// counters travel beside it).
struct TaskJournalImage {
    uint32_t taskId = 0;
    uint32_t sessionId = 0;
    int32_t state = TaskPending;
    ACE_Time_Value submitTime;
    ACE_Time_Value startTime;
    ACE_Time_Value endTime;
    bool started = false;
    int32_t siPid = -1;
    ACE_CString runHost;
    int64_t inputPageId = NO_PAGE;
    int64_t outputPageId = NO_PAGE;
    int32_t inputMsgSize = -1;
    int32_t outputMsgSize = -1;
    uint32_t rerunCount = 0;
    bool persistNotified = false;
    ACE_CString sdkContext;
    ACE_CString taskTag;
    ACE_CString comment;
    bool rerunPending = false;
};

namespace {

constexpr ACE_CDR::ULong TASK_RECORD_VERSION = 4;
// The record usually fits this first buffer; a longer one grows it.
constexpr size_t RECORD_BUFFER = 392;

// The counters' places in TaskJournalCounters, the session's order.
enum Counter { JOURNALED = 0, CONFIRMED_DONE = 1, CONFIRMED_ERROR = 2, CONFIRMED_CANCELED = 3, PENDING = 4 };

// The record fixes times as two int32 values; the seconds wrap in 2038.
void taskJournalWriteTime(ACE_OutputCDR& out, const ACE_Time_Value& time) {
    out.write_long(static_cast<ACE_CDR::Long>(time.sec()));
    out.write_long(static_cast<ACE_CDR::Long>(time.usec()));
}

void readTime(ACE_InputCDR& in, ACE_Time_Value& time) {
    ACE_CDR::Long seconds = 0, microseconds = 0;
    if (in.read_long(seconds) && in.read_long(microseconds)) time.set(seconds, microseconds);
}

// After a rerun only the earliest host the list still holds is kept (the
// list is newest first); without a ";" the whole text.
ACE_CString journaledRunHost(const ACE_CString& hosts, uint32_t rerunCount) {
    if (rerunCount == 0) return hosts;
    const ACE_CString::size_type last = hosts.rfind(';');
    return last == ACE_CString::npos ? hosts : hosts.substring(last + 1);
}

void writeRecord(ACE_OutputCDR& out, const TaskJournalImage& image, const TaskJournalCounters& counters) {
    out.write_ulong(TASK_RECORD_VERSION);
    out.write_ulong(image.taskId);
    out.write_ulong(image.sessionId);
    out.write_long(image.state);
    taskJournalWriteTime(out, image.submitTime);
    taskJournalWriteTime(out, image.startTime);
    taskJournalWriteTime(out, image.endTime);
    out.write_boolean(image.started);
    out.write_long(image.siPid);
    out.write_string(journaledRunHost(image.runHost, image.rerunCount));
    out.write_ulonglong(static_cast<ACE_CDR::ULongLong>(image.inputPageId));
    out.write_ulonglong(static_cast<ACE_CDR::ULongLong>(image.outputPageId));
    out.write_long(image.inputMsgSize);
    out.write_long(image.outputMsgSize);
    out.write_ulong(image.rerunCount);
    out.write_boolean(image.persistNotified);
    out.write_ulong(counters[JOURNALED]);
    out.write_ulong(counters[CONFIRMED_DONE]);
    out.write_ulong(counters[CONFIRMED_ERROR]);
    out.write_ulong(counters[PENDING]);
    out.write_string(image.sdkContext);
    out.write_string(image.taskTag);
    out.write_string(image.comment);
    out.write_boolean(image.rerunPending);
    out.write_ulong(counters[CONFIRMED_CANCELED]);
}

ACE_Message_Block* recordOf(const TaskJournalImage& image, const TaskJournalCounters& counters) {
    // A fresh zero-filled buffer whose first byte ACE places on an 8-aligned
    // address: values align from the body's start and the gaps are zeros.
    ACE_OutputCDR out(RECORD_BUFFER, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance());
    writeRecord(out, image, counters);
    if (!out.good_bit()) throw std::bad_alloc();
    std::unique_ptr<ACE_Message_Block> record(new ACE_Message_Block(out.total_length()));
    for (const ACE_Message_Block* block = out.begin(); block; block = block->cont())
        record->copy(block->rd_ptr(), block->length());
    return record.release();
}

// Reads a body of any version into the image and the counters, which keep
// what the version does not carry (below 3 the version-2 layout; above 4
// read as 4). False when the body ends early or is damaged.
bool readRecord(ACE_InputCDR& in, TaskJournalImage& image, TaskJournalCounters& counters) {
    ACE_CDR::ULong version = 0, number = 0;
    ACE_CDR::Long value = 0;
    ACE_CDR::ULongLong wide = 0;
    ACE_CDR::Boolean flag = false;
    auto ok = [&in] { return in.good_bit(); };
    in.read_ulong(version);
    if (ok() && in.read_ulong(number)) image.taskId = number;
    if (ok() && in.read_ulong(number)) image.sessionId = number;
    if (ok() && in.read_long(value)) {
        if (value < TaskPending || value > TaskCanceled) vor::markBad(in);
        image.state = value;
    }
    if (ok()) readTime(in, image.submitTime);
    if (ok()) readTime(in, image.startTime);
    if (ok()) readTime(in, image.endTime);
    if (version >= 3 && ok() && in.read_boolean(flag)) image.started = flag;
    if (ok() && in.read_long(value)) image.siPid = value;
    if (ok()) vor::readText(in, image.runHost);
    if (ok() && in.read_ulonglong(wide)) image.inputPageId = static_cast<int64_t>(wide);
    if (ok() && in.read_ulonglong(wide)) image.outputPageId = static_cast<int64_t>(wide);
    if (ok() && in.read_long(value)) image.inputMsgSize = value;
    if (ok() && in.read_long(value)) image.outputMsgSize = value;
    if (ok() && in.read_ulong(number)) image.rerunCount = number;
    if (ok() && in.read_boolean(flag)) image.persistNotified = flag;
    if (ok() && in.read_ulong(number)) counters[JOURNALED] = number;
    if (ok() && in.read_ulong(number)) counters[CONFIRMED_DONE] = number;
    if (ok() && in.read_ulong(number)) counters[CONFIRMED_ERROR] = number;
    if (ok() && in.read_ulong(number)) counters[PENDING] = number;
    if (ok()) vor::readText(in, image.sdkContext);
    if (version >= 3 && ok()) vor::readText(in, image.taskTag);
    if (version >= 4) {
        if (ok()) vor::readText(in, image.comment);
        if (ok() && in.read_boolean(flag)) image.rerunPending = flag;
        if (ok() && in.read_ulong(number)) counters[CONFIRMED_CANCELED] = number;
    }
    return ok();
}

// The body as one block whose first byte sits on an 8-aligned address, as
// ACE aligns by address: the body itself when it already is one, else a copy.
class AlignedBody {
public:
    explicit AlignedBody(const ACE_Message_Block* body) {
        const size_t length = body ? body->total_length() : 0;
        if (body && !body->cont() && reinterpret_cast<uintptr_t>(body->rd_ptr()) % ACE_CDR::MAX_ALIGNMENT == 0) {
            data_ = body->rd_ptr();
        } else {
            copy_.resize(length / sizeof(uint64_t) + 1);
            char* at = reinterpret_cast<char*>(copy_.data());
            for (const ACE_Message_Block* block = body; block; block = block->cont()) {
                std::copy(block->rd_ptr(), block->rd_ptr() + block->length(), at);
                at += block->length();
            }
            data_ = reinterpret_cast<const char*>(copy_.data());
        }
        length_ = length;
    }
    const char* data() const { return data_; }
    size_t length() const { return length_; }

private:
    std::vector<uint64_t> copy_;
    const char* data_ = nullptr;
    size_t length_ = 0;
};

}  // namespace

void Task::takeJournalImage(TaskJournalImage& image) {
    const Details& run = detailsView();
    image.taskId = m_taskId;
    image.sessionId = m_sessionId;
    image.state = m_state;
    image.submitTime = timeOf(m_submitTime);
    image.startTime = run.startTime;
    image.endTime = timeOf(m_endTime);
    image.started = m_started;
    image.siPid = run.siPid;
    image.runHost = run.runHost;
    image.inputPageId = m_inputPageId;
    image.outputPageId = run.outputPageId;
    image.inputMsgSize = m_inputMsgSize;
    image.outputMsgSize = run.outputMsgSize;
    image.rerunCount = run.rerunCount;
    image.persistNotified = m_persistNotified;
    image.sdkContext = run.sdkContext;
    image.taskTag = run.taskTag;
    image.comment = run.comment;
    image.rerunPending = m_rerunPending;
}

void Task::applyJournalImage(const TaskJournalImage& image) {
    Details& run = details();
    m_taskId = image.taskId;
    m_sessionId = image.sessionId;
    m_state = static_cast<TaskState>(image.state);
    m_submitTime = microsecondsOf(image.submitTime);
    run.startTime = image.startTime;
    m_endTime = microsecondsOf(image.endTime);
    m_started = image.started;
    run.siPid = image.siPid;
    run.runHost = image.runHost;
    m_inputPageId = image.inputPageId;
    run.outputPageId = image.outputPageId;
    m_inputMsgSize = image.inputMsgSize;
    run.outputMsgSize = image.outputMsgSize;
    run.rerunCount = image.rerunCount;
    m_persistNotified = image.persistNotified;
    run.sdkContext = image.sdkContext;
    run.taskTag = image.taskTag;
    run.comment = image.comment;
    m_rerunPending = image.rerunPending;
}

int32_t Task::onJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    Ref<ISSN> session;
    VorTaskId taskId = 0;
    int64_t journalId = NO_PAGE;
    {
        std::lock_guard<Lock> guard(m_lock);
        LOG4CXX_DEBUG(task_support::logger(), "Task::onJournal Entered: Session ssn Id: <" << m_sessionId << "> Task id: <"
                                                                            << m_taskId << ">");
        if (m_removed || m_resultConfirmed) return 0;
        session = m_session;
        taskId = m_taskId;
    }
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        if (!session) vor::throwError(NO_SESSION, "", TASK_LOCATION);
        const PagingAttributes attributes(session->isRecoverable());
        {
            std::lock_guard<Lock> guard(m_lock);
            journalId = detailsView().journalId;
        }
        TaskJournalCounters counters{};
        session->getJournalCounters(taskId, journalId == NO_PAGE, counters);
        TaskJournalImage image;
        {
            std::lock_guard<Lock> guard(m_lock);
            takeJournalImage(image);
        }
        std::unique_ptr<ACE_Message_Block> record(recordOf(image, counters));

        Ref<ISwapImageManager> store;
        const int32_t found = lookup ? lookup->getSwim(JOURNAL_STORE, store) : -1;
        if (found < 0 || !store) {
            IVorErrorInfo* error = vor::takeLastError();
            vor::rethrowError(error ? error : new VorErrorInfo(found, TASK_LOCATION, "", "", vor::ArgList()));
        }
        // A new record without an id; an existing one is rewritten in place.
        uint64_t cookie = journalId == NO_PAGE ? ISwapImageManager::NO_ENTRY : static_cast<uint64_t>(journalId);
        const int32_t written =
            store->write(record.get(), static_cast<uint32_t>(record->length()), attributes, cookie);
        record.reset();
        if (written < 0 && journalId == NO_PAGE) session->takeBackJournalCount(taskId);
        if (written < 0)
            onWriteFailure(written, JOURNAL_WRITE_FAILED, task_store::journalFullWarnings, [&] {
                return manager ? manager->queueRequest(Ref<IJournalable>(this), false) : 0;
            });
        onWriteSucceeded(task_store::journalFullWarnings);
        bool notified = true;
        {
            std::lock_guard<Lock> guard(m_lock);
            details().journalId = static_cast<int64_t>(cookie);
            notified = m_persistNotified;
        }
        // The session hears once per task that its record exists.
        if (!notified) {
            session->onTaskJournaled(getSdkContext(), taskId);
            std::lock_guard<Lock> guard(m_lock);
            m_persistNotified = true;
        }
        if (session->onJournal(lookup, manager) < 0) delete vor::takeLastError();
        return 0;
    });
    logFinished("Task::onJournal", result);
    return result;
}

int32_t Task::onRemoveJournal(ISwimLookupService* lookup, IJERequestAcceptor* manager) {
    Ref<ISSN> session;
    int64_t journalId = NO_PAGE;
    {
        std::lock_guard<Lock> guard(m_lock);
        LOG4CXX_DEBUG(task_support::logger(), "Task::onRemoveJournal Entered: Session ssn Id: <" << m_sessionId << "> Task id: <"
                                                                                  << m_taskId << ">");
        journalId = detailsView().journalId;
        if (journalId == NO_PAGE) return 0;
        session = m_session;
    }
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        if (!session) vor::throwError(NO_SESSION, "", TASK_LOCATION);
        removeJournalRecord(lookup, manager, session, journalId);
        if (session->isTaskHistoryLogged(Ref<ITask>(this))) {
            HistoryManager* history = session->getHistoryManager();
            if (history && history->queueRequest(Ref<IHistoricable>(this), true) < 0) delete vor::takeLastError();
        }
        if (isPaged() && requestPaging(session, INPUT_STORE, DELETE, true) != 0) {
            LOG4CXX_ERROR(task_support::logger(), "Task::onRemoveJournal Task id: <" << getId()
                                                                       << "> the removal of its pages was not queued.");
            logTakenError(log4cxx::Level::getError(), -1, TASK_LOCATION);
        }
        return 0;
    });
    logFinished("Task::onRemoveJournal", result);
    return result;
}

void Task::removeJournalRecord(ISwimLookupService* lookup, IJERequestAcceptor* manager, const Ref<ISSN>& session,
                               int64_t journalId) {
    session->onTaskRemovedFromJournal(Ref<ITask>(this));
    if (session->onJournal(lookup, manager) < 0) onRemovalFailure(manager);
    Ref<ISwapImageManager> store;
    const int32_t found = lookup ? lookup->getSwim(JOURNAL_STORE, store) : -1;
    if (found < 0 || !store) {
        IVorErrorInfo* error = vor::takeLastError();
        vor::setLastError(error ? error : new VorErrorInfo(found, TASK_LOCATION, "", "", vor::ArgList()));
        onRemovalFailure(manager);
    }
    if (store->remove(static_cast<uint64_t>(journalId)) < 0) onRemovalFailure(manager);
    std::lock_guard<Lock> guard(m_lock);
    details().journalId = NO_PAGE;
}

void Task::onRemovalFailure(IJERequestAcceptor* manager) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) error.reset(new VorErrorInfo(-1, TASK_LOCATION, "", "", vor::ArgList()));
    vor::logError(task_support::logger(), log4cxx::Level::getError(), *error);
    // The record stays until a removal succeeds.
    if (!manager || manager->requestDelete(Ref<IJournalable>(this), false) < 0) {
        LOG4CXX_ERROR(task_support::logger(), "Task::onRemoveJournal Task id: <" << getId()
                                                                   << "> the removal was not queued again.");
        logTakenError(log4cxx::Level::getError(), -1, TASK_LOCATION);
    }
    vor::rethrowError(error.release());
}

int32_t Task::deserialize(const ACE_Message_Block* record, TaskJournalCounters& counters) {
    LOG4CXX_DEBUG(task_support::logger(), "Task::deserialize Entered, ");
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        std::lock_guard<Lock> guard(m_lock);
        const AlignedBody body(record);
        ACE_InputCDR in(body.data(), body.length(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
        // Read whole or not at all: what an older version lacks stays as it is.
        TaskJournalImage image;
        takeJournalImage(image);
        TaskJournalCounters read = counters;
        if (!record || !readRecord(in, image, read))
            vor::throwError(JOURNAL_RECORD_DAMAGED, "the record ends early or is damaged", TASK_LOCATION,
                            vor::ArgList{toString(static_cast<long long>(detailsView().journalId))});
        applyJournalImage(image);
        counters = read;
        return 0;
    });
    LOG4CXX_DEBUG(task_support::logger(), "Task::deserialize Finished:  Session id: <" << getSessionId() << "> hr: <" << result
                                                                        << "> sev: <" << (result < 0 ? 1 : 0)
                                                                        << "> code: <" << vor::messageId(result)
                                                                        << ">");
    return result;
}
