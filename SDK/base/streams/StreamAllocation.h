#ifndef SDK_BASE_STREAMALLOCATION_H
#define SDK_BASE_STREAMALLOCATION_H

#include "SDK/base/public/IDataStreams.h"

#include <cstdint>

// The library's own way to make an empty stream: *out receives it with one
// reference, the caller's. A null out pointer fails with 0x86004E35; every
// failure comes back as the result with the error object as the thread's
// last exception.
namespace kelo {

int32_t ikeloAllocateInputStream(IInputStream** out);
int32_t ikeloAllocateOutputStream(IOutputStream** out);

class BaseInputStream;
class BaseOutputStream;

// An empty stream with one reference, the caller's: one kept for reuse
// when one waits, else a new one. A failure to make one raises the
// thread's last exception, or createText with the unit.
BaseInputStream* takeInputStream(const char* createText, const char* unit);
BaseOutputStream* takeOutputStream(const char* createText, const char* unit);

}  // namespace kelo

#endif
