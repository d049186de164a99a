#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/NamedLock.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/sessions/SessionLogger.h"

#include <string>

// The session's user callback (CallbackLock), its five task counters
// (CountersLock) and the two task-id sets with which results are checked
// and confirmed (object lock).
namespace kelo {

namespace {
const char* const BASE_SESSION_CALLBACK_UNIT = BaseSession::SOURCE_NAME;
const char CALLBACK_LOCK[] = "CallbackLock";
const char COUNTERS_LOCK[] = "CountersLock";
const int32_t KELO_E_DUPLICATE_TASK = static_cast<int32_t>(0x86004E7F);
}  // namespace

#define CALLBACK_GUARD NamedLock held(m_callbackLock, CALLBACK_LOCK, sessionLogger(), BASE_SESSION_CALLBACK_UNIT, __LINE__)
#define COUNTERS_GUARD NamedLock held(m_countersLock, COUNTERS_LOCK, sessionLogger(), BASE_SESSION_CALLBACK_UNIT, __LINE__)

void BaseSession::setCallback(ISessionCallback* callback) {
    ApiTraceScope trace("BaseSession::setCallback()", sessionLogger(), this);
    bool alreadySet = false;
    {
        CALLBACK_GUARD;
        alreadySet = m_callback != nullptr || m_isCallbackSet;
    }
    reportAssertion(!alreadySet, "BaseSession::setCallback[callback already set on session]", BASE_SESSION_CALLBACK_UNIT, __LINE__);
    if ((m_flags & RECEIVE_ASYNC) == 0 || !callback) return;
    CALLBACK_GUARD;
    m_callback = callback;
    m_isCallbackSet = true;
    m_isCallbackInUse = false;
}

ISessionCallback* BaseSession::acquireCallback() {
    ApiTraceScope trace("BaseSession::acquireCallback()", sessionLogger(), this);
    try {
        CALLBACK_GUARD;
        if (!m_isCallbackSet) return nullptr;
        reportAssertion(m_callback != nullptr, "m_callback != KELO_NULL_PTR [BaseSession::acquireCallback]", BASE_SESSION_CALLBACK_UNIT,
                        __LINE__);
        m_isCallbackInUse = true;
        m_callbackHolder = std::this_thread::get_id();
        return m_callback;
    } catch (...) {
        return nullptr;
    }
}

void BaseSession::releaseCallback() {
    ApiTraceScope trace("BaseSession::releaseCallback()", sessionLogger(), this);
    CALLBACK_GUARD;
    reportAssertion(m_isCallbackInUse, "BaseSession::releaseCallback[callback released without being acquired]", BASE_SESSION_CALLBACK_UNIT,
                    __LINE__);
    m_isCallbackInUse = false;
    m_callbackHolder = std::thread::id();
    m_callbackReleased.notify_all();
}

void BaseSession::invalidateCallback() {
    ApiTraceScope trace("BaseSession::invalidateCallback()", sessionLogger(), this);
    CALLBACK_GUARD;
    m_isCallbackSet = false;
    // Asked from inside the callback (a close in the callback), the wait
    // would be for this very thread: the callback is invalid from now on and
    // its own release ends the use.
    if (m_isCallbackInUse && m_callbackHolder == std::this_thread::get_id()) return;
    m_callbackReleased.wait(held.guard(), [this] { return !m_isCallbackInUse; });
}

// ------------------------------------------------------------------ counters

int32_t BaseSession::__counters_getTasksReceived() {
    ApiTraceScope trace("BaseSession::__counters_getTasksReceived()", sessionLogger(), this);
    COUNTERS_GUARD;
    return m_tasksReceived;
}

int32_t BaseSession::__counters_incrementTasksReceived() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksReceived()", sessionLogger(), this);
    COUNTERS_GUARD;
    return ++m_tasksReceived;
}

int32_t BaseSession::__counters_decrementTasksReceived() {
    COUNTERS_GUARD;
    return --m_tasksReceived;
}

int32_t BaseSession::__counters_getTasksConfirmed() {
    ApiTraceScope trace("BaseSession::__counters_getTasksConfirmed()", sessionLogger(), this);
    COUNTERS_GUARD;
    return m_tasksConfirmed;
}

int32_t BaseSession::__counters_incrementTasksConfirmed() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksConfirmed()", sessionLogger(), this);
    COUNTERS_GUARD;
    return ++m_tasksConfirmed;
}

int32_t BaseSession::__counters_getTasksDelivered() {
    ApiTraceScope trace("BaseSession::__counters_getTasksDelivered()", sessionLogger(), this);
    COUNTERS_GUARD;
    return m_tasksDelivered;
}

int32_t BaseSession::__counters_incrementTasksDelivered() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksDelivered()", sessionLogger(), this);
    COUNTERS_GUARD;
    return ++m_tasksDelivered;
}

int32_t BaseSession::__counters_getTasksDeliveryFailed() {
    ApiTraceScope trace("BaseSession::__counters_getTasksDeliveryFailed()", sessionLogger(), this);
    COUNTERS_GUARD;
    return m_tasksDeliveryFailed;
}

int32_t BaseSession::__counters_incrementTasksDeliveryFailed() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksDeliveryFailed()", sessionLogger(), this);
    COUNTERS_GUARD;
    return ++m_tasksDeliveryFailed;
}

int32_t BaseSession::__counters_getTasksQueuedForDelivery() {
    ApiTraceScope trace("BaseSession::__counters_getTasksQueuedForDelivery()", sessionLogger(), this);
    COUNTERS_GUARD;
    return m_tasksQueuedForDelivery;
}

int32_t BaseSession::__counters_incrementTasksQueuedForDelivery() {
    ApiTraceScope trace("BaseSession::__counters_incrementTasksQueuedForDelivery()", sessionLogger(), this);
    COUNTERS_GUARD;
    return ++m_tasksQueuedForDelivery;
}

// ------------------------------------------------------------- task-id sets

void BaseSession::confirmDelivery(uint32_t taskId) {
    ApiTraceScope trace("BaseSession::confirmDelivery", sessionLogger(), this);
    m_tasksToConfirm.insert(taskId);
    m_deliveredTaskIds.insert(taskId);
}

bool BaseSession::taskAlreadyArrived(uint32_t taskId) {
    ApiTraceScope trace("BaseSession::taskAlreadyArrived", sessionLogger(), this);
    return !m_receivedTaskIds.insert(taskId);
}

bool BaseSession::lockedTaskAlreadyArrived(uint32_t taskId) {
    std::lock_guard<tranzo::BriefSpinMutex> table(m_tableLock);
    return taskAlreadyArrived(taskId);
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
    if (!lockedTaskAlreadyArrived(taskId)) return;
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
