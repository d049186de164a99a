#ifndef SDK_CPP_KELOASSERT_H
#define SDK_CPP_KELOASSERT_H

// The checks generated message classes are written with. A failed check is
// a KeloException (0x86004E99) naming the expression, file and line, so a
// message's serialize or deserialize fails like any other stream error.
#include <string.h>  // generated messages copy their texts with strlen and strcpy

#define KELO_NULL_PTR nullptr

#define KELO_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : ::kelo::throwAssertionFailure(#expression, __FILE__, __LINE__))

namespace kelo {
inline namespace cppapi {

// Throws the KeloException of a failed KELO_ASSERT.
[[noreturn]] void throwAssertionFailure(const char* expression, const char* file, int line);

}  // namespace cppapi
}  // namespace kelo

#endif
