#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/sessions/SessionLogger.h"

#include <string>

// The session's steps over its user callback (SessionCallbackSlot) and its
// five task counters (SessionCounters), and the two task-id sets with which
// results are checked and confirmed (object lock).
namespace kelo {

namespace {
const char* const BASE_SESSION_CALLBACK_UNIT = BaseSession::SOURCE_NAME;
const int32_t KELO_E_DUPLICATE_TASK = static_cast<int32_t>(0x86004E7F);
}  // namespace

void BaseSession::setCallback(ISessionCallback* callback) {
    ApiTraceScope trace("BaseSession::setCallback()", sessionLogger(), this);
    reportAssertion(!m_callback.isSet(), "BaseSession::setCallback[callback already set on session]",
                    BASE_SESSION_CALLBACK_UNIT, __LINE__);
    if ((m_flags & RECEIVE_ASYNC) == 0 || !callback) return;
    m_callback.set(callback);
}

ISessionCallback* BaseSession::acquireCallback() {
    ApiTraceScope trace("BaseSession::acquireCallback()", sessionLogger(), this);
    return m_callback.acquire();
}

void BaseSession::releaseCallback() {
    ApiTraceScope trace("BaseSession::releaseCallback()", sessionLogger(), this);
    m_callback.release();
}

void BaseSession::invalidateCallback() {
    ApiTraceScope trace("BaseSession::invalidateCallback()", sessionLogger(), this);
    m_callback.invalidate();
}

// ------------------------------------------------------------------ counters

int32_t BaseSession::__counters_getTasksReceived() {
    ApiTraceScope trace("BaseSession::__counters_getTasksReceived()", sessionLogger(), this);
    return m_counters.tasksReceived();
}

int32_t BaseSession::__counters_incrementTasksReceived() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksReceived()", sessionLogger(), this);
    return m_counters.incrementTasksReceived();
}

int32_t BaseSession::__counters_decrementTasksReceived() { return m_counters.decrementTasksReceived(); }

int32_t BaseSession::__counters_getTasksConfirmed() {
    ApiTraceScope trace("BaseSession::__counters_getTasksConfirmed()", sessionLogger(), this);
    return m_counters.tasksConfirmed();
}

int32_t BaseSession::__counters_incrementTasksConfirmed() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksConfirmed()", sessionLogger(), this);
    return m_counters.incrementTasksConfirmed();
}

int32_t BaseSession::__counters_getTasksDelivered() {
    ApiTraceScope trace("BaseSession::__counters_getTasksDelivered()", sessionLogger(), this);
    return m_counters.tasksDelivered();
}

int32_t BaseSession::__counters_incrementTasksDelivered() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksDelivered()", sessionLogger(), this);
    return m_counters.incrementTasksDelivered();
}

int32_t BaseSession::__counters_getTasksDeliveryFailed() {
    ApiTraceScope trace("BaseSession::__counters_getTasksDeliveryFailed()", sessionLogger(), this);
    return m_counters.tasksDeliveryFailed();
}

int32_t BaseSession::__counters_incrementTasksDeliveryFailed() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksDeliveryFailed()", sessionLogger(), this);
    return m_counters.incrementTasksDeliveryFailed();
}

int32_t BaseSession::__counters_getTasksQueuedForDelivery() {
    ApiTraceScope trace("BaseSession::__counters_getTasksQueuedForDelivery()", sessionLogger(), this);
    return m_counters.tasksQueuedForDelivery();
}

int32_t BaseSession::__counters_incrementTasksQueuedForDelivery() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksQueuedForDelivery()", sessionLogger(), this);
    return m_counters.incrementTasksQueuedForDelivery();
}

// ------------------------------------------------------------- task-id sets

void BaseSession::confirmDelivery(uint32_t taskId) {
    ApiTraceScope trace("BaseSession::confirmDelivery", sessionLogger(), this);
    m_tasksToConfirm.insert(taskId);
    m_deliveredTaskIds.insert(taskId);
}

void BaseSession::populateConfirmationList(std::vector<uint32_t>& list) {
    ApiTraceScope trace("BaseSession::populateConfirmationList", sessionLogger(), this);
    ObjectLock lock(objectLock(), BASE_SESSION_CALLBACK_UNIT, __LINE__);
    list = m_tasksToConfirm.ids();
}

void BaseSession::preProcessResult(TaskOutput*& record) {
    ApiTraceScope trace("BaseSession::preProcessResult()", sessionLogger(), this);
    if (!record) raise(KELO_E_NULL_ARGUMENT, "BaseSession::preProcessResult.record", BASE_SESSION_CALLBACK_UNIT, __LINE__);
    const uint32_t taskId = record->taskId;
    if (m_table.receive(taskId)) return;
    try {
        deleteTaskOutput(record);
    } catch (...) {
    }
    record = nullptr;
    confirmRedelivered(taskId);
    const std::string text = catalogueText(messageIdOf(KELO_E_DUPLICATE_TASK),
                                           vor::ArgList{ACE_CString(std::to_string(taskId).c_str()),
                                                        ACE_CString(std::to_string(getSessionId()).c_str())},
                                           "duplicate task ID received from ORK");
    LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << text);
    raise(KELO_E_DUPLICATE_TASK, text, BASE_SESSION_CALLBACK_UNIT, __LINE__);
}

}  // namespace kelo
