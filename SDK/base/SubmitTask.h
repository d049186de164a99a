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
// manager's task id and completes the action; once the session has marked
// it as awaiting persistence (a recoverable session) it completes only on
// taskPersisted, and a result pushed meanwhile (taskResult) is held and
// handed to the session's delivery when the action succeeds. submitTaskFailed
// fails it with the manager's error. Once it has ended it lets the input,
// the handle and the session go; a held result of a failed submission is freed.
class SubmitTask : public SessionAction {
public:
    // The attributes (may be null) are read now.
    SubmitTask(BaseSession* session, BaseTaskInputHandle* handle, INamedAttributes* attributes);

    void execute() override;
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    // Holds the result (a second replaces the first).
    void taskResult(corvCDRMarshal::Owned<TaskOutput> task) override;
    // Set by the session, under its lock, before it passes taskSubmitted on.
    void setIsWaitingForPersistence(bool waiting);
    bool getIsWaitingForPersistence();

protected:
    void completed() override;

private:
    InterfaceSmartPtr<BaseTaskInputHandle> handle();
    // Delivers a result of a succeeded submission; any other is dropped with
    // its receipt rolled back.
    void handOver(BaseSession* session, corvCDRMarshal::Owned<TaskOutput> task);

    InterfaceSmartPtr<BaseTaskInputHandle> handle_;
    // Kept for the action's life: a result may still arrive after the end.
    InterfaceSmartPtr<BaseSession> session_;
    bool awaitingPersistence_ = false;
    bool settled_ = false;
    corvCDRMarshal::Owned<TaskOutput> heldResult_;
    std::vector<std::string> names_;
    std::vector<std::string> values_;
};

}  // namespace kelo

#endif
