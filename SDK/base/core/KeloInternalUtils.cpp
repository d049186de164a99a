/*
 * Formats numbers and pointers for messages and logs, and reads configuration text back into an
 * integer by way of toUnsigned.
 */
#include "KeloInternalUtils.h"

#include "TextUtil.h"

#include <cstdio>

namespace kelo {

std::string decimalText(long value) { return std::to_string(value); }

std::string codeText(uint32_t code) {
    // Ten characters and the terminator at most, as a uint32_t has eight hex digits.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", code);
    return text;
}

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

int32_t textToInt32(const std::string& text) { return static_cast<int32_t>(toUnsigned(text.c_str())); }

}  // namespace kelo
