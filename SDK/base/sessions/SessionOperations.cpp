#include "SDK/base/sessions/SessionOperations.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/sessions/BaseSession.h"
#include "SDK/base/tasks/BaseTaskOutputHandle.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"
#include "interfaces/client/OrkFrontEndTypes.h"
#include "base/VorLogger.h"

namespace kelo {

namespace {
const char SESSION_OPERATIONS_UNIT[] = "KeloBaseOperations";

VOR_LOGGER_REF(callbackLogger, "api.base.operations.OpTaskCallback")

VOR_LOGGER_REF(fetchLogger, "api.base.operations.OperationServiceFetchRequest")

VOR_LOGGER_REF(exceptionLogger, "api.base.operations.OperationSessionException")

// The session's callback for one operation's run, released however the run
// ends: a callback left in use makes the session's close wait for ever.
class HeldCallback {
public:
    explicit HeldCallback(BaseSession* session) : session_(session), callback_(session->acquireCallback()) {}
    ~HeldCallback() {
        if (!callback_) return;
        try {
            session_->releaseCallback();
        } catch (...) {
        }
    }
    HeldCallback(const HeldCallback&) = delete;
    HeldCallback& operator=(const HeldCallback&) = delete;
    ISessionCallback* get() const { return callback_; }

private:
    BaseSession* session_;
    ISessionCallback* callback_;
};
}  // namespace

// ------------------------------------------------------------- OpTaskCallback

OpTaskCallback::OpTaskCallback(BaseSession* session, TaskOutput* record)
    : BaseOperation("OpCallback", nullptr), session_(session), taskId_(record ? record->taskId : 0), record_(record) {
    reportAssertion(session != nullptr && record != nullptr,
                    "session != KELO_NULL_PTR && record != KELO_NULL_PTR [OpTaskCallback]", SESSION_OPERATIONS_UNIT, __LINE__);
}

OpTaskCallback::~OpTaskCallback() {
    try {
        if (record_) deleteTaskOutput(record_);
    } catch (...) {
    }
}

void OpTaskCallback::run() {
    ApiTraceScope trace("OpTaskCallback::run", callbackLogger(), this);
    HeldCallback held(session_.get());
    ISessionCallback* callback = held.get();
    if (!callback) return;
    const int32_t outcome = runBoundary(SESSION_OPERATIONS_UNIT, __LINE__, [&]() -> int32_t {
        InterfaceSmartPtr<ITaskOutputHandle> handle;
        int32_t code = CreateInstance<BaseTaskOutputHandle>(IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle));
        if (code < 0) raiseLastOr(code, "OpTaskCallback::run.create.OutputHandle", SESSION_OPERATIONS_UNIT, __LINE__);
        dynamic_cast<BaseTaskOutputHandle*>(handle.get())->initialize(record_);
        record_ = nullptr;
        InterfaceSmartPtr<IObjectUnknown> unknown;
        code = handle->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(&unknown));
        if (code < 0) raiseLastOr(code, "OpTaskCallback::run.QI.IUnknown", SESSION_OPERATIONS_UNIT, __LINE__);
        IObjectUnknown* objects[1] = {unknown.get()};
        if (callback->handleEvent(1, 1, objects) < 0)
            raiseCallbackFailure(callbackLogger(), "ResponseRecieved", "pCallback->handleEvent.failed.ResponseRecieved",
                                 SESSION_OPERATIONS_UNIT, __LINE__);
        return 0;
    });
    if (outcome < 0) {
        session_->__counters_incrementTasksDeliveryFailed();
        LOG4CXX_DEBUG(callbackLogger(), trace.prefix()
                                            << "(ASYNCHRONOUS) #tasks failed to deliver (due to callback failure) : "
                                            << session_->__counters_getTasksDeliveryFailed());
    }
    session_->__counters_incrementTasksDelivered();
    LOG4CXX_DEBUG(callbackLogger(),
                  trace.prefix() << "(ASYNCHRONOUS) #tasks delivered : " << session_->__counters_getTasksDelivered());
    {
        ObjectLock lock(session_->objectLock(), SESSION_OPERATIONS_UNIT, __LINE__);
        session_->confirmDelivery(taskId_);
    }
    session_->triggerConfirmationOfTasks();
}

// ----------------------------------------------- OperationServiceFetchRequest

OperationServiceFetchRequest::OperationServiceFetchRequest(BaseSession* session)
    : BaseOperation("OperationServiceFetchRequest", nullptr), session_(session) {
    reportAssertion(session != nullptr, "session != KELO_NULL_PTR [OperationServiceFetchRequest]", SESSION_OPERATIONS_UNIT, __LINE__);
}

OperationServiceFetchRequest::~OperationServiceFetchRequest() {
    if (!ran_ && session_) session_->fetchDeliveryUnqueued();
}

void OperationServiceFetchRequest::run() {
    ApiTraceScope trace("OperationServiceFetchRequest::run", fetchLogger(), this);
    runBoundary(SESSION_OPERATIONS_UNIT, __LINE__, [&]() -> int32_t {
        reportAssertion(session_.get() != nullptr, "m_session != KELO_NULL_PTR [OperationServiceFetchRequest::run]",
                        SESSION_OPERATIONS_UNIT, __LINE__);
        ran_ = true;
        session_->fetchDeliveryUnqueued();
        session_->serveFetchRequests();
        return 0;
    });
}

// -------------------------------------------------- OperationSessionException

OperationSessionException::OperationSessionException(BaseSession* session, IException* exception)
    : BaseOperation("OperationSessionException", nullptr), session_(session), exception_(exception) {
    reportAssertion(session != nullptr && exception != nullptr,
                    "session != KELO_NULL_PTR && exception != KELO_NULL_PTR [OperationSessionException]", SESSION_OPERATIONS_UNIT,
                    __LINE__);
}

void OperationSessionException::run() {
    ApiTraceScope trace("OperationSessionException::run", exceptionLogger(), this);
    HeldCallback held(session_.get());
    ISessionCallback* callback = held.get();
    if (!callback) return;
    runBoundary(SESSION_OPERATIONS_UNIT, __LINE__, [&]() -> int32_t {
        InterfaceSmartPtr<IObjectUnknown> unknown;
        const int32_t code = exception_->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(&unknown));
        if (code < 0) raiseLastOr(code, "OperationSessionException::run.Exception.QI.IObjectUnknown", SESSION_OPERATIONS_UNIT, __LINE__);
        IObjectUnknown* objects[1] = {unknown.get()};
        if (callback->handleEvent(2, 1, objects) < 0)
            raiseCallbackFailure(exceptionLogger(), "SessionException", "pCallback->handleEvent.failed.ResponseReceived",
                                 SESSION_OPERATIONS_UNIT, __LINE__);
        return 0;
    });
}

}  // namespace kelo
