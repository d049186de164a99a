#ifndef VORGEN_VORFORMATTEDSTRINGBUILDER_H
#define VORGEN_VORFORMATTEDSTRINGBUILDER_H

#include "common/text/VorStringBuilder.h"

#include <ace/SString.h>

#include <cstdarg>

// The text builder all generated code is written into: printf-style
// formatting and indenting by a fixed unit (four blanks or one tab). Line
// ends are "\n" only. Each operation returns the builder, for chaining.
class VorFormattedStringBuilder : public VorStringBuilder {
public:
    // The indent unit is four blanks when useSpaces is true, else one tab.
    explicit VorFormattedStringBuilder(bool useSpaces);
    ~VorFormattedStringBuilder() override = default;

    using VorStringBuilder::append;
    VorFormattedStringBuilder& append(const ACE_CString& text);

    VorFormattedStringBuilder& indent(int count);
    // A result longer than FORMAT_LIMIT characters is cut to that many.
    VorFormattedStringBuilder& format(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
    VorFormattedStringBuilder& formatLine(const char* pattern, ...) __attribute__((format(printf, 2, 3)));
    VorFormattedStringBuilder& newline(int count);
    // Nothing when count is 0 or less.
    VorFormattedStringBuilder& repeat(const char* text, int count);

    static const int FORMAT_LIMIT = 2047;

private:
    VorFormattedStringBuilder& formatList(const char* pattern, va_list arguments);

    ACE_CString indentUnit_;
};

#endif
