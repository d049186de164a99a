#ifndef SERVERS_TEP_DAEMON_TASKPROPERTY_H
#define SERVERS_TEP_DAEMON_TASKPROPERTY_H

#include "messaging/wire/TaskRecords.h"

#include <ace/SString.h>

#include <cstdint>

// The task being invoked on a service instance: its input as the session
// manager sent it (released once sent to the service) and the result that
// goes back (task id, output, timing, error). Used by its broker's thread
// only, which keeps one for all its tasks (start).
namespace tep {

class TaskProperty {
public:
    // Takes the request over (it must not be null); the result gets its task
    // id.
    TaskProperty(int32_t sessionId, TaskInput* request);
    // No task until start gives it one.
    TaskProperty() : TaskProperty(0, nullptr) {}
    virtual ~TaskProperty();
    TaskProperty(const TaskProperty&) = delete;
    TaskProperty& operator=(const TaskProperty&) = delete;

    int32_t getSessionId() const { return sessionId_; }
    uint32_t getTaskId() const { return result_.taskId; }
    // The task's input; null once the request is released.
    ACE_Message_Block* getInput() const { return request_ ? request_->data : nullptr; }
    void releaseRequest();
    // Ends the task held as its deletion would (its request, output and error
    // go) and takes the next request over, which may be null for none. The
    // timing text keeps its room: every task writes one.
    void start(int32_t sessionId, TaskInput* request);

    // The result; its output is the block setOutput took over, else an
    // empty block (none when one cannot be made).
    TaskOutputItem& getResult();
    const ACE_CString& getTiming() const { return result_.runtime; }
    void setTiming(const char* timing) { result_.runtime = timing; }
    // The output takes over the block's data (and its continuation) without
    // copying it. The block is always taken over: released here.
    void setOutput(ACE_Message_Block* block);

private:
    int32_t sessionId_;
    TaskInput* request_;
    TaskOutputItem result_;
};

}  // namespace tep

#endif
