/*
 * Holds one reference to a message block of session data, together with a sequence number, paging
 * mode and removed flag. The constructor takes the block over, getCommonData hands out further
 * references to it, and cleanup or the destructor gives up the context's own. The paging and
 * journal callbacks store nothing: they log, run a trivial guarded body and return its result. One
 * recursive mutex covers the state that changes after construction.
 */
#include "servers/ork/sessions/OrkContext.h"

#include "base/ErrorCodes.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(orkContextLogger, "ork.orkcore.Context")

constexpr int64_t NOT_STORED = -1;

// The sign of the result gives the severity: 0 logs sev 0, while -5 logs sev 1.
void orkContextLogFinished(const char* operation, int32_t result) {
    LOG4CXX_DEBUG(orkContextLogger(), operation << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                      << "> code: <" << vor::messageId(result) << ">");
}

}  // namespace

// Ownership of the block moves here: the caller's pointer is nulled, so the caller must not
// release it. A null commonData, or one pointing to null, gives a context without data. A null
// session gives id 0. The last parameter is ignored.
Context::Context(ACE_Message_Block** commonData, const Ref<ISSN>& session, uint32_t updateSeqNum,
                 int32_t pagingMode, int32_t)
    : m_sessionId(session ? session->getId() : 0),
      m_commonData(nullptr),
      m_updateSeqNum(updateSeqNum),
      m_pageId(NOT_STORED),
      m_journalId(NOT_STORED),
      m_pagingMode(pagingMode),
      m_removed(false) {
    VOR_LOG_ALL(orkContextLogger(), "Context::Context Entered ...");
    if (commonData) {
        m_commonData = *commonData;
        *commonData = nullptr;
    }
    VOR_LOG_ALL(orkContextLogger(), "Context::Context Finished ....");
}

Context::~Context() {
    VOR_LOG_ALL(orkContextLogger(), "Context::~Context Entered ...");
    // Drops only this context's reference; duplicates from getCommonData keep the data alive. No
    // lock is taken, so no other thread may still be using the context.
    if (m_commonData) m_commonData->release();
    VOR_LOG_ALL(orkContextLogger(), "Context::~Context Finished ....");
}

int32_t Context::pagingEntry(const char* operation) {
    LOG4CXX_DEBUG(orkContextLogger(), operation << " Entered:  seqId: <" << getUpdateSeqNum() << ">");
    const int32_t result = vor::runGuarded("OrkContext", __LINE__, [] { return 0; });
    orkContextLogFinished(operation, result);
    return result;
}

int32_t Context::journalEntry(const char* operation) {
    LOG4CXX_DEBUG(orkContextLogger(), operation << " Entered: Session ssn Id: <" << m_sessionId << "> seqId: <"
                                      << getUpdateSeqNum() << ">");
    // Removed or not, a context has nothing to store.
    const int32_t result = vor::runGuarded("OrkContext", __LINE__, [this] {
        // Makes the call wait while another thread is inside cleanup or a setter.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        return 0;
    });
    orkContextLogFinished(operation, result);
    return result;
}

int32_t Context::onPage(ISwimLookupService*) { return pagingEntry("Context::onPage"); }

int32_t Context::onRetrievePage(ISwimLookupService*) { return pagingEntry("Context::onRetrievePage"); }

int32_t Context::onRemovePage(ISwimLookupService*) { return pagingEntry("Context::onRemovePage"); }

int32_t Context::onJournal(ISwimLookupService*, IJERequestAcceptor*) { return journalEntry("Context::onJournal"); }

int32_t Context::onRemoveJournal(ISwimLookupService*, IJERequestAcceptor*) {
    return journalEntry("Context::onRemoveJournal");
}

int32_t Context::onRemoveJournal(void*) { return journalEntry("Context::onRemoveJournal"); }

void Context::cleanup() {
    VOR_LOG_ALL(orkContextLogger(), "Context::cleanup Entered ...");
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_commonData) m_commonData->release();
        // Nulled under the same lock as the release, so that a second cleanup or the destructor
        // does not release the block again.
        m_commonData = nullptr;
        m_removed = true;
    }
    VOR_LOG_ALL(orkContextLogger(), "Context::cleanup Finished ....");
}

void Context::setUpdateSeqNum(uint32_t sequenceNumber) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_updateSeqNum = sequenceNumber;
}

// The caller must release the block it receives. Without data, as after cleanup, the argument
// keeps its previous value and the result is still 0, so callers should pass in a null pointer and
// test it.
int32_t Context::getCommonData(ACE_Message_Block*& commonData) {
    // Duplicated under the lock, so the caller's reference outlives a later cleanup.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_commonData) commonData = m_commonData->duplicate();
    return 0;
}

ACE_CString& Context::getText() {
    { std::lock_guard<std::recursive_mutex> guard(m_lock); }
    return m_text;
}

// False from construction until m_pageId holds something other than -1.
bool Context::isPaged() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pageId != NOT_STORED;
}

bool Context::isJournaled() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_journalId != NOT_STORED;
}

bool Context::isRemoved() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_removed;
}

uint32_t Context::getUpdateSeqNum() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_updateSeqNum;
}

void Context::setPagingMode(int32_t mode) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pagingMode = mode;
}
