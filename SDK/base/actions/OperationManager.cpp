#include "SDK/base/actions/OperationManager.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/actions/OpTerminate.h"
#include "base/VorLogger.h"

#include <new>

namespace kelo {

namespace {
const char OPERATION_MANAGER_UNIT[] = "KeloOperationManager";

thread_local bool runningOperations = false;

VOR_LOGGER_REF(operationManagerLogger, "api.base.operations.OperationManager")

// Writes the thread's last exception at ERROR and clears it.
void logAndClearLastException() {
    InterfaceSmartPtr<IException> last;
    keloGetException(&last);
    if (last) logException(operationManagerLogger(), last.get());
}
}  // namespace

OperationManager::OperationManager() {
    ApiTraceScope trace("OperationManager::OperationManager", operationManagerLogger(), this);
}

OperationManager::~OperationManager() {
    ApiTraceScope trace("OperationManager::~OperationManager", operationManagerLogger(), this);
    // The thread must not outlive the object it runs on: one still running
    // is stopped, and one that ended by itself (its queue failed) is joined
    // too, as it may still be on its way out.
    if (!onOperationThread()) {
        if (thr_count() > 0) shutdownComponent();
        if (joinPending_.exchange(false)) wait();
    }
    // What is left is released unrun, from a queue that failed too.
    IOperation* operation = nullptr;
    while (queue_.take(operation)) operation->Release();
}

int32_t OperationManager::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IApiComponent, static_cast<IApiComponent*>(this)}}, OPERATION_MANAGER_UNIT);
}

int32_t OperationManager::initializeComponent(int32_t) {
    return runBoundary(OPERATION_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("OperationManager::initializeComponent", operationManagerLogger(), this);
        const int started = open(nullptr);
        reportAssertion(started >= 0, "OperationManager::initializeComponent[open() >= 0]", OPERATION_MANAGER_UNIT, __LINE__);
        if (started < 0) raise(KELO_E_OPERATION_THREAD_START, "The Operation Manager", OPERATION_MANAGER_UNIT, __LINE__);
        setInitialized(true);
        return 0;
    });
}

int OperationManager::open(void*) {
    ApiTraceScope trace("OperationManager::open", operationManagerLogger(), this);
    const int started = activate(THR_NEW_LWP | THR_JOINABLE, 1, 0, ACE_DEFAULT_THREAD_PRIORITY, -1, nullptr);
    if (started == 0) joinPending_ = true;
    return started;
}

int OperationManager::close(u_long) {
    ApiTraceScope trace("OperationManager::close", operationManagerLogger(), this);
    return 0;
}

void OperationManager::addOperation(IOperation* operation, bool urgent) {
    ApiTraceScope trace("OperationManager::addOperation", operationManagerLogger(), this);
    if (!operation) raise(KELO_E_NULL_ARGUMENT, "OperationManager::addOperation.operation", OPERATION_MANAGER_UNIT, __LINE__);
    operation->AddRef();
    if (!queue_.push(operation, urgent)) {
        operation->Release();
        raise(KELO_E_OPERATION_QUEUE, "OperationManager::addOperation.addToQueue.failed", OPERATION_MANAGER_UNIT, __LINE__);
    }
}

bool OperationManager::onOperationThread() { return runningOperations; }

int OperationManager::svc() {
    ApiTraceScope trace("OperationManager::svc", operationManagerLogger(), this);
    runningOperations = true;
    // Failures of single operations stay inside runOperation; only a queue
    // that fails ends the loop from here.
    const int32_t ended = runBoundary(OPERATION_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        for (;;) {
            IOperation* operation = nullptr;
            if (!queue_.pop(operation))
                raise(KELO_E_OPERATION_QUEUE, "OperationManager::svc.getFromQueue.failed", OPERATION_MANAGER_UNIT, __LINE__);
            LOG4CXX_DEBUG(operationManagerLogger(), trace.prefix() << "message picked up");
            runOperation(operation);
            const bool terminates = isTerminate(operation);
            if (terminates) {
                LOG4CXX_DEBUG(operationManagerLogger(), "about to purge operations ... " << queue_.size());
                purge(trace.prefix());
                LOG4CXX_DEBUG(operationManagerLogger(), trace.prefix() << "exiting loop normally");
            }
            operation->Release();
            if (terminates) return 0;
        }
    });
    if (ended < 0) logAndClearLastException();
    return 0;
}

void OperationManager::runOperation(IOperation* operation) {
    const int32_t outcome = runBoundary(OPERATION_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        operation->run();
        return 0;
    });
    if (outcome < 0) logAndClearLastException();
}

// Only the library's own system operations are of a system kind, so the
// type is looked up in the object itself: asking every ordinary operation for
// the interface would make (and drop) a refusal error for each one.
bool OperationManager::isTerminate(IOperation* operation) {
    const std::type_info& type = typeid(*operation);
    if (lastOrdinaryType_ && type == *lastOrdinaryType_) return false;
    ISysOperation* system = dynamic_cast<ISysOperation*>(operation);
    if (!system) lastOrdinaryType_ = &type;
    return system && system->getType() == ISysOperation::TERMINATE;
}

void OperationManager::purge(const std::string& prefix) {
    IOperation* operation = nullptr;
    while (queue_.take(operation)) {
        LOG4CXX_DEBUG(operationManagerLogger(), prefix << "purging message ...");
        operation->Release();
    }
}

int32_t OperationManager::shutdownComponent() {
    return runBoundary(OPERATION_MANAGER_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("OperationManager::shutdownComponent", operationManagerLogger(), this);
        // The thread cannot wait for itself.
        if (onOperationThread()) raise(KELO_E_OPERATION_THREAD_STOP, "The Operation Manager", OPERATION_MANAGER_UNIT, __LINE__);
        OpTerminate* made = new (std::nothrow) OpTerminate();
        if (!made) raise(KELO_E_ALLOCATION, "OperationManager::close.create", OPERATION_MANAGER_UNIT, __LINE__);
        InterfaceSmartPtr<IOperation> terminate;
        const int32_t queried = made->QueryInterface(IID_IOperation, reinterpret_cast<void**>(&terminate));
        made->Release();
        if (queried < 0) raiseLastOr(queried, "QI.IOperation", OPERATION_MANAGER_UNIT, __LINE__);
        addOperation(terminate.get(), true);
        if (wait() < 0) raise(KELO_E_OPERATION_THREAD_STOP, "The Operation Manager", OPERATION_MANAGER_UNIT, __LINE__);
        joinPending_ = false;
        return 0;
    });
}

int32_t OperationManager::uninitializeComponent() {
    ApiTraceScope trace("OperationManager::uninitializeComponent", operationManagerLogger(), this);
    setInitialized(false);
    return 0;
}

}  // namespace kelo
