#ifndef SDK_BASE_EXCEPTIONMARSHAL_H
#define SDK_BASE_EXCEPTIONMARSHAL_H

#include "SDK/base/public/IException.h"

#include <ace/Message_Block.h>

#include <cstdint>

// The byte form of an error object, carried inside a runtime error record
// between processes: one little-endian CDR stream (version 1.2, alignment
// from the stream's start, padding written as zero bytes) of
//   byte order octet 1, the tag "KeloBaseErrorInfo::IException", code (ulong),
//   description, source, application-error-attached (short 0 or 1),
//   application error code (long), application error message and type
// (texts as CDR strings), in one block whose capacity is its length plus 8.
// Both follow the boundary rule: failures come back as the result with the
// error object as the thread's last exception; a null argument is reported
// and gives 0x86004E35.
namespace kelo {

// *out receives a new block the caller releases.
int32_t ikeloMarshalException(IException* exception, ACE_Message_Block** out);

// Reads the block's readable bytes, which may come from another process:
// every length is checked against the bytes present before anything is read
// or made, and a short or malformed block fails with 0x80000001. An unknown
// tag is reported and reading goes on. "ApplyDebugAction" is not carried.
int32_t ikeloUnmarshalException(const ACE_Message_Block* block, IException** out);

}  // namespace kelo

#endif
