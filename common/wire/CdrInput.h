#ifndef COMMON_CDRINPUT_H
#define COMMON_CDRINPUT_H

#include "common/wire/CdrForward.h"

#include <ace/SString.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Checked reading of CDR input that came from a peer. Every length or count
// is checked against the bytes left in the stream and against the largest
// frame a peer may send before anything is allocated for it. A failed check
// leaves the stream's good bit false, so the caller's unmarshal stops there.
namespace vor {

constexpr size_t DEFAULT_MAX_FRAME_SIZE = size_t(1) << 30;  // 1 GiB

size_t maxFrameSize();
void setMaxFrameSize(size_t bytes);

// Makes the stream's good bit false (and consumes what was left).
void markBad(ACE_InputCDR& in);

// True when count elements of at least minElementBytes each can still be in
// the stream; otherwise the stream is marked bad.
bool fitsInStream(ACE_InputCDR& in, uint64_t count, size_t minElementBytes = 1);

// A CDR string (length counting the terminating zero, the characters, the
// zero). A length of 0 reads as the empty text, as ACE's reader does; a
// length past the stream's end or a text without its terminating zero fails
// and leaves the destination empty.
bool readText(ACE_InputCDR& in, ACE_CString& text);
// The same into a standard string, with no text made in between.
bool readText(ACE_InputCDR& in, std::string& text);

}  // namespace vor

#endif
