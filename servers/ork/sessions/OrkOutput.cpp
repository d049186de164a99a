#include "servers/ork/sessions/OrkOutput.h"

#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"

#include <cstring>

namespace {

const int32_t OUTPUT_TASK_MISSING = static_cast<int32_t>(0x89007d17);  // 32023

// The number of length characters of text from offset, read as toLong reads
// a text of its own: a token that fits is copied to the stack, not the heap.
int32_t tokenValue(const ACE_CString& text, ACE_CString::size_type offset, ACE_CString::size_type length) {
    char token[32];
    if (length >= sizeof token) return toLong(text.substring(offset, length));
    std::memcpy(token, text.c_str() + offset, length);
    token[length] = '\0';
    return toLong(token);
}

// The timing's token at the position (0 the start, 1 the end) of
// "<handed to the service> <answered> <elapsed microseconds>": 0 unless a
// space follows it, as the last token is never read.
int32_t timingToken(const ACE_CString& timing, int position) {
    ACE_CString::size_type begin = 0;
    for (int index = 0;; ++index) {
        const ACE_CString::size_type space = timing.find(' ', begin);
        if (space == ACE_CString::npos) return 0;
        if (index == position) return tokenValue(timing, begin, space - begin);
        begin = space + 1;
    }
}

}  // namespace

Output::Output(const Ref<ITask>& task, TaskOutputItem* record) : task_(task), record_(nullptr) {
    if (!task_) {
        vor::assertFailed("task != 0", "OrkOutput", __LINE__);
        vor::throwError(OUTPUT_TASK_MISSING, "", vor::location("OrkOutput", __LINE__));
    }
    record_ = record;
}

int32_t Output::getStartTime() { return record_ ? timingToken(record_->runtime, 0) : 0; }

int32_t Output::getEndTime() { return record_ ? timingToken(record_->runtime, 1) : 0; }

Output::~Output() {
    if (!record_) return;
    record_->data = nullptr;
    delete record_;
}
