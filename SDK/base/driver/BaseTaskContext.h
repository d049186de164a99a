#ifndef SDK_BASE_BASETASKCONTEXT_H
#define SDK_BASE_BASETASKCONTEXT_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/ITaskContext.h"
#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/driver/ContextMessage.h"
#include "common/sync/RecursiveFutexMutex.h"

#include <cstdint>
#include <utility>

class ACE_Message_Block;

namespace kelo {

// The one task context of a service process, a member of the service
// driver, which fills it on its worker thread before each invoke. Like the
// service context it holds a reference to itself and is ended only by its
// owner. Its task lock guards the input and the output.
class BaseTaskContext : public BaseObjectRoot, public ITaskContext {
public:
    BaseTaskContext();
    ~BaseTaskContext() override;

    int32_t QueryInterface(const char* iid, void** out) override;
    int32_t getSessionId(const char** sessionId) override;
    int32_t getTaskId(const char** taskId) override;
    int32_t setOutputMessage(IObjectUnknown* message) override;
    int32_t getInputMessage(IInputStream** input) override;
    int32_t discardTaskInput() override;

    void setSessionId(uint32_t sessionId);
    void setTaskId(uint32_t taskId);
    uint32_t sessionId() const { return m_sessionId; }
    uint32_t taskId() const { return m_taskId; }
    // Takes over the block (null for none) and releases the one held before.
    void setInput(ACE_Message_Block* input);
    // Lets the output stream go (each invoke starts without output).
    void dropOutput();
    // A task begins: takes over its input as setInput does and lets any
    // output go, under one taking of the lock.
    void beginTask(ACE_Message_Block* input);
    // What a task's call left, taken out of the context: its output stream
    // and, for a task that succeeded, its input. Both go with it, so they
    // can be let go once the answer is written.
    class FinishedTask {
    public:
        FinishedTask(InterfaceSmartPtr<IOutputStream> output, ACE_Message_Block* input)
            : output_(std::move(output)), input_(input) {}
        ~FinishedTask();
        FinishedTask(const FinishedTask&) = delete;
        FinishedTask& operator=(const FinishedTask&) = delete;
        // The output's body, borrowed while this lives; null as outputBlock.
        ACE_Message_Block* outputBody() const { return bodyOf(output_.get()); }

    private:
        InterfaceSmartPtr<IOutputStream> output_;
        ACE_Message_Block* input_;
    };
    // A task's call returned: takes its output and, when releaseInput, its
    // input out of the context under one taking of the lock.
    FinishedTask finishTask(bool releaseInput);
    // A new reference to the output stream's body, or null when no output
    // is held or it has no octets.
    ACE_Message_Block* outputBlock();

protected:
    void destroy() override {}

private:
    // Each with the task lock held.
    void replaceInput(ACE_Message_Block* input);
    void releaseOutput();
    // The body of one of the library's own output streams with octets, else null.
    static ACE_Message_Block* bodyOf(IOutputStream* output);

    // The decimal text of an id: ten digits at most and the terminator.
    typedef char IdText[11];
    // Writes the id's text into the buffer.
    static void formatId(uint32_t id, IdText& text);

    uint32_t m_sessionId = 0;
    IdText m_sessionIdText = "0";
    uint32_t m_taskId = 0;
    IdText m_taskIdText = "0";
    ACE_Message_Block* m_input = nullptr;
    // Every task's input is read through it, unless its reader still holds the last one.
    ContextStreamSlot m_inputStreams;
    InterfaceSmartPtr<IOutputStream> m_output;
    // Taken four times a task (its beginning, its input, its output and its
    // end): in line while nobody waits, where the object lock is the C
    // library's recursive mutex. Recursive as that lock is.
    tranzo::RecursiveFutexMutex m_lock;
};

}  // namespace kelo

#endif
