#include "SDK/base/driver/BaseTaskContext.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/driver/ContextMessage.h"
#include "SDK/base/core/InterfaceIds.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <charconv>
#include <mutex>

namespace kelo {

namespace {
const char BASE_TASK_CONTEXT_UNIT[] = "KeloBaseTaskContext";

VOR_LOGGER_REF(baseTaskContextLogger, "api.base.BaseTaskContext")
}  // namespace

BaseTaskContext::BaseTaskContext() {
    setInitialized(true);
    AddRef();
}

BaseTaskContext::~BaseTaskContext() {
    if (m_input) m_input->release();
    m_output.release();
    Release();
}

int32_t BaseTaskContext::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_ITaskContext, static_cast<ITaskContext*>(this)}}, BASE_TASK_CONTEXT_UNIT);
}

int32_t BaseTaskContext::getSessionId(const char** sessionId) {
    return runBoundary(BASE_TASK_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskContext::getSessionId", baseTaskContextLogger(), this);
        if (!sessionId) raise(KELO_E_NULL_ARGUMENT, "sessionId", BASE_TASK_CONTEXT_UNIT, __LINE__);
        *sessionId = m_sessionIdText;
        return 0;
    });
}

int32_t BaseTaskContext::getTaskId(const char** taskId) {
    return runBoundary(BASE_TASK_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskContext::getTaskId", baseTaskContextLogger(), this);
        if (!taskId) raise(KELO_E_NULL_ARGUMENT, "taskId", BASE_TASK_CONTEXT_UNIT, __LINE__);
        *taskId = m_taskIdText;
        return 0;
    });
}

int32_t BaseTaskContext::setOutputMessage(IObjectUnknown* message) {
    return runBoundary(BASE_TASK_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskContext::setOutputMessage", baseTaskContextLogger(), this);
        if (!message) raise(KELO_E_NULL_ARGUMENT, "messageStream", BASE_TASK_CONTEXT_UNIT, __LINE__);
        InterfaceSmartPtr<IOutputStream> stream;
        const int32_t queried = message->QueryInterface(IID_IOutputStream, reinterpret_cast<void**>(&stream));
        if (queried < 0)
            raiseLastOr(queried, "BaseTaskContext::setOutputMessage.QI.messageStream.IOutputStream", BASE_TASK_CONTEXT_UNIT, __LINE__);
        std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
        m_output = std::move(stream);
        return 0;
    });
}

int32_t BaseTaskContext::getInputMessage(IInputStream** input) {
    return runBoundary(BASE_TASK_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskContext::getInputMessage", baseTaskContextLogger(), this);
        std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
        openContextMessage(m_input, input,
                           {"TaskContext.getInputMessage", "TaskContext.getInputMessage.iKeloAllocateInputStream"},
                           BASE_TASK_CONTEXT_UNIT, &m_inputStreams);
        return 0;
    });
}

int32_t BaseTaskContext::discardTaskInput() {
    return runBoundary(BASE_TASK_CONTEXT_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseTaskContext::discardTaskInput", baseTaskContextLogger(), this);
        setInput(nullptr);
        return 0;
    });
}

void BaseTaskContext::formatId(uint32_t id, IdText& text) {
    *std::to_chars(text, text + sizeof text - 1, id).ptr = '\0';
}

// Set before every task: a session's tasks keep its id, and a text is made only for a new id.
void BaseTaskContext::setSessionId(uint32_t sessionId) {
    if (sessionId == m_sessionId) return;
    m_sessionId = sessionId;
    formatId(sessionId, m_sessionIdText);
}

void BaseTaskContext::setTaskId(uint32_t taskId) {
    if (taskId == m_taskId) return;
    m_taskId = taskId;
    formatId(taskId, m_taskIdText);
}

void BaseTaskContext::replaceInput(ACE_Message_Block* input) {
    if (m_input) m_input->release();
    m_input = input;
}

void BaseTaskContext::releaseOutput() { m_output.release(); }

void BaseTaskContext::setInput(ACE_Message_Block* input) {
    std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
    replaceInput(input);
}

void BaseTaskContext::dropOutput() {
    std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
    releaseOutput();
}

// The driver's two steps of every task: one taking of the lock each.
void BaseTaskContext::beginTask(ACE_Message_Block* input) {
    std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
    replaceInput(input);
    releaseOutput();
}

BaseTaskContext::FinishedTask BaseTaskContext::finishTask(bool releaseInput) {
    std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
    return FinishedTask(std::move(m_output), releaseInput ? std::exchange(m_input, nullptr) : nullptr);
}

BaseTaskContext::FinishedTask::~FinishedTask() {
    if (input_) input_->release();
}

ACE_Message_Block* BaseTaskContext::bodyOf(IOutputStream* output) {
    // Only the library's own streams carry a body the answer can take.
    BaseOutputStream* stream = dynamic_cast<BaseOutputStream*>(output);
    if (!stream) return nullptr;
    ACE_Message_Block* body = stream->getMessageBlock();
    if (!body || body->total_length() == 0) return nullptr;
    return body;
}

ACE_Message_Block* BaseTaskContext::outputBlock() {
    std::lock_guard<tranzo::RecursiveFutexMutex> lock(m_lock);
    ACE_Message_Block* body = bodyOf(m_output.get());
    return body ? body->duplicate() : nullptr;
}

}  // namespace kelo
