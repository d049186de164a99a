#include "SDK/base/sessions/BaseSession.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/actions/AskTaskResults.h"
#include "SDK/base/core/BaseEnumItems.h"
#include "SDK/base/tasks/BaseTaskOutputHandle.h"
#include "SDK/base/actions/ConfirmTaskResults.h"
#include "SDK/base/sessions/DirectFetchDelivery.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloAPI.h"
#include "SDK/base/core/NamedLock.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/actions/OperationManager.h"
#include "SDK/base/sessions/OutstandingFetchRequest.h"
#include "SDK/base/sessions/SessionLogger.h"
#include "SDK/base/sessions/SessionOperations.h"

#include <new>
#include <utility>

// Result delivery: the queue of results for fetch and the waiting fetches
// (ResultsLock), the three ways a result reaches the user (queued fetch,
// direct fetch, callback) and the confirmation of what was delivered.
namespace kelo {

namespace {
const char* const BASE_SESSION_DELIVERY_UNIT = BaseSession::SOURCE_NAME;
const char BASE_SESSION_DELIVERY_RESULTS_LOCK[] = "ResultsLock";
const int32_t KELO_E_ASYNC_FETCH = static_cast<int32_t>(0x86004E77);
const int32_t KELO_E_DUPLICATE_TASK = static_cast<int32_t>(0x86004E7F);
const int32_t TIMEOUT_MIN = 0;
const int32_t TIMEOUT_MAX = 31556926;
}  // namespace

#define RESULTS_GUARD NamedLock held(m_resultsLock, BASE_SESSION_DELIVERY_RESULTS_LOCK, sessionLogger(), BASE_SESSION_DELIVERY_UNIT, __LINE__)

// ---------------------------------------------------------------- receipt

std::string BaseSession::receiveResult(corvCDRMarshal::Owned<TaskOutput>& record) {
    TaskOutput* raw = record.release();
    preProcessResult(raw);
    record.reset(raw);
    if (!m_isRecoverable) return std::string();
    ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
    auto found = m_unpersistedTasks.find(record->taskId);
    return found == m_unpersistedTasks.end() ? std::string() : found->second;
}

// A repeat of a result not yet delivered needs nothing: the first one's
// delivery confirms the id. Confirming it before would let the manager free a
// result the user may never get.
void BaseSession::confirmRedelivered(uint32_t taskId) {
    try {
        ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
        if (m_deliveredTaskIds.contains(taskId)) m_tasksToConfirm.insert(taskId);
    } catch (InterfaceSmartPtr<IException>& failure) {
        if (failure) logException(sessionLogger(), failure.get());
    }
}

void BaseSession::rollbackTaskReceipt(uint32_t taskId) {
    ApiTraceScope trace("BaseSession::rollbackTaskReceipt", sessionLogger(), this);
    const size_t removed = m_table.forget(taskId);
    reportAssertion(removed != 0, "BaseSession::rollbackTaskReceipt[0 != removed]", BASE_SESSION_DELIVERY_UNIT,
                    __LINE__);
    const int32_t received = __counters_decrementTasksReceived();
    LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "Task receipt \"rolled-back\" #tasks to be delivered at this point : "
                                                  << received);
}

// ------------------------------------------------------------ delivery

void BaseSession::deliverResult(corvCDRMarshal::Owned<TaskOutput>& record) {
    ApiTraceScope trace("BaseSession::deliverResult", sessionLogger(), this);
    reportAssertion(record != nullptr, "taskOutput != KELO_NULL_PTR [BaseSession::deliverResult]", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    if (!record) raise(KELO_E_INVALID_POINTER, "BaseSession::deliverResult.taskOutput", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    if ((m_flags & RECEIVE_SYNC) && (m_flags & QUEUE_RESULTS)) {
        depositForSyncRetrieval(record);
        const int32_t queued = __counters_incrementTasksQueuedForDelivery();
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "(SYNCHRONOUS) #tasks queued for delivery: " << queued);
        return;
    }
    if (m_flags & RECEIVE_ASYNC) {
        OpTaskCallback* made = new (std::nothrow) OpTaskCallback(this, record.get());
        if (!made) raise(KELO_E_ALLOCATION, "BaseSession::taskResult.create.TaskCallbackOperation", BASE_SESSION_DELIVERY_UNIT, __LINE__);
        record.release();
        InterfaceSmartPtr<IOperation> operation =
            queryMade<IOperation>(made, IID_IOperation, "QI.IOperation", BASE_SESSION_DELIVERY_UNIT, __LINE__);
        m_managers->operationManager()->addOperation(operation.get(), false);
        const int32_t queued = __counters_incrementTasksQueuedForDelivery();
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "(ASYNCHRONOUS) #tasks queued for delivery: " << queued);
        return;
    }
    reportAssertion(false, "BaseSession::deliverResult[(m_flags & SF_RECEIVE_SYNC) || (m_flags & SF_RECEIVE_ASYNC)]",
                    BASE_SESSION_DELIVERY_UNIT, __LINE__);
    raise(KELO_E_CREATE_QUERY, "BaseSession::deliverResult[no delivery mode]", BASE_SESSION_DELIVERY_UNIT, __LINE__);
}

void BaseSession::depositForSyncRetrieval(corvCDRMarshal::Owned<TaskOutput>& record) {
    ApiTraceScope trace("BaseSession::depositForSyncRetrieval", sessionLogger(), this);
    const uint32_t taskId = record->taskId;
    InterfaceSmartPtr<ITaskOutputHandle> handle;
    int32_t code = CreateInstance<BaseTaskOutputHandle>(IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle));
    if (code < 0) {
        LOG4CXX_DEBUG(sessionLogger(),
                      trace.prefix() << "... unable to create task output handle for TaskID (" << taskId << ")");
        raise(KELO_E_CREATE_QUERY, "BaseSession::depositForSyncRetrieval.[unable to create task output handle]", BASE_SESSION_DELIVERY_UNIT,
              __LINE__);
    }
    // Made just above as this class: no run-time cast needed.
    static_cast<BaseTaskOutputHandle*>(handle.get())->initialize(record.get());
    record.release();
    InterfaceSmartPtr<IObjectUnknown> unknown;
    code = handle->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(&unknown));
    if (code < 0) raiseLastOr(code, "AskTaskResults::returnTaskResult", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    bool waiting = false;
    {
        RESULTS_GUARD;
        m_queuedOutputHandles.push_back(unknown);
        m_queuedTaskIds.push_back(taskId);
        waiting = !m_fetchRequests.empty();
    }
    if (!waiting) return;
    if (directFetchDelivery()) {
        serveFetchRequestsHere();
        return;
    }
    // The result is queued: a fetch operation that cannot be queued only
    // leaves it for the next fetch, so the failure is logged, not raised.
    try {
        scheduleFetchDelivery("BaseSession::depositForSyncRetrieval.create.OperationServiceFetchRequest");
    } catch (InterfaceSmartPtr<IException>& failure) {
        if (failure) logException(sessionLogger(), failure.get());
    }
}

void BaseSession::serveFetchRequests() {
    if (getIsValid())
        stimulateDelivery();
    else
        terminateRequests();
}

// A failure leaves the queued results for the next delivery, and the waiting
// fetches waiting: it is logged, not raised.
void BaseSession::serveFetchRequestsHere() {
    try {
        serveFetchRequests();
    } catch (InterfaceSmartPtr<IException>& failure) {
        if (failure) logException(sessionLogger(), failure.get());
    }
}

// What the caller changed (a result queued, a request listed) is under
// ResultsLock before this is called, and a delivery clears its mark before it
// takes that lock: a delivery found queued here has yet to take the lock, and
// sees the change.
void BaseSession::scheduleFetchDelivery(const char* createText) {
    if (m_fetchDeliveryQueued.exchange(true)) return;
    try {
        OperationServiceFetchRequest* made = new (std::nothrow) OperationServiceFetchRequest(this);
        if (!made) raise(KELO_E_ALLOCATION, createText, BASE_SESSION_DELIVERY_UNIT, __LINE__);
        InterfaceSmartPtr<IOperation> operation =
            queryMade<IOperation>(made, IID_IOperation, "QI.IOperation", BASE_SESSION_DELIVERY_UNIT, __LINE__);
        m_managers->operationManager()->addOperation(operation.get(), false);
    } catch (...) {
        m_fetchDeliveryQueued = false;
        throw;
    }
}

InterfaceSmartPtr<IFetchRequest> BaseSession::addFetchRequest(uint32_t count, IEnumItems* enumerator,
                                                              int32_t timeoutInSeconds) {
    ApiTraceScope trace("BaseSession::addFetchRequest", sessionLogger(), this);
    OutstandingFetchRequest* made = new (std::nothrow) OutstandingFetchRequest(count, enumerator, timeoutInSeconds);
    if (!made) raise(KELO_E_ALLOCATION, "BaseSession::addFetchRequest.OutstandingFetchRequest.create", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    InterfaceSmartPtr<IFetchRequest> request =
        queryMade<IFetchRequest>(made, IID_IFetchRequest, "BaseSession::AddFetchRequest.QI.request.IFetchRequest",
                                 BASE_SESSION_DELIVERY_UNIT, __LINE__);
    made->init();
    bool alreadyTooLong = false;
    {
        ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
        alreadyTooLong = lostTooLong();
    }
    if (alreadyTooLong) {
        // Never listed: a delivery already scheduled would serve a poll
        // with nothing before it could be failed.
        failOnLostConnection(request);
        beginReconnect();
        return request;
    }
    bool nothingQueued = false;
    {
        RESULTS_GUARD;
        m_fetchRequests.push_back(request);
        nothingQueued = m_queuedTaskIds.empty();
    }
    bool here = false;
    try {
        bool connected = false;
        bool valid = false;
        bool lostTooLong = false;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
            connected = m_isConnected;
            valid = m_isValid;
            lostTooLong = this->lostTooLong();
        }
        if (!connected) {
            // Bounded by the wait limit of the loss, which may have passed.
            if (lostTooLong) failFetchOnLostConnection(request);
            beginReconnect();
        }
        here = connected && directFetchDelivery();
        // A fetch that waits for results not yet come needs no delivery now:
        // the result that arrives finds it waiting and schedules its own, and
        // the session's end (read valid after the request was listed) wakes it
        // from the list. Only a poll, which ends with what is queued, or a
        // fetch that finds results or an ended session, is served at once.
        const bool nothingToServe = nothingQueued && valid && connected && timeoutInSeconds != 0;
        if (!here && !nothingToServe)
            scheduleFetchDelivery("BaseSession::addFetchRequest.create.OperationServiceFetchRequest");
    } catch (...) {
        // Nothing would ever serve the request: it leaves the list again.
        RESULTS_GUARD;
        m_fetchRequests.remove_if([&](const InterfaceSmartPtr<IFetchRequest>& held) { return held.get() == request.get(); });
        throw;
    }
    // Results already queued are taken by the fetching thread itself.
    if (here) serveFetchRequestsHere();
    return request;
}

void BaseSession::stimulateDelivery() {
    ApiTraceScope trace("BaseSession::stimulateDelivery", sessionLogger(), this);
    RESULTS_GUARD;
    while (!m_fetchRequests.empty()) {
        IFetchRequest* head = m_fetchRequests.front().get();
        // A poll takes what is queued when it is first served.
        if (head->shouldGetAllAvailable()) head->adjustCount(static_cast<uint32_t>(m_queuedTaskIds.size()));
        // The head takes queued results until it refuses one, which it does
        // once it is satisfied: one taking of its lock a result, and it is
        // asked only when the queue runs dry.
        bool satisfied = false;
        while (!satisfied) {
            if (m_queuedTaskIds.empty()) {
                satisfied = head->isSatisfied();
                break;
            }
            reportAssertion(m_queuedTaskIds.size() == m_queuedOutputHandles.size(),
                            "BaseSession::stimulateDelivery[queues of equal length]", BASE_SESSION_DELIVERY_UNIT, __LINE__);
            satisfied = !head->addReply(m_queuedTaskIds.front(), m_queuedOutputHandles.front().get());
            if (satisfied) break;
            m_queuedTaskIds.pop_front();
            m_queuedOutputHandles.pop_front();
            const int32_t delivered = __counters_incrementTasksDelivered();
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "(SYNCHRONOUS)#task handed over to client : " << delivered);
        }
        if (!satisfied) break;
        head->signal();
        m_fetchRequests.pop_front();
    }
    // A poll behind a fetch that still waits ends now, empty: results go to
    // the oldest request, and a poll must not wait for it.
    if (m_fetchRequests.empty()) return;
    for (auto it = std::next(m_fetchRequests.begin()); it != m_fetchRequests.end();) {
        if (!(*it)->shouldGetAllAvailable()) {
            ++it;
            continue;
        }
        (*it)->adjustCount(0);
        (*it)->signal();
        it = m_fetchRequests.erase(it);
    }
}

void BaseSession::terminateRequests() {
    ApiTraceScope trace("BaseSession::terminateRequests", sessionLogger(), this);
    InterfaceSmartPtr<IException> error;
    getException(&error);
    RESULTS_GUARD;
    while (!m_fetchRequests.empty()) {
        InterfaceSmartPtr<IFetchRequest> request = m_fetchRequests.front();
        m_fetchRequests.pop_front();
        request->setLastException(error.get());
        request->signal();
    }
}

std::vector<uint32_t> BaseSession::queuedTaskIds() {
    RESULTS_GUARD;
    return std::vector<uint32_t>(m_queuedTaskIds.begin(), m_queuedTaskIds.end());
}

size_t BaseSession::waitingFetches() {
    RESULTS_GUARD;
    return m_fetchRequests.size();
}

// ------------------------------------------------------------- fetches

int32_t BaseSession::fetchTaskOutput(uint32_t count, int32_t timeoutInSeconds, IObjectUnknown** outputs) {
    ApiTraceScope trace("BaseSession::fetchTaskOutput", sessionLogger(), this);
    return runBoundary(BASE_SESSION_DELIVERY_UNIT, __LINE__, [&]() -> int32_t {
        checkUsable();
        if (timeoutInSeconds != TIMEOUT_INFINITE && (timeoutInSeconds < TIMEOUT_MIN || timeoutInSeconds > TIMEOUT_MAX))
            raise(KELO_E_OUT_OF_RANGE,
                  catalogueText(messageIdOf(KELO_E_OUT_OF_RANGE),
                                vor::ArgList{ACE_CString("fetchTaskOutput"), ACE_CString("timeoutInSeconds")},
                                "Parameter out of range"),
                  BASE_SESSION_DELIVERY_UNIT, __LINE__);
        if ((m_flags & RECEIVE_SYNC) && (m_flags & QUEUE_RESULTS))
            return fetchTaskOutputImpl2(count, timeoutInSeconds, outputs);
        if (m_flags & RECEIVE_ASYNC)
            raise(KELO_E_ASYNC_FETCH,
                  catalogueText(messageIdOf(KELO_E_ASYNC_FETCH), vor::ArgList{}, "no fetch allowed on Async Session"),
                  BASE_SESSION_DELIVERY_UNIT, __LINE__);
        return fetchDirect(count, outputs);
    });
}

InterfaceSmartPtr<IEnumItems> BaseSession::makeEnumerator() {
    InterfaceSmartPtr<IEnumItems> enumerator;
    const int32_t code = CreateInstance<BaseEnumItems>(IID_IEnumItems, reinterpret_cast<void**>(&enumerator));
    if (code < 0) raiseLastOr(code, "Session::receiveTaskOutput.Create.Instance.EnumItems", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    return enumerator;
}

int32_t BaseSession::fetchDirect(uint32_t count, IObjectUnknown** outputs) {
    if (!outputs) raise(KELO_E_NULL_ARGUMENT, "enumTaskOutput", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    *outputs = nullptr;
    AskTaskResults* made = new (std::nothrow) AskTaskResults(this, count);
    if (!made) raise(KELO_E_ALLOCATION, "session::receive.create.ActionAskTaskResults", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    // The manager answers at once, with results or without: the action's
    // own time-out bounds a manager that does not answer.
    InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    {
        ActionCancelGuard guard(action.get(), this);
        InterfaceSmartPtr<IWaitHandle> waitHandle;
        *&waitHandle = submit(action.get(), true);
        if (!waitHandle) raise(KELO_E_CREATE_QUERY, "BaseSession::fetchTaskOutput WaitHandle.Missing", BASE_SESSION_DELIVERY_UNIT, __LINE__);
        waitForAnswer(action.get(), waitHandle.get(), sessionLogger());
        if (action->getState() == ACTION_FAILED) action->throwLastException();
    }
    InterfaceSmartPtr<IEnumItems> enumerator = makeEnumerator();
    dynamic_cast<BaseEnumItems*>(enumerator.get())->Initialize(made->getListOfUnknowns());
    const int32_t code = enumerator->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(outputs));
    if (code < 0) raiseLastOr(code, "BaseSession::fetchTaskOutput.QI.newEnum.IObjectUnknown", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    {
        ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
        for (uint32_t id : made->getListTaskIds()) confirmDelivery(id);
    }
    triggerConfirmationOfTasks();
    return 0;
}

int32_t BaseSession::fetchTaskOutputImpl2(uint32_t count, int32_t timeoutInSeconds, IObjectUnknown** outputs) {
    ApiTraceScope trace("BaseSession::fetchTaskOutputImpl2", sessionLogger(), this);
    if (!outputs) raise(KELO_E_NULL_ARGUMENT, "enumTaskOutput", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    *outputs = nullptr;
    InterfaceSmartPtr<IEnumItems> enumerator = makeEnumerator();
    InterfaceSmartPtr<IFetchRequest> request;
    if (count == 0) {
        dynamic_cast<BaseEnumItems*>(enumerator.get())->Initialize(BaseEnumItems::Items());
    } else {
        request = addFetchRequest(count, enumerator.get(), timeoutInSeconds);
        request->wait();
    }
    if (request) {
        // A finished request takes no more replies: its ids are read where they stand.
        ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
        for (uint32_t id : request->getIds()) confirmDelivery(id);
    }
    const int32_t code = enumerator->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(outputs));
    if (code < 0) raiseLastOr(code, "BaseSession::fetchTaskOutput.QI.newEnum.IObjectUnknown", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    triggerConfirmationOfTasks();
    return 0;
}

// -------------------------------------------------------- confirmation

void BaseSession::triggerConfirmationOfTasks() {
    ApiTraceScope trace("BaseSession::triggerConfirmationOfTasks", sessionLogger(), this);
    runBoundary(BASE_SESSION_DELIVERY_UNIT, __LINE__, [&]() -> int32_t {
        std::vector<uint32_t> ids;
        tranzo::Proxy* proxy = nullptr;
        InterfaceSmartPtr<IPhysicalConnection> physical;
        {
            // The list and what it goes through in one taking.
            ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
            ids = m_tasksToConfirm.ids();
            proxy = m_proxy;
            physical = m_physicalConnection;
        }
        ConfirmTaskResults* made = new (std::nothrow) ConfirmTaskResults(proxy, physical.get(), std::move(ids));
        if (!made) raise(KELO_E_ALLOCATION, "session::triggerConfirmationOfTasks.ActionConfirmTaskResults", BASE_SESSION_DELIVERY_UNIT, __LINE__);
        InterfaceSmartPtr<IAction> action = queryMade<IAction>(made, IID_IAction, "QI.IAction", BASE_SESSION_DELIVERY_UNIT, __LINE__);
        // Its send, done on this thread as a rule, completes the action: a
        // wait handle is made only when the send is still under way.
        made->makeWaitHandleOnDemand();
        ActionCancelGuard guard(action.get(), this);
        enterAndExecute(action.get());
        bool wait = false;
        {
            ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
            wait = m_isConnected && m_isValid;
        }
        if (!wait) {
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "Confirmation skipped");
            return 0;
        }
        if (InterfaceSmartPtr<IWaitHandle> waitHandle = made->handleToWaitOn())
            waitHandle->wait(action->getTimeoutInSeconds());
        if (action->getState() == ACTION_SUCCEEDED)
            deliveryConfirmed(&made->getTaskIds());
        else
            LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "Confirmation failed");
        return 0;
    });
}

void BaseSession::deliveryConfirmed(const std::vector<uint32_t>* taskIds) {
    ApiTraceScope trace("BaseSession::deliveryConfirmed", sessionLogger(), this);
    if (!taskIds)
        raiseLogged(sessionLogger(), KELO_E_INVALID_POINTER,
                    catalogueText(messageIdOf(KELO_E_INVALID_POINTER),
                                  vor::ArgList{ACE_CString("BaseSession::deliveryConfirmed.taskIds")},
                                  "Invalid pointer encountered ..."),
                    BASE_SESSION_DELIVERY_UNIT, __LINE__);
    ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
    for (uint32_t id : *taskIds) {
        m_tasksToConfirm.erase(id);
        const int32_t confirmed = __counters_incrementTasksConfirmed();
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "#tasks confirmed : " << confirmed);
        LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << "tasks confirmed in Session with ID <" << m_sessionId
                                                      << "> for task with ID <" << id << ">");
    }
}

std::vector<uint32_t> BaseSession::tasksToConfirm() {
    ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
    return m_tasksToConfirm.ids();
}

// ------------------------------------------------------------- task-id sets

void BaseSession::confirmDelivery(uint32_t taskId) {
    ApiTraceScope trace("BaseSession::confirmDelivery", sessionLogger(), this);
    m_tasksToConfirm.insert(taskId);
    m_deliveredTaskIds.insert(taskId);
}

void BaseSession::populateConfirmationList(std::vector<uint32_t>& list) {
    ApiTraceScope trace("BaseSession::populateConfirmationList", sessionLogger(), this);
    ObjectLock lock(objectLock(), BASE_SESSION_DELIVERY_UNIT, __LINE__);
    list = m_tasksToConfirm.ids();
}

void BaseSession::preProcessResult(TaskOutput*& record) {
    ApiTraceScope trace("BaseSession::preProcessResult()", sessionLogger(), this);
    if (!record)
        raise(KELO_E_NULL_ARGUMENT, "BaseSession::preProcessResult.record", BASE_SESSION_DELIVERY_UNIT, __LINE__);
    const uint32_t taskId = record->taskId;
    if (m_table.receive(taskId)) return;
    try {
        deleteTaskOutput(record);
    } catch (...) {
    }
    record = nullptr;
    confirmRedelivered(taskId);
    const std::string text = catalogueText(
        messageIdOf(KELO_E_DUPLICATE_TASK),
        vor::ArgList{ACE_CString(std::to_string(taskId).c_str()), ACE_CString(std::to_string(getSessionId()).c_str())},
        "duplicate task ID received from ORK");
    LOG4CXX_DEBUG(sessionLogger(), trace.prefix() << text);
    raise(KELO_E_DUPLICATE_TASK, text, BASE_SESSION_DELIVERY_UNIT, __LINE__);
}

}  // namespace kelo

// The guard is this file's own: a unity batch compiles the next file after it.
#undef RESULTS_GUARD
