#include "common/CdrInput.h"

#include <ace/CDR_Stream.h>

#include <atomic>
#include <cstring>

namespace {
std::atomic<size_t> maxFrame{vor::DEFAULT_MAX_FRAME_SIZE};
}

namespace vor {

size_t maxFrameSize() { return maxFrame.load(std::memory_order_relaxed); }

void setMaxFrameSize(size_t bytes) { maxFrame.store(bytes, std::memory_order_relaxed); }

void markBad(ACE_InputCDR& in) {
    // ACE's skip_bytes does not touch the good bit when it refuses; a read
    // past the end does.
    in.skip_bytes(in.length());
    ACE_CDR::ULong ignored = 0;
    in.read_ulong(ignored);
}

bool fitsInStream(ACE_InputCDR& in, uint64_t count, size_t minElementBytes) {
    if (!in.good_bit()) return false;
    const uint64_t available = in.length();
    const uint64_t limit = maxFrameSize();
    if (minElementBytes == 0) minElementBytes = 1;
    if (count > available / minElementBytes || count > limit / minElementBytes) {
        markBad(in);
        return false;
    }
    return true;
}

bool readText(ACE_InputCDR& in, ACE_CString& text) {
    text = ACE_CString();
    ACE_CDR::ULong length = 0;
    if (!in.read_ulong(length)) return false;
    if (length == 0) return true;
    if (!fitsInStream(in, length)) return false;
    const char* characters = in.rd_ptr();
    // ACE's own string reader trusts the terminating zero and would read past
    // the buffer without it.
    if (characters[length - 1] != '\0') {
        markBad(in);
        return false;
    }
    text = ACE_CString(characters);
    in.skip_bytes(length);
    return in.good_bit();
}

}  // namespace vor
