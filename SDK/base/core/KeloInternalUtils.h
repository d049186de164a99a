#ifndef SDK_BASE_KELOINTERNALUTILS_H
#define SDK_BASE_KELOINTERNALUTILS_H

#include <cstdint>
#include <string>

// Text conversions for message arguments and log lines.
namespace kelo {

std::string decimalText(long value);          // "%ld"
std::string codeText(uint32_t code);           // "0x%08x"
std::string pointerText(const void* pointer);  // "%p"

// A configuration text as a 32-bit integer: the text is split at half its
// length, each half read as a decimal number, and the result is the first
// times 10 to the power of the second half's length plus the second (modulo
// 2^32); for a text of decimal digits that is its value.
int32_t textToInt32(const std::string& text);

}  // namespace kelo

#endif
