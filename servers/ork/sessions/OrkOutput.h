#ifndef SERVERS_ORK_ORKOUTPUT_H
#define SERVERS_ORK_ORKOUTPUT_H

#include "servers/ork/contracts/IOutput.h"
#include "messaging/wire/TaskRecords.h"

// The result holder over one output record of an instance manager's answer,
// or over none when the session manager fails a task itself. The record's
// output message outlives the holder: the holder never releases it.
class Output : public IOutput {
public:
    // Takes the record over (it may be null). A null task is refused with
    // 0x89007d17 after its assertion line; the record then stays the caller's.
    Output(const Ref<ITask>& task, TaskOutputItem* record);
    // Deletes the record but not its output message.
    ~Output() override;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Ref<ITask> getTask() override { return task_; }
    ACE_Message_Block* getOutputMessage() override { return record_ ? record_->data : nullptr; }
    // Read from the record's timing when asked: the task road never asks.
    int32_t getStartTime() override;
    int32_t getEndTime() override;

private:
    Ref<ITask> task_;
    TaskOutputItem* record_;
};

#endif
