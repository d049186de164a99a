// The readers' side of the task's messages: handing out the input and the
// output, reading a paged-out message back (the reader waits for the paging
// worker), and the session's paging modes.
#include "servers/ork/sessions/OrkTask.h"

#include "servers/ork/contracts/ISSN.h"
#include "servers/ork/sessions/OrkTaskSupport.h"
#include "base/TextUtil.h"

#include <condition_variable>

using namespace task_support;

namespace {

// Readers of a paged-out message, of every task, wait here; each page-in
// wakes them all and each looks at its own task's counts. Page-ins are
// rare next to the tasks that wait in a queue, which need no waiting place
// of their own.
std::condition_variable_any& retrieveDone() {
    static std::condition_variable_any readers;
    return readers;
}

}  // namespace

void Task::notifyRetrieveDone() { retrieveDone().notify_all(); }

int32_t Task::getInput(ACE_Message_Block*& input) {
    // One look-up of the logger for the entry and exit lines.
    const log4cxx::LoggerPtr& log = task_support::logger();
    const VorTaskId taskId = getId();
    LOG4CXX_DEBUG(log, "Task::getInput Entered, Task id: <" << taskId << ">");
    const int32_t result = TASK_GUARDED([&]() -> int32_t {
        std::unique_lock<Lock> guard(m_lock);
        while (!m_input) {
            // A message that is in no store cannot be read back either.
            if (m_inputPageId == NO_PAGE) raiseNotRetrieved();
            readBack(INPUT, guard);
            // Nothing read: the read failed, or the page-in found nothing to read.
            if (m_retrieveFailed || (!m_input && m_inputRetrievePending)) raiseNotRetrieved();
            // Read, but handed to another reader and dropped again (mode 2): once more.
        }
        input = takeMessage(INPUT);
        return 0;
    });
    LOG4CXX_DEBUG(log, "Task::getInput Finished:  Task id: <" << taskId << "> hr: <" << result << "> sev: <"
                                                                   << (result < 0 ? 1 : 0) << "> code: <"
                                                                   << vor::messageId(result) << ">");
    return result;
}

ACE_Message_Block* Task::getOutput() {
    std::unique_lock<Lock> guard(m_lock);
    return outputLocked(guard);
}

bool Task::getResultToSend(bool& failed, ACE_Message_Block*& output) {
    std::unique_lock<Lock> guard(m_lock);
    if (m_removed) return false;
    failed = m_state == TaskError;
    output = outputLocked(guard);
    return true;
}

ACE_Message_Block* Task::outputLocked(std::unique_lock<Lock>& guard) {
    while (!detailsView().output && detailsView().outputPageId != NO_PAGE) {
        readBack(OUTPUT, guard);
        // A task without output answers null; one whose output could not be read says so.
        if (m_retrieveFailed) raiseNotRetrieved();
        if (!detailsView().output && detailsView().outputRetrievePending) break;
    }
    return takeMessage(OUTPUT);
}

ACE_Message_Block* Task::takeMessage(Message which) {
    ACE_Message_Block* message = which == INPUT ? m_input : detailsView().output;
    if (!message) return nullptr;
    ACE_Message_Block* copy = message->duplicate();
    if (which == INPUT) m_inputPinned = false;
    const int64_t pageId = which == INPUT ? m_inputPageId : detailsView().outputPageId;
    if (m_pagingMode == 2 && pageId != NO_PAGE) which == INPUT ? releaseInput() : releaseOutput();
    return copy;
}

void Task::readBack(Message which, std::unique_lock<Lock>& guard) {
    Details& run = details();
    bool& pending = which == INPUT ? m_inputRetrievePending : run.outputRetrievePending;
    // The flag tells of this read-back only, not of an earlier one.
    m_retrieveFailed = false;
    pending = true;
    const uint64_t startedBefore = run.retrievesStarted;
    const Ref<ISSN> session = m_session;
    guard.unlock();
    const int32_t requested = requestPaging(session, which == INPUT ? INPUT_STORE : OUTPUT_STORE, READ, true);
    guard.lock();
    if (requested != 0) {
        pending = false;
        if (requested < 0) vor::rethrowError(vor::takeLastError());
        raiseNotRetrieved();
    }
    // Either the page-in served this message, or one that began after the
    // request has run and left it (no store, no page).
    retrieveDone().wait(guard, [&] { return !pending || run.retrievesFinished > startedBefore; });
}

void Task::raiseNotRetrieved() {
    vor::throwError(NOT_RETRIEVED, "", TASK_LOCATION, {toString(m_taskId), toString(m_sessionId)});
}

void Task::setPagingMode(int32_t mode) {
    std::unique_lock<Lock> guard(m_lock);
    m_pagingMode = storedPagingMode(mode);
    if (mode == 1)
        pageOutIfNeeded(guard);
    else if (mode == 2)
        dropPagedMessages(guard);
}

void Task::pageOutIfNeeded(std::unique_lock<Lock>& guard) {
    const bool inputUnpaged = m_input && m_inputPageId == NO_PAGE;
    const Details& run = detailsView();
    const bool outputUnpaged = run.output && run.outputPageId == NO_PAGE;
    const bool nothingPaged = m_inputPageId == NO_PAGE && run.outputPageId == NO_PAGE;
    if (!nothingPaged && !inputUnpaged && !outputUnpaged) return;
    const Ref<ISSN> session = m_session;
    guard.unlock();
    // One manager serves both task stores; the write decides what is written.
    const int32_t result = requestPaging(session, INPUT_STORE, WRITE, true);
    guard.lock();
    if (result < 0) vor::rethrowError(vor::takeLastError());
}

void Task::dropPagedMessages(std::unique_lock<Lock>& guard) {
    if (m_inputPinned) return;
    if (m_inputPageId != NO_PAGE) releaseInput();
    if (detailsView().outputPageId != NO_PAGE) releaseOutput();
    const Ref<ISSN> session = m_session;
    guard.unlock();
    const bool recoverable = session && session->isRecoverable();
    guard.lock();
    if (!recoverable) pageOutIfNeeded(guard);
}
