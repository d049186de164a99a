#include "servers/tep/daemon/settings/TaskProperty.h"

#include "common/memory/SyncVorMessageBlock.h"

#include <new>

namespace tep {

TaskProperty::TaskProperty(int32_t sessionId, TaskInput* request) : sessionId_(sessionId), request_(request) {
    result_.taskId = request_ ? request_->taskId : 0;
}

TaskOutputItem& TaskProperty::getResult() {
    // Most tasks get the service's output block itself; only one without
    // output needs an empty block of its own.
    if (!result_.data) result_.data = new (std::nothrow) SyncVorMessageBlock();
    return result_;
}

TaskProperty::~TaskProperty() {
    releaseRequest();
}

void TaskProperty::releaseRequest() {
    delete request_;
    request_ = nullptr;
}

void TaskProperty::start(int32_t sessionId, TaskInput* request) {
    releaseRequest();
    if (result_.data) result_.data->release();
    result_.data = nullptr;
    delete result_.error;
    result_.error = nullptr;
    result_.runtime.fast_clear();
    sessionId_ = sessionId;
    request_ = request;
    result_.taskId = request_ ? request_->taskId : 0;
}

void TaskProperty::setOutput(ACE_Message_Block* block) {
    if (!block) return;
    if (!result_.data && block->data_block()) {
        result_.data = block;
        return;
    }
    ACE_Message_Block* output = result_.data;
    if (output && block->data_block()) {
        const size_t readOffset = static_cast<size_t>(block->rd_ptr() - block->base());
        const size_t writeOffset = static_cast<size_t>(block->wr_ptr() - block->base());
        // Shares the data block: the data stays where it is.
        output->data_block(block->data_block()->duplicate());
        output->rd_ptr(readOffset);
        output->wr_ptr(writeOffset);
        if (output->cont()) output->cont()->release();
        output->cont(block->cont());
        block->cont(nullptr);
    }
    block->release();
}

}  // namespace tep
