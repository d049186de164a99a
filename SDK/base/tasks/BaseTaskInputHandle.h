#ifndef SDK_BASE_BASETASKINPUTHANDLE_H
#define SDK_BASE_BASETASKINPUTHANDLE_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/contracts/IAction.h"
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/core/InterfaceSmartPtr.h"

#include <atomic>

class ACE_Message_Block;

namespace kelo {

// The handle of one submitted task input, made through CreateInstance. The
// session initialises it with the input stream and attaches the SubmitTask
// action; the action reads the input, sets the id and discards the input.
// Its state, wait and failure are the action's (IAction). Every operation
// holds the object lock, except waitForCompletion while it waits.
class BaseTaskInputHandle : public BaseObjectRoot, public ITaskInputHandle2 {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseTaskInputHandle";

    BaseTaskInputHandle() = default;
    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t getId(const char** id) override;
    int32_t waitForCompletion(int32_t timeoutInSeconds) override;
    // A null out pointer fails with 0x86004E35, as the other operations do.
    int32_t stat(int32_t* state) override;
    int32_t getException(IException** exception) override;

    // The rest raise their failures.
    // Shares the body of one of the API's output streams (no copy); once only.
    void initialize(IOutputStream* input);
    void discardInputData();
    void setId(int32_t id);
    int32_t getTaskId();
    // Borrowed; null once discarded.
    ACE_Message_Block* getInput() const { return m_input; }
    void setIsPriorityTask(bool priority) { m_isPriorityTask = priority; }
    bool getIsPriorityTask() const { return m_isPriorityTask; }
    void setAssociatedAction(IAction* action);

protected:
    ~BaseTaskInputHandle() override;

private:
    IAction* action();

    std::atomic<int32_t> m_taskId{0};
    char m_taskIdText[129] = {};
    ACE_Message_Block* m_input = nullptr;
    bool m_isPriorityTask = false;
    InterfaceSmartPtr<IAction> m_associatedAction;
};

}  // namespace kelo

#endif
