// The paging worker's side of the task: writing its messages out, reading
// them back for a waiting reader and removing their pages; and the handling
// of failed store writes, which the journal write shares. The task's lock is
// never held while a store, the session, a manager or the event service is
// called.
#include "servers/ork/sessions/OrkTask.h"

#include "common/memory/BlockCountLock.h"
#include "common/logging/ErrorLog.h"
#include "common/events/EventNotification.h"
#include "servers/ork/contracts/ISSN.h"
#include "profile/ISwimLookupService.h"
#include "base/KeloI18n.h"
#include "servers/ork/sessions/OrkTaskSupport.h"
#include "profile/PagingAttributes.h"
#include "base/TextUtil.h"

#include <memory>

using namespace task_support;

namespace {

// A duplicate of a message block, released when it goes.
struct OrkTaskPagingHeldBlock {
    explicit OrkTaskPagingHeldBlock(ACE_Message_Block* block) : block(block) {}
    ~OrkTaskPagingHeldBlock() {
        if (block) block->release();
    }
    OrkTaskPagingHeldBlock(const OrkTaskPagingHeldBlock&) = delete;
    OrkTaskPagingHeldBlock& operator=(const OrkTaskPagingHeldBlock&) = delete;
    ACE_Message_Block* block;
};

// The catalogue text of the error's code filled with its arguments; "" when
// the catalogue has none.
ACE_CString orkTaskPagingErrorText(const IVorErrorInfo* error) {
    if (!error) return "";
    ACE_CString text;
    if (KeloI18n::instance()->i18n(static_cast<int32_t>(vor::messageId(error->getCode())), error->getArguments(),
                                   text) < 0) {
        delete vor::takeLastError();
        return "";
    }
    return text;
}

// The catalogue text of the event filled with the four texts; "ERROR" when the catalogue has none.
ACE_CString eventText(int32_t eventId, const vor::ArgList& texts) {
    ACE_CString text;
    if (KeloI18n::instance()->i18n(eventId, texts, text) < 0) {
        delete vor::takeLastError();
        return "ERROR";
    }
    return text;
}

// Logs the event's text at WARN and raises the event with the four texts and "".
void warnAndRaise(int32_t eventId, const ACE_CString& taskId, const ACE_CString& sessionId,
                  const ACE_CString& appName, const ACE_CString& error) {
    LOG4CXX_WARN(task_support::logger(), eventText(eventId, vor::ArgList{taskId, sessionId, appName, error}).c_str());
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(eventId, taskId, sessionId, appName, error, ""));
    // The event's own failure is not the caller's concern.
    delete vor::takeLastError();
}

}  // namespace

void Task::describe(ACE_CString& taskId, ACE_CString& sessionId, ACE_CString& appName) {
    Ref<ISSN> session;
    {
        std::lock_guard<Lock> guard(m_lock);
        taskId = toString(m_taskId);
        session = m_session;
    }
    sessionId = session ? toString(session->getId()) : ACE_CString("0");
    appName = session ? session->getApplicationName() : ACE_CString("");
}

int32_t Task::onPage(ISwimLookupService* lookup) {
    LOG4CXX_DEBUG(task_support::logger(), "Task::onPage Entered: Session ssn Id: <" << getSessionId() << "> Task id: <" << getId()
                                                                      << ">");
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        Stores stores = lookupStores(lookup, "Task::onPage");
        if (!stores.complete()) return 0;
        pageOutInput(stores.input.get());
        pageOutOutput(stores.input.get(), stores.output.get());
        return 0;
    });
    logFinished("Task::onPage", result);
    return result;
}

int32_t Task::onRetrievePage(ISwimLookupService* lookup) {
    LOG4CXX_DEBUG(task_support::logger(), "Task::onRetrievePage Entered: Session ssn Id: <" << getSessionId() << "> Task id: <"
                                                                              << getId() << ">");
    {
        std::lock_guard<Lock> guard(m_lock);
        ++details().retrievesStarted;
    }
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        Stores stores = lookupStores(lookup, "Task::onRetrievePage");
        if (!stores.complete()) return 0;
        pageIn(INPUT, stores.input.get());
        pageIn(OUTPUT, stores.output.get());
        return 0;
    });
    // Whatever happened, the readers waiting now learn of it.
    {
        std::lock_guard<Lock> guard(m_lock);
        ++details().retrievesFinished;
    }
    notifyRetrieveDone();
    logFinished("Task::onRetrievePage", result);
    return result;
}

int32_t Task::onRemovePage(ISwimLookupService* lookup) {
    LOG4CXX_DEBUG(task_support::logger(), "Task::onRemovePage Entered: Session ssn Id: <" << getSessionId() << "> Task id: <"
                                                                            << getId() << ">");
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        Stores stores = lookupStores(lookup, "Task::onRemovePage");
        if (!stores.complete()) return 0;
        removePages(stores.input.get(), stores.output.get());
        return 0;
    });
    logFinished("Task::onRemovePage", result);
    return result;
}

Task::Stores Task::lookupStores(ISwimLookupService* lookup, const char* operation) {
    Stores stores;
    const char* const names[] = {INPUT_STORE, OUTPUT_STORE};
    Ref<ISwapImageManager>* found[] = {&stores.input, &stores.output};
    for (int i = 0; i < 2; ++i) {
        const int32_t result = lookup ? lookup->getSwim(names[i], *found[i]) : -1;
        if (result >= 0 && *found[i]) continue;
        *found[i] = Ref<ISwapImageManager>();
        LOG4CXX_DEBUG(task_support::logger(), operation << " has no store " << names[i]);
        logTakenError(log4cxx::Level::getError(), result, TASK_LOCATION);
    }
    return stores;
}

void Task::pageOutInput(ISwapImageManager* inputStore) {
    Ref<ISSN> session;
    ACE_Message_Block* copy = nullptr;
    {
        std::lock_guard<Lock> guard(m_lock);
        if (!canPage() || isCompleteLocked() || m_inputPageId != NO_PAGE || !m_input) return;
        // An empty message could never be stored: it stays in memory, where it costs nothing.
        if (m_input->total_length() == 0) return;
        copy = m_input->duplicate();
        session = m_session;
    }
    OrkTaskPagingHeldBlock held(copy);
    const bool recoverable = session && session->isRecoverable();
    uint64_t pageId = ISwapImageManager::NO_ENTRY;
    const int32_t result = inputStore->write(copy, static_cast<uint32_t>(copy->total_length()),
                                             PagingAttributes(recoverable), pageId);
    if (result < 0)
        onWriteFailure(result, INPUT_WRITE_FAILED, task_store::inputPageFullWarnings,
                       [&] { return requestPaging(session, INPUT_STORE, WRITE, false); });
    onWriteSucceeded(task_store::inputPageFullWarnings);
    {
        std::lock_guard<Lock> guard(m_lock);
        m_inputPageId = static_cast<int64_t>(pageId);
        if (m_pagingMode == 2 && m_inputPageId != NO_PAGE) releaseInput();
    }
    if (recoverable) queueJournalWrite(session);
}

void Task::pageOutOutput(ISwapImageManager* inputStore, ISwapImageManager* outputStore) {
    Ref<ISSN> session;
    ACE_Message_Block* copy = nullptr;
    {
        std::lock_guard<Lock> guard(m_lock);
        const Details& run = detailsView();
        if (!canPage() || !isCompleteLocked() || run.outputPageId != NO_PAGE || !run.output) return;
        if (run.output->total_length() == 0) return;
        copy = run.output->duplicate();
        session = m_session;
    }
    OrkTaskPagingHeldBlock held(copy);
    const bool recoverable = session && session->isRecoverable();
    uint64_t pageId = ISwapImageManager::NO_ENTRY;
    const int32_t result = outputStore->write(copy, static_cast<uint32_t>(copy->total_length()),
                                              PagingAttributes(recoverable), pageId);
    if (result < 0)
        onWriteFailure(result, OUTPUT_WRITE_FAILED, task_store::outputPageFullWarnings,
                       [&] { return requestPaging(session, OUTPUT_STORE, WRITE, false); });
    onWriteSucceeded(task_store::outputPageFullWarnings);
    int64_t inputPageId = NO_PAGE;
    {
        std::lock_guard<Lock> guard(m_lock);
        Details& run = details();
        run.outputPageId = static_cast<int64_t>(pageId);
        if (run.outputPageId != NO_PAGE) releaseInput();
        if (m_pagingMode == 2 && run.outputPageId != NO_PAGE) releaseOutput();
        inputPageId = m_inputPageId;
    }
    // Only a recoverable session needs the input of a complete task again.
    if (inputPageId != NO_PAGE && !recoverable) {
        if (inputStore->remove(static_cast<uint64_t>(inputPageId)) < 0) {
            logTakenError(log4cxx::Level::getError(), -1, TASK_LOCATION);
        } else {
            std::lock_guard<Lock> guard(m_lock);
            m_inputPageId = NO_PAGE;
        }
    }
    if (recoverable) queueJournalWrite(session);
}

void Task::onWriteFailure(int32_t code, int32_t eventId, std::atomic<int32_t>& counter,
                          const std::function<int32_t()>& requestAgain) {
    Ref<ISSN> session = getSession();
    bool warn = true;
    if (vor::messageId(code) == task_support::STORE_FULL)
        warn = counter.fetch_add(0) == 0;
    else
        warn = !session || session->writeFailureWarningDue(eventId);
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (!error) error.reset(new VorErrorInfo(code, TASK_LOCATION, "", "", vor::ArgList()));
    const ACE_CString reason = orkTaskPagingErrorText(error.get());
    // The input and the journal record are what keeping the task waits on:
    // one that cannot be written withdraws a task the client was not yet
    // told is kept, rather than leave the client waiting for the disk.
    const bool withdrawn =
        eventId != OUTPUT_WRITE_FAILED && session && session->withdrawUnkeptTask(Ref<ITask>(this), reason);
    // A retried write holds the session's new tasks back until it succeeds;
    // a withdrawn task's write is not retried, and nothing would end the hold.
    if (session && !withdrawn) session->storeWriteFailed(reason);
    if (warn) {
        ACE_CString taskId, sessionId, appName;
        describe(taskId, sessionId, appName);
        warnAndRaise(eventId, taskId, sessionId, appName, reason);
        if (vor::messageId(code) == task_support::STORE_FULL) counter.fetch_add(1);
    }
    if (!withdrawn && requestAgain() < 0) logTakenError(log4cxx::Level::getError(), -1, TASK_LOCATION);
    vor::rethrowError(error.release());
}

void Task::onWriteSucceeded(std::atomic<int32_t>& counter) {
    task_store::advanceFullWarnings(counter);
    Ref<ISSN> session = getSession();
    if (session) session->storeWriteSucceeded();
}

void Task::pageIn(Message which, ISwapImageManager* store) {
    int64_t pageId = NO_PAGE;
    bool* pendingFlag = nullptr;
    {
        std::lock_guard<Lock> guard(m_lock);
        pendingFlag = which == INPUT ? &m_inputRetrievePending : &details().outputRetrievePending;
        if (!canRetrieve() || !*pendingFlag) return;
        // Nothing to read: the reader is woken and finds no message.
        pageId = which == INPUT ? m_inputPageId : m_details->outputPageId;
        if (pageId == NO_PAGE) return;
    }
    ACE_Message_Block* block = nullptr;
    const int32_t result = store->read(static_cast<uint64_t>(pageId), &block, "sync");
    // Read here and unseen yet by others: readers will share it as they share a message never paged out.
    if (result >= 0) tranzo::lockBlockCounts(block);
    {
        std::lock_guard<Lock> guard(m_lock);
        *pendingFlag = false;
        if (result < 0) {
            // Set with the pending flag, so a reader never sees the one without the other.
            m_retrieveFailed = true;
        } else if (which == INPUT) {
            releaseInput();
            m_input = block;
        } else {
            releaseOutput();
            m_details->output = block;
        }
    }
    if (result < 0) {
        if (block) block->release();
        onReadFailure(which == INPUT ? INPUT_READ_FAILED : OUTPUT_READ_FAILED);
    }
}

void Task::onReadFailure(int32_t eventId) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    ACE_CString taskId, sessionId, appName;
    describe(taskId, sessionId, appName);
    warnAndRaise(eventId, taskId, sessionId, appName, orkTaskPagingErrorText(error.get()));
    vor::rethrowError(error.release());
}

void Task::removePages(ISwapImageManager* inputStore, ISwapImageManager* outputStore) {
    removePage(INPUT, inputStore);
    removePage(OUTPUT, outputStore);
}

void Task::removePage(Message which, ISwapImageManager* store) {
    int64_t page = NO_PAGE;
    Ref<ISSN> session;
    {
        std::lock_guard<Lock> guard(m_lock);
        page = which == INPUT ? m_inputPageId : detailsView().outputPageId;
        session = m_session;
    }
    if (page == NO_PAGE) return;
    if (store->remove(static_cast<uint64_t>(page)) < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (!error) error.reset(new VorErrorInfo(-1, TASK_LOCATION, "", "", vor::ArgList()));
        vor::logError(task_support::logger(), log4cxx::Level::getWarn(), *error);
        if (requestPaging(session, which == INPUT ? INPUT_STORE : OUTPUT_STORE, DELETE, false) < 0)
            logTakenError(log4cxx::Level::getError(), -1, TASK_LOCATION);
        vor::rethrowError(error.release());
    }
    std::lock_guard<Lock> guard(m_lock);
    if (which == INPUT) {
        m_inputPageId = NO_PAGE;
        m_inputRetrievePending = false;
    } else {
        details().outputPageId = NO_PAGE;
        m_details->outputRetrievePending = false;
    }
}

int32_t Task::requestPaging(const Ref<ISSN>& session, const char* storeName, PagingRequest kind, bool atBack) {
    Ref<IPERequestAcceptor> pager = session ? session->getPagingManager(storeName) : Ref<IPERequestAcceptor>();
    if (!pager) return 1;
    int64_t requestId = 0;
    const Ref<IPagable> self(this);
    int32_t result = 0;
    switch (kind) {
    case READ:
        result = pager->requestRead(self, requestId, atBack);
        break;
    case WRITE:
        result = pager->requestWrite(self, requestId, atBack);
        break;
    default:
        result = pager->requestDelete(self, requestId, atBack);
        break;
    }
    // A full queue turns the request away without an error; the manager has logged it.
    return result == 0 && requestId < 0 ? 1 : result;
}

void Task::queueJournalWrite(const Ref<ISSN>& session) {
    Ref<IJERequestAcceptor> journal = session->getJournalingManager();
    if (!journal || journal->queueRequest(Ref<IJournalable>(this), true) < 0)
        logTakenError(log4cxx::Level::getError(), -1, TASK_LOCATION);
}
