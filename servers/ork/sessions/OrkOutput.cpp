#include "servers/ork/sessions/OrkOutput.h"

#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"

#include <cstring>

namespace {

const int32_t OUTPUT_TASK_MISSING = static_cast<int32_t>(0x89007d17);  // 32023

// The number of length characters of text from offset, read as toLong reads
// a text of its own: a token that fits is copied to the stack, not the heap
// (every result's timing is read this way).
int32_t tokenValue(const ACE_CString& text, ACE_CString::size_type offset, ACE_CString::size_type length) {
    char token[32];
    if (length >= sizeof token) return toLong(text.substring(offset, length));
    std::memcpy(token, text.c_str() + offset, length);
    token[length] = '\0';
    return toLong(token);
}

}  // namespace

Output::Output(const Ref<ITask>& task, TaskOutputItem* record)
    : task_(task), startTime_(0), endTime_(0), record_(nullptr) {
    if (!task_) {
        vor::assertFailed("task != 0", "OrkOutput", __LINE__);
        vor::throwError(OUTPUT_TASK_MISSING, "", vor::location("OrkOutput", __LINE__));
    }
    record_ = record;
    if (!record_) return;
    // "<handed to the service> <answered> <elapsed microseconds>"; the last is not read.
    const ACE_CString& timing = record_->runtime;
    const ACE_CString::size_type first = timing.find(' ');
    if (first == ACE_CString::npos) return;
    startTime_ = tokenValue(timing, 0, first);
    const ACE_CString::size_type second = timing.find(' ', first + 1);
    if (second == ACE_CString::npos) return;
    endTime_ = tokenValue(timing, first + 1, second - first - 1);
}

Output::~Output() {
    if (!record_) return;
    record_->data = nullptr;
    delete record_;
}
