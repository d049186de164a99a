/*
 * Stands for one submitted task input towards the API's user, while the submission itself runs in
 * an associated action. A session calls initialize and then setAssociatedAction before the handle
 * is given out; the action reads the input, stores the task id and drops the input on completion.
 * getId answers from the handle's own id, whereas stat, waitForCompletion and getException ask the
 * action and fail if none is attached. These four run inside runBoundary and take the object lock;
 * the id is atomic, so setId needs no lock.
 */
#include "SDK/base/tasks/BaseTaskInputHandle.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/core/WaitHandle.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <cstdio>

namespace kelo {

namespace {
const char* const BASE_TASK_INPUT_HANDLE_UNIT = BaseTaskInputHandle::SOURCE_NAME;

VOR_LOGGER_REF(baseTaskInputHandleLogger, "api.base.BaseTaskInputHandle")

void baseTaskInputHandleNullCheck(const void* out, const char* argument, long line) {
    // The argument's name is the error text, so the caller learns which pointer was null, and the
    // line reported is that of the checking method, not of this helper.
    if (!out) raise(KELO_E_NULL_ARGUMENT, argument, BASE_TASK_INPUT_HANDLE_UNIT, line);
}
}  // namespace

// The last reference is gone: no other thread reaches the input, and no lock is needed.
BaseTaskInputHandle::~BaseTaskInputHandle() {
    // Null after discardInputData, so a block already given back is not released a second time
    // here.
    if (m_input) m_input->release();
}

int32_t BaseTaskInputHandle::QueryInterface(const char* iid, void** out) {
    // Clients of the older and of the newer interface reach the same object. A further interface
    // needs its own pair in this table to be found by its id.
    return answerQuery(iid, out,
                       {{IID_ITaskInputHandle, static_cast<ITaskInputHandle*>(this)},
                        {IID_ITaskInputHandle2, static_cast<ITaskInputHandle2*>(this)}},
                       BASE_TASK_INPUT_HANDLE_UNIT);
}

IAction* BaseTaskInputHandle::action() {
    // Covers a handle that was initialised but never given its action. The pointer returned is
    // borrowed, as m_associatedAction keeps the reference.
    if (!m_associatedAction) raise(KELO_E_ASSERTION, "... general assertion failure", BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
    return m_associatedAction.get();
}

// Set up by the session that made the handle, before any other thread can reach it: no lock.
void BaseTaskInputHandle::initialize(IOutputStream* input) {
    ApiTraceScope trace("BaseTaskInputHandle::initialize", baseTaskInputHandleLogger(), this);
    if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "TaskInputHandle already initialized", BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
    // The cast gives null for a null input as well as for a stream of another class, so the one
    // check below refuses both.
    BaseOutputStream* stream = dynamic_cast<BaseOutputStream*>(input);
    if (!stream) raise(KELO_E_ASSERTION, "... general assertion failure", BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
    // duplicate shares the stream's octets by reference count instead of copying them, so the
    // action can still read them after the stream is gone. discardInputData or the destructor
    // gives this reference back.
    m_input = stream->getMessageBlock()->duplicate();
    // Set last, so a handle whose stream was refused stays uninitialised and checkInitialized
    // keeps rejecting it.
    setInitialized(true);
}

// Called once, by the action's completion, the one that let go of the handle;
// the input's only other reader is the action's send (getInput), which holds
// no lock either, so a taking here would order nothing.
void BaseTaskInputHandle::discardInputData() {
    ApiTraceScope trace("BaseTaskInputHandle::discardInputData", baseTaskInputHandleLogger(), this);
    checkInitialized();
    if (m_input) m_input->release();
    // Cleared so that a repeated call and the destructor find nothing to release; getInput returns
    // null from here on.
    m_input = nullptr;
}

// Relaxed order is enough for a lone value: a concurrent reader gets the old id or the new one,
// and draws no conclusion from it about other members.
void BaseTaskInputHandle::setId(int32_t id) { m_taskId.store(id, std::memory_order_relaxed); }

int32_t BaseTaskInputHandle::getTaskId() { return m_taskId.load(std::memory_order_relaxed); }

// Set up before the handle is given out, as initialize: no lock.
void BaseTaskInputHandle::setAssociatedAction(IAction* action) {
    checkInitialized();
    // Held by a smart pointer, so state, wait and failure can still be asked of the action for as
    // long as the handle lives.
    m_associatedAction = action;
}

int32_t BaseTaskInputHandle::getId(const char** id) {
    return runBoundary(BASE_TASK_INPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskInputHandle::getId", baseTaskInputHandleLogger(), this);
        ObjectLock lock(objectLock(), BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
        checkInitialized();
        baseTaskInputHandleNullCheck(id, "id", __LINE__);
        *id = nullptr;
        // Formatted anew on each call because setId may come later: the text is "0" before it and
        // "42" after setId(42). The buffer belongs to the handle, so the caller must not free it,
        // and a later call overwrites it in place. The lock keeps two calls from writing it at
        // once.
        std::snprintf(m_taskIdText, sizeof m_taskIdText, "%d", getTaskId());
        *id = m_taskIdText;
        return 0;
    });
}

int32_t BaseTaskInputHandle::stat(int32_t* state) {
    return runBoundary(BASE_TASK_INPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskInputHandle::stat", baseTaskInputHandleLogger(), this);
        ObjectLock lock(objectLock(), BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
        checkInitialized();
        baseTaskInputHandleNullCheck(state, "state", __LINE__);
        // Whatever is neither success nor failure reads as pending, so a new final state of the
        // action needs its own case here.
        switch (action()->getState()) {
            case ACTION_SUCCEEDED: *state = SUBMISSION_ACCEPTED; break;
            case ACTION_FAILED: *state = SUBMISSION_FAILED; break;
            default: *state = SUBMISSION_PENDING;
        }
        return 0;
    });
}

int32_t BaseTaskInputHandle::waitForCompletion(int32_t timeoutInSeconds) {
    return runBoundary(BASE_TASK_INPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskInputHandle::waitForCompletion", baseTaskInputHandleLogger(), this);
        // The infinite value is exempt from the lower bound alone. The range is checked before the
        // lock and before checkInitialized, so a bad time-out is reported even on an uninitialised
        // handle.
        if (timeoutInSeconds > __constTimeoutMax() ||
            (timeoutInSeconds != __constTimeoutInfinite() && timeoutInSeconds < __constTimeoutMin()))
            raiseLogged(baseTaskInputHandleLogger(), KELO_E_OUT_OF_RANGE,
                        catalogueText(messageIdOf(KELO_E_OUT_OF_RANGE),
                                      vor::ArgList{ACE_CString("waitForCompletion"), ACE_CString("timeoutInSeconds")},
                                      "Parameter out of range"),
                        BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
        // Declared outside the locked block so that the wait handle is still held when the lock
        // has gone.
        InterfaceSmartPtr<IWaitHandle> waitHandle;
        {
            ObjectLock lock(objectLock(), BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
            checkInitialized();
            waitHandle = action()->getWaitHandle();
        }
        if (!waitHandle) raise(KELO_E_ASSERTION, "... general assertion failure", BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
        // No lock of the handle is held here: stat, getId and setId go on meanwhile.
        try {
            waitHandle->wait(timeoutInSeconds);
        } catch (RaisedException& raised) {
            int32_t code = 0;
            // Running out of time is an ordinary answer, not a failure: 1 means the time passed, 0
            // that the wait ended normally. A 0 does not say how the submission went; stat does.
            // Other exceptions are logged and passed on to runBoundary.
            if (raised && raised->getCode(&code) >= 0 && code == KELO_E_WAIT_TIMEOUT) return 1;
            logException(baseTaskInputHandleLogger(), raised.get());
            throw;
        }
        return 0;
    });
}

int32_t BaseTaskInputHandle::getException(IException** exception) {
    return runBoundary(BASE_TASK_INPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskInputHandle::getException", baseTaskInputHandleLogger(), this);
        ObjectLock lock(objectLock(), BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
        checkInitialized();
        baseTaskInputHandleNullCheck(exception, "exception", __LINE__);
        *exception = nullptr;
        IAction* submitted = action();
        // A pending submission is refused just like a successful one, so a caller should first
        // learn from stat that the submission failed.
        if (submitted->getState() != ACTION_FAILED)
            raiseLogged(baseTaskInputHandleLogger(), KELO_E_NO_EXCEPTION,
                        catalogueText(messageIdOf(KELO_E_NO_EXCEPTION),
                                      vor::ArgList{ACE_CString(
                                          "no failure was experienced while submitting the message to the Middleware")},
                                      "Invalid State - no exception"),
                        BASE_TASK_INPUT_HANDLE_UNIT, __LINE__);
        submitted->getLastException(exception);
        return 0;
    });
}

}  // namespace kelo
