#ifndef SDK_BASE_SUBMITTASK_H
#define SDK_BASE_SUBMITTASK_H

#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/actions/SessionAction.h"

#include <atomic>
#include <cstdint>

namespace kelo {

class BaseTaskInputHandle;
class INamedAttributes;

// Submits one task input: sends IVorAPI2ORKSession::submitTask with the
// handle's input (not copied) and the attributes ("priorityTask" with "true"
// or "false" first, then the named attributes in name order), built anew at
// every send. taskSubmitted gives the handle the manager's task id and
// completes the action; once the session has marked it as awaiting
// persistence (a recoverable session) it is Accepted and completes only on
// taskPersisted, and a result pushed meanwhile (taskResult) is held and
// handed to the session's delivery when the action succeeds.
// submitTaskFailed with message id 31016 (no task resources) suspends it
// until the session resumes; any other refusal fails it. While the session
// is suspended nothing is sent. Once it has ended it lets the input and the
// handle go.
class SubmitTask : public SessionAction {
public:
    // The session and the handle are held; the attributes (may be null) are
    // read at every send.
    SubmitTask(IActionSession* session, BaseTaskInputHandle* handle, INamedAttributes* attributes);
    // The same with the session's parts already read (partsOf).
    SubmitTask(IActionSession* session, const ActionSessionParts& parts, BaseTaskInputHandle* handle,
               INamedAttributes* attributes);

    void execute() override;
    void disconnectSensed() override;
    void taskSubmitted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    void submitTaskFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                          corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t taskID) override;
    // Holds the result (a second replaces and frees the first; null only
    // frees the held one).
    void taskResult(corvCDRMarshal::Owned<TaskOutput> task) override;
    void suspend() override;
    // Sends again when the action was suspended.
    void resume() override;

    bool getIsSuspended();
    void setIsSuspended(bool suspended);
    // Set by the session, under its lock, before it passes taskSubmitted on.
    void setIsWaitingForPersistence(bool waiting);
    uint32_t getDispatchAttempts();

protected:
    ~SubmitTask() override;
    void preComplete() override;
    void answerNotExpected(const char* callback) override;

private:
    InterfaceSmartPtr<BaseTaskInputHandle> handle();
    InterfaceSmartPtr<IActionSession> session();

    InterfaceSmartPtr<IActionSession> session_;
    InterfaceSmartPtr<BaseTaskInputHandle> taskInputHandle_;
    bool suspended_ = false;
    bool waitingForPersistence_ = false;
    corvCDRMarshal::Owned<TaskOutput> heldResult_;
    InterfaceSmartPtr<INamedAttributes> namedAttributes_;
    // Counted alone, apart from the object lock: only the count is read.
    std::atomic<uint32_t> dispatchAttempts_{0};
};

}  // namespace kelo

#endif
