#include "SDK/tools/vorgen/VorFormattedStringBuilder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

VorFormattedStringBuilder::VorFormattedStringBuilder(bool useSpaces) : indentUnit_(useSpaces ? "    " : "\t") {}

VorFormattedStringBuilder& VorFormattedStringBuilder::append(const ACE_CString& text) {
    VorStringBuilder::append(text.c_str(), static_cast<uint32_t>(text.length()));
    return *this;
}

VorFormattedStringBuilder& VorFormattedStringBuilder::indent(int count) {
    for (int i = 0; i < count; ++i) append(indentUnit_);
    return *this;
}

VorFormattedStringBuilder& VorFormattedStringBuilder::formatList(const char* pattern, va_list arguments) {
    char buffer[FORMAT_LIMIT + 1];
    int written = std::vsnprintf(buffer, sizeof(buffer), pattern, arguments);
    if (written < 0) return *this;  // an encoding error formats nothing
    uint32_t length = written > FORMAT_LIMIT ? FORMAT_LIMIT : static_cast<uint32_t>(written);
    VorStringBuilder::append(buffer, length);
    return *this;
}

VorFormattedStringBuilder& VorFormattedStringBuilder::format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    formatList(pattern, arguments);
    va_end(arguments);
    return *this;
}

VorFormattedStringBuilder& VorFormattedStringBuilder::formatLine(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    formatList(pattern, arguments);
    va_end(arguments);
    return newline(1);
}

VorFormattedStringBuilder& VorFormattedStringBuilder::newline(int count) { return repeat("\n", count); }

VorFormattedStringBuilder& VorFormattedStringBuilder::repeat(const char* text, int count) {
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    for (int i = 0; i < count; ++i) VorStringBuilder::append(text, length);
    return *this;
}
