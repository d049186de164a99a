#ifndef SDK_BASE_SUBMITTASK_H
#define SDK_BASE_SUBMITTASK_H

#include "InterfaceSmartPtr.h"
#include "SessionAction.h"

#include <string>
#include <vector>

namespace kelo {

class BaseTaskInputHandle;
class INamedAttributes;

// Submits one task input: sends IVorAPI2ORKSession::submitTask with the
// handle's input and the attributes ("priorityTask" with "true" or "false"
// first, then the named attributes). taskSubmitted gives the handle the
// manager's task id and completes the action; in a recoverable session the
// action completes only on taskPersisted. submitTaskFailed fails it with the
// manager's error. Once it has ended it lets the input and the handle go.
class SubmitTask : public SessionAction {
public:
    // The attributes (may be null) are read now.
    SubmitTask(BaseSession* session, BaseTaskInputHandle* handle, INamedAttributes* attributes);

    void execute() override;
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;

protected:
    void completed() override;

private:
    InterfaceSmartPtr<BaseTaskInputHandle> handle();

    InterfaceSmartPtr<BaseTaskInputHandle> handle_;
    const bool recoverable_;
    bool awaitingPersistence_ = false;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace kelo

#endif
