#include "common/wire/CdrInput.h"

#include "common/wire/CdrReads.h"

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

namespace {
// The characters of the next text, up to its first zero, in the stream's
// own buffer; the stream is moved past the text. characters is null for
// the empty text.
bool readTextInPlace(ACE_InputCDR& in, const char*& characters, size_t& length) {
    characters = nullptr;
    length = 0;
    ACE_CDR::ULong counted = 0;
    if (!cdrreads::readNumber(in, counted)) return false;
    if (counted == 0) return true;
    if (!fitsInStream(in, counted)) return false;
    char* start = nullptr;
    // In the stream, as fitsInStream found: the stream moves past the text.
    in.adjust(counted, 1, start);
    // ACE's own string reader trusts the terminating zero and would read past
    // the buffer without it.
    if (start[counted - 1] != '\0') {
        markBad(in);
        return false;
    }
    characters = start;
    length = std::strlen(start);
    return in.good_bit();
}
}  // namespace

bool readText(ACE_InputCDR& in, ACE_CString& text) {
    // Copied once, into the destination's own buffer when it is large
    // enough (a text made first and then assigned costs two allocations).
    text.clear();
    const char* characters = nullptr;
    size_t length = 0;
    if (!readTextInPlace(in, characters, length)) return false;
    if (characters) text.set(characters, length, true);
    return true;
}

bool readText(ACE_InputCDR& in, std::string& text) {
    text.clear();
    const char* characters = nullptr;
    size_t length = 0;
    if (!readTextInPlace(in, characters, length)) return false;
    if (characters) text.assign(characters, length);
    return true;
}

}  // namespace vor
