/*
 * Presents one received task result to the API's user as an id, a success flag and either an
 * output stream or an exception. initialize takes over the record and copies out what the getters
 * need; after that getMessage serves successful tasks and getException failed ones, each refusing
 * the other kind. Both work on the same message block, which holds output or a serialised error
 * depending on the flag. The block is reached through the record, so the record must live as long
 * as the handle.
 */
#include "SDK/base/tasks/BaseTaskOutputHandle.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/core/ExceptionTranslation.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/ObjectLock.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "messaging/wire/WireError.h"
#include "base/VorLogger.h"

#include <memory>

namespace kelo {

namespace {
const char* const BASE_TASK_OUTPUT_HANDLE_UNIT = BaseTaskOutputHandle::SOURCE_NAME;

VOR_LOGGER_REF(baseTaskOutputHandleLogger, "api.base.BaseTaskOutputHandle")

void baseTaskOutputHandleNullCheck(const void* out, const char* argument, long line) {
    if (!out) raise(KELO_E_NULL_ARGUMENT, argument, BASE_TASK_OUTPUT_HANDLE_UNIT, line);
}

// Shared by the getters for calls that don't fit the task's outcome. The fallback text goes to
// catalogueText beside the message id, and the line passed in is the getter's own. Being noreturn,
// it lets the code after a check rely on the state checked.
[[noreturn]] void stateError(int32_t code, const vor::ArgList& arguments, const char* fallback, long line) {
    raiseLogged(baseTaskOutputHandleLogger(), code, catalogueText(messageIdOf(code), arguments, fallback), BASE_TASK_OUTPUT_HANDLE_UNIT, line);
}
}  // namespace

// The last reference is gone: no other thread reaches the record, and no lock is needed.
BaseTaskOutputHandle::~BaseTaskOutputHandle() {
    // The record is null if initialize never ran or refused its argument; in the latter case the
    // record still belongs to the caller.
    if (m_taskOutput) deleteTaskOutput(m_taskOutput);
}

int32_t BaseTaskOutputHandle::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_ITaskOutputHandle, static_cast<ITaskOutputHandle*>(this)}}, BASE_TASK_OUTPUT_HANDLE_UNIT);
}

// Set up by its maker before any other thread can reach the handle: no lock.
void BaseTaskOutputHandle::initialize(TaskOutput* record) {
    ApiTraceScope trace("BaseTaskOutputHandle::initialize", baseTaskOutputHandleLogger(), this);
    if (isInitialized()) raise(KELO_E_ALREADY_INITIALIZED, "TaskOutputHandle already initialized", BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__);
    // A record without a block is refused here, so getMessage and getException can use m_output
    // without a null check of their own.
    if (!record || !record->output) raise(KELO_E_ASSERTION, "... general assertion failure", BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__);
    // Ownership passes at this point, after the last check that can raise. A maker that catches an
    // exception from the checks above must still dispose of the record itself.
    m_taskOutput = record;
    m_taskId = static_cast<int32_t>(record->taskId);
    m_isSuccessful = !record->failed;
    // Borrowed from the record: this pointer takes no reference, and it is not released separately
    // in the destructor.
    m_output = record->output;
    // Comes after the members are filled, because the getters test this flag and then read them
    // without a lock.
    setInitialized(true);
}

int32_t BaseTaskOutputHandle::getId(const char** id) {
    return runBoundary(BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskOutputHandle::getId", baseTaskOutputHandleLogger(), this);
        ObjectLock lock(objectLock(), BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__);
        checkInitialized();
        baseTaskOutputHandleNullCheck(id, "id", __LINE__);
        // An empty text means not made yet, which works because to_string gives at least one
        // character, "0" for id 0. The lock is needed for this one late write. Once made, the text
        // stays unchanged, so the pointer handed out is good for the handle's lifetime; the caller
        // must not free it.
        if (m_taskIdText.empty()) m_taskIdText = std::to_string(m_taskId);
        *id = m_taskIdText.c_str();
        return 0;
    });
}

// isSuccessful, getMessage and getException read only what initialize set
// (the stream shares the output block by its own count): no lock.
int32_t BaseTaskOutputHandle::isSuccessful(bool* successful) {
    return runBoundary(BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskOutputHandle::isSuccessful", baseTaskOutputHandleLogger(), this);
        checkInitialized();
        baseTaskOutputHandleNullCheck(successful, "isSucccessfull", __LINE__);
        *successful = m_isSuccessful;
        return 0;
    });
}

int32_t BaseTaskOutputHandle::getMessage(IObjectUnknown** messageStream) {
    return runBoundary(BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskOutputHandle::getMessage", baseTaskOutputHandleLogger(), this);
        checkInitialized();
        baseTaskOutputHandleNullCheck(messageStream, "messageStream", __LINE__);
        *messageStream = nullptr;
        // A failed task's block holds an error object, so handing it out as a stream would pass
        // error octets off as output.
        if (!m_isSuccessful) stateError(KELO_E_NO_OUTPUT, vor::ArgList(), "Invalid State - no output", __LINE__);
        InterfaceSmartPtr<IInputStream> stream;
        const int32_t made = ikeloAllocateInputStream(&stream);
        if (made < 0) raiseLastOr(made, "TaskOutputHandle.getMessage.iKeloAllocateInputStream", BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__);
        // The downcast is unchecked and relies on ikeloAllocateInputStream making a
        // BaseInputStream. The block is attached before the stream is handed out, so the caller
        // does not see it empty.
        static_cast<BaseInputStream*>(stream.get())->setMessageBlock(m_output);
        // The caller's reference comes from this query, separate from the one the local smart
        // pointer holds. Each call makes a new stream, so two callers do not share one stream
        // object.
        const int32_t queried = stream->QueryInterface(IID_IObjectUnknown, reinterpret_cast<void**>(messageStream));
        if (queried < 0)
            raiseLastOr(queried, "TaskOutputHandle.getMessage.QI.stream.IObjectUnknown", BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__);
        return 0;
    });
}

int32_t BaseTaskOutputHandle::getException(IException** exception) {
    return runBoundary(BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskOutputHandle::getException", baseTaskOutputHandleLogger(), this);
        checkInitialized();
        baseTaskOutputHandleNullCheck(exception, "exception", __LINE__);
        *exception = nullptr;
        if (m_isSuccessful)
            stateError(KELO_E_NO_EXCEPTION, vor::ArgList{ACE_CString("the task was sucessful")},
                       "Invalid State - no exception", __LINE__);
        // The error object is rebuilt from the block on each call and belongs to the unique_ptr,
        // which frees it on return and also when a later step raises.
        std::unique_ptr<IVorErrorInfo> error(readErrorBlock(m_output));
        // Reached when the task failed but its block gave no error object. The code differs from
        // that of a successful task although the fallback text is the same, so callers should tell
        // the two apart by code.
        if (!error) stateError(KELO_E_NO_ERROR_OBJECT, vor::ArgList(), "Invalid State - no exception", __LINE__);
        const int32_t translated = ikeloTranslateException(error.get(), exception);
        if (translated < 0) raiseLastOr(translated, "TaskOutputHandle.getException.translate", BASE_TASK_OUTPUT_HANDLE_UNIT, __LINE__);
        return 0;
    });
}

}  // namespace kelo
