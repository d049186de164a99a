// Paging of the session's common data: written out to the application's
// swap image, read back when an instance is bound, removed at clean-up; the
// paging mode handed to the session's tasks. The session lock is never held
// during a store read, write or removal.
#include "servers/ork/sessions/OrkSession.h"

#include "common/events/EventCodes.h"
#include "common/events/EventNotification.h"
#include "profile/ISwimLookupService.h"
#include "servers/ork/sessions/OrkSessionSupport.h"
#include "servers/ork/sessions/OrkTask.h"
#include "profile/PagingAttributes.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"

#include <thread>

using namespace ssn_support;

namespace ssn_store {
std::atomic<int32_t> commonDataPageFullWarnings{0};
std::atomic<int32_t> journalFullWarnings{0};
}  // namespace ssn_store

namespace {

const char* const COMMON_DATA_STORE = "PagingCommonData";
const char* const READ_FAILED_REASON = "FailedToReadContextDataFromStorage";

std::atomic<int64_t> commonDataReadLimitMs{5 * 60 * 1000};

// A duplicate of a message block, released when it goes.
struct OrkSessionPagingHeldBlock {
    explicit OrkSessionPagingHeldBlock(ACE_Message_Block* held) : block(held) {}
    ~OrkSessionPagingHeldBlock() {
        if (block) block->release();
    }
    OrkSessionPagingHeldBlock(const OrkSessionPagingHeldBlock&) = delete;
    OrkSessionPagingHeldBlock& operator=(const OrkSessionPagingHeldBlock&) = delete;
    ACE_Message_Block* block;
};

// The last error, or one made of the code when there is none.
IVorErrorInfo* takeErrorOf(int32_t code, const ACE_CString& location) {
    IVorErrorInfo* error = vor::takeLastError();
    return error ? error : new VorErrorInfo(code, location, "", "", vor::ArgList());
}

}  // namespace

void SSN::setCommonDataReadLimit(std::chrono::milliseconds limit) { commonDataReadLimitMs = limit.count(); }

std::chrono::milliseconds SSN::getCommonDataReadLimit() { return std::chrono::milliseconds(commonDataReadLimitMs); }

// The frame of the three hooks: the store, then the work; a store that
// cannot be found is logged and the hook does nothing.
#define SSN_PAGING_HOOK(operation, work)                                                                   \
    LOG4CXX_DEBUG(ssn_support::logger(), operation " Entered: Session ssn Id: <" << m_id << ">");                    \
    const int32_t result = VOR_GUARDED([&]() -> int32_t {                                                  \
        Ref<ISwapImageManager> store;                                                                      \
        const int32_t found = lookup ? lookup->getSwim(COMMON_DATA_STORE, store) : -1;                     \
        if (found < 0 || !store) {                                                                         \
            std::unique_ptr<IVorErrorInfo> error(takeErrorOf(found, VOR_LOCATION));                        \
            vor::logError(ssn_support::logger(), log4cxx::Level::getError(), *error);                                   \
            return 0;                                                                                      \
        }                                                                                                  \
        work(store.get());                                                                                 \
        return 0;                                                                                          \
    });                                                                                                    \
    logFinished(operation, m_id, result)

int32_t SSN::onPage(ISwimLookupService* lookup) {
    SSN_PAGING_HOOK("SSN::onPage", executeOnPage);
    return result;
}

int32_t SSN::onRetrievePage(ISwimLookupService* lookup) {
    SSN_PAGING_HOOK("SSN::onRetrievePage", readCommonDataFromStorage);
    // Whatever happened, the binding that asked for this read wakes.
    {
        std::lock_guard<SessionLock> guard(m_lock);
        ++m_commonDataReadsDone;
    }
    m_commonDataRead.notify_all();
    return result;
}

int32_t SSN::onRemovePage(ISwimLookupService* lookup) {
    SSN_PAGING_HOOK("SSN::onRemovePage", removeCommonDataFromStorage);
    return result;
}

void SSN::executeOnPage(ISwapImageManager* store) {
    ACE_Message_Block* copy = nullptr;
    bool recoverable = false;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        // A queued write that outlived the data in memory has nothing to write.
        if (isComplete() || m_commonDataCookie != NO_COOKIE || !m_commonData) return;
        copy = m_commonData->duplicate();
        recoverable = m_recoverable;
    }
    uint64_t cookie = ISwapImageManager::NO_ENTRY;
    int32_t written = 0;
    {
        OrkSessionPagingHeldBlock held(copy);
        written = store->write(copy, static_cast<uint32_t>(copy->total_length()), PagingAttributes(recoverable),
                               cookie);
    }
    if (written < 0)
        onStoreWriteFailure(written, vor::EVENT_SYS_DS_WRITEFAIL_SESSION, ssn_store::commonDataPageFullWarnings,
                            m_pagingBackoff, false, [this] {
                                Ref<IPERequestAcceptor> pager = getPagingManager(COMMON_DATA_STORE);
                                int64_t requestId = 0;
                                return pager ? pager->requestWrite(Ref<IPagable>(this), requestId, true) : 0;
                            });
    task_store::advanceFullWarnings(ssn_store::commonDataPageFullWarnings);
    storeWrites_.succeeded();
    bool withCommonData = false;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        m_pagingBackoff.succeeded();
        m_commonDataCookie = static_cast<int64_t>(cookie);
        if (m_pagingMode == 2 && m_commonDataCookie != NO_COOKIE && m_binding == 0 && m_commonData) {
            m_commonData->release();
            m_commonData = nullptr;
        }
        withCommonData = m_hasCommonData;
    }
    if (!withCommonData) return;
    // A recoverable session is announced once its journal record is written.
    if (recoverable)
        queueJournalWrite("SSN::executeOnPage");
    else
        reportCreated("SSN::executeOnPage", false);
}

void SSN::reportCreated(const char* operation, bool markWithoutClient) {
    AttributeList attributes;
    getAttributes(attributes);
    std::unique_ptr<IVorErrorInfo> error;
    Ref<IVorCore2FrontEndSession> refused;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (m_sessionCreatedSent) return;
        if (!m_core2FEPtr) {
            LOG4CXX_DEBUG(ssn_support::logger(), operation << "  Session id: <" << m_id
                                              << "> m_core2FEPtr NULL, did not send ack to SDK");
            if (markWithoutClient) m_sessionCreatedSent = true;
            return;
        }
        if (m_core2FEPtr->sessionCreated(Ref<ISSN>(this), attributes) < 0) {
            error.reset(takeErrorOf(vor::UNKNOWN_EXCEPTION, VOR_LOCATION));
            refused = takeClientSide();
        } else {
            VOR_LOG_ALL(ssn_support::logger(), operation << " Session Created sent to SDK: Session Id: <" << m_id << ">");
        }
        m_sessionCreatedSent = true;
    }
    if (refused) killAndHandBack(endClientSide(refused, error.get()));
}

Ref<IVorCore2FrontEndSession> SSN::takeClientSide() {
    Ref<IVorCore2FrontEndSession> side = m_core2FEPtr;
    m_core2FEPtr = nullptr;
    return side;
}

ACE_CString SSN::endClientSide(const Ref<IVorCore2FrontEndSession>& side, const IVorErrorInfo* error) {
    const ACE_CString reason = errorText(error);
    if (side->terminate(reason, error) < 0) delete vor::takeLastError();
    return reason;
}

bool SSN::refuseCreation(const IVorErrorInfo* error) {
    Ref<IVorCore2FrontEndSession> side;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (m_sessionCreatedSent || !m_core2FEPtr) return false;
        side = takeClientSide();
        m_sessionCreatedSent = true;
    }
    const ACE_CString reason = endClientSide(side, error);
    LOG4CXX_WARN(ssn_support::logger(), "SSN: session <" << m_id << "> of application <" << getApplicationName().c_str()
                                            << "> is refused: its store cannot be written: " << reason.c_str());
    killAndHandBack(reason);
    return true;
}

void SSN::killAndHandBack(const ACE_CString& reason) {
    const int32_t before = getState();
    // A session that ended meanwhile is already being handed back.
    if (VOR_GUARDED([&]() -> int32_t {
            kill(reason, true, nullptr);
            return 0;
        }) < 0) {
        logAndDropLastError(log4cxx::Level::getDebug());
        return;
    }
    m_arm->onSessionReadyToAbort(Ref<ISSN>(this), before);
}

void SSN::onStoreWriteFailure(int32_t code, int32_t eventId, std::atomic<int32_t>& counter,
                              JournalRetryBackoff& backoff, bool applicationFirst,
                              const std::function<int32_t()>& requestAgain) {
    std::unique_ptr<IVorErrorInfo> error(takeErrorOf(code, VOR_LOCATION));
    const bool full = vor::messageId(code) == STORE_FULL;
    const ACE_CString text = errorText(error.get());
    storeWrites_.failed(text);
    // A client waiting for its session is told now rather than after the disk has room.
    if (refuseCreation(error.get())) vor::rethrowError(error.release());
    if (full ? counter.fetch_add(0) == 0 : writeFailureWarningDue(eventId)) {
        const ACE_CString id = toString(m_id);
        const ACE_CString& application = getApplicationName();
        LOG4CXX_WARN(ssn_support::logger(), catalogueText(static_cast<uint32_t>(eventId), {id, application, text}).c_str());
        vor::EventNotificationSingleton::instance()->triggerEventInterface(
            applicationFirst ? vor::EventInfo(eventId, application, id, text, "", "")
                             : vor::EventInfo(eventId, id, application, text, "", ""));
        delete vor::takeLastError();
        if (full) counter.fetch_add(1);
    }
    // The request goes back behind the others, after a pause that grows
    // while the failures go on: a store that stays full does not starve the
    // requests that could free it.
    std::chrono::milliseconds delay;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        delay = backoff.failed();
    }
    std::this_thread::sleep_for(delay);
    if (requestAgain() < 0) logAndDropLastError(log4cxx::Level::getError());
    vor::rethrowError(error.release());
}

void SSN::readCommonDataFromStorage(ISwapImageManager* store) {
    uint64_t cookie = 0;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (isComplete() || m_commonDataCookie == NO_COOKIE || m_commonData) return;
        cookie = static_cast<uint64_t>(m_commonDataCookie);
    }
    ACE_Message_Block* block = nullptr;
    const int32_t read = store->read(cookie, &block, "sync");
    if (read >= 0) {
        std::lock_guard<SessionLock> guard(m_lock);
        // The stored copy stays valid: the cookie is kept.
        if (!m_commonData && block)
            m_commonData = block;
        else if (block)
            block->release();
        return;
    }
    if (block) block->release();
    std::unique_ptr<IVorErrorInfo> error(takeErrorOf(read, VOR_LOCATION));
    const ACE_CString text = errorText(error.get());
    const ACE_CString id = toString(m_id);
    LOG4CXX_WARN(ssn_support::logger(), catalogueText(vor::EVENT_SYS_DS_READFAIL_SESSION, {id, getApplicationName(), text}).c_str());
    killAndHandBack(READ_FAILED_REASON);
    {
        std::lock_guard<SessionLock> guard(m_lock);
        m_commonDataReadFailed = true;
    }
    vor::EventNotificationSingleton::instance()->triggerEventInterface(
        vor::EventInfo(vor::EVENT_SYS_DS_READFAIL_SESSION, id, getApplicationName(), text, "", ""));
    delete vor::takeLastError();
    vor::rethrowError(error.release());
}

void SSN::removeCommonDataFromStorage(ISwapImageManager* store) {
    uint64_t cookie = 0;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (m_commonDataCookie == NO_COOKIE) return;
        cookie = static_cast<uint64_t>(m_commonDataCookie);
    }
    const int32_t removed = store->remove(cookie);
    std::chrono::milliseconds delay;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        if (removed >= 0) {
            m_pagingBackoff.succeeded();
            m_commonDataCookie = NO_COOKIE;
            return;
        }
        delay = m_pagingBackoff.failed();
    }
    std::unique_ptr<IVorErrorInfo> error(takeErrorOf(removed, VOR_LOCATION));
    vor::logError(ssn_support::logger(), log4cxx::Level::getWarn(), *error);
    // Behind the other requests, as a failed write (the cookie stays set).
    std::this_thread::sleep_for(delay);
    Ref<IPERequestAcceptor> pager = getPagingManager(COMMON_DATA_STORE);
    int64_t requestId = 0;
    if (pager && pager->requestDelete(Ref<IPagable>(this), requestId, true) < 0)
        logAndDropLastError(log4cxx::Level::getError());
    vor::rethrowError(error.release());
}

bool SSN::isCommonDataPagedOut() {
    std::lock_guard<SessionLock> guard(m_lock);
    return !m_commonData && m_commonDataCookie != NO_COOKIE;
}

void SSN::pageOutCommonData() {
    std::lock_guard<SessionLock> guard(m_lock);
    if (m_commonDataCookie != NO_COOKIE || !m_commonData) return;
    Ref<IPERequestAcceptor> pager = getPagingManager(COMMON_DATA_STORE);
    int64_t requestId = 0;
    if (!pager) return;
    const int32_t result = pager->requestWrite(Ref<IPagable>(this), requestId, true);
    if (result < 0) vor::rethrowError(takeErrorOf(result, VOR_LOCATION));
}

void SSN::releaseOrPageOutCommonData() {
    std::lock_guard<SessionLock> guard(m_lock);
    // A binding in progress is about to send the data.
    if (m_binding > 0) return;
    if (m_commonDataCookie != NO_COOKIE && m_commonData) {
        m_commonData->release();
        m_commonData = nullptr;
    }
    pageOutCommonData();
}

void SSN::changePagingMode(int32_t mode) {
    std::vector<Ref<ITask>> tasks;
    {
        std::lock_guard<SessionLock> guard(m_lock);
        m_pagingMode = mode;
        if (mode == 1) {
            // A recoverable session's data is stored anyway.
            if (m_recoverable) return;
            pageOutCommonData();
        } else if (mode == 2) {
            releaseOrPageOutCommonData();
        }
        m_pendQ.copyAll(tasks);
        for (const auto& entry : m_doneTasks) tasks.push_back(entry.second);
        for (const auto& entry : m_teps.m_activeTeps) {
            std::vector<Ref<ITask>> submitted;
            entry.second->getTaskList(submitted);
            for (const Ref<ITask>& task : submitted) {
                if (!task) missingTask(__LINE__);
                if (task->getState() == TaskRunning) tasks.push_back(task);
            }
        }
        for (const Ref<ITask>& task : tasks)
            if (!task) missingTask(__LINE__);
    }
    for (const Ref<ITask>& task : tasks) task->setPagingMode(mode);
}

bool SSN::readCommonDataForBinding(std::unique_lock<SessionLock>& lock) {
    m_commonDataReadFailed = false;
    Ref<IPERequestAcceptor> pager = getPagingManager(COMMON_DATA_STORE);
    if (!pager) return true;
    // Each binding waits for its own read: the reads finish in the order
    // they were asked for, and any one finishing wakes every binding.
    const uint64_t mine = ++m_commonDataReadsAsked;
    int64_t requestId = 0;
    const int32_t asked = pager->requestRead(Ref<IPagable>(this), requestId, true);
    if (asked < 0 || requestId < 0) {
        --m_commonDataReadsAsked;
        if (asked < 0) vor::rethrowError(takeErrorOf(asked, VOR_LOCATION));
        LOG4CXX_WARN(ssn_support::logger(), "SSN::addResource Session id: <" << m_id
                                                                << "> the common data's read was not queued.");
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + getCommonDataReadLimit();
    if (!m_commonDataRead.wait_until(lock, deadline, [&] { return m_commonDataReadsDone >= mine; })) {
        LOG4CXX_WARN(ssn_support::logger(), "SSN::addResource Session id: <" << m_id << "> the common data was not read back within "
                                                                << getCommonDataReadLimit().count() << " ms.");
        return false;
    }
    return true;
}
