// Double-byte aware searches, escape converters and argument helpers.
#include "mbtext.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool g_dbcs = false;

unsigned char byteAt(const char* p) { return static_cast<unsigned char>(*p); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, unsigned value) {
    if (value >= 1 && value <= 0x7F) {
        out += static_cast<char>(value);
    } else if (value <= 0x7FF) {  // 0 included: two bytes, never a terminator
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

bool octalDigit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

extern "C" void setDbcsMode_(int on) { g_dbcs = on != 0; }

extern "C" int isDbcsLead_(int byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xF5); }

extern "C" int isDbcsTrail_(int byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

extern "C" int isDbcsChar_(const char* text) {
    return g_dbcs && text && isDbcsLead_(byteAt(text)) && isDbcsTrail_(byteAt(text + 1)) ? 1 : 0;
}

extern "C" char* mbStrChr_(const char* text, int c) {
    if (!text) return nullptr;
    const unsigned char wanted = static_cast<unsigned char>(c);
    for (const char* p = text;; ++p) {
        if (byteAt(p) == wanted) return const_cast<char*>(p);
        if (!*p) return nullptr;
        if (isDbcsChar_(p)) ++p;  // the trail byte is never compared
    }
}

extern "C" char* mbStrRChr_(const char* text, int c) {
    if (!text) return nullptr;
    const unsigned char wanted = static_cast<unsigned char>(c);
    const char* found = nullptr;
    for (const char* p = text; *p; ++p) {
        if (byteAt(p) == wanted) found = p;
        if (isDbcsChar_(p)) ++p;
    }
    return const_cast<char*>(found);
}

extern "C" void decodeUnicodeEscapes_(char* text) {
    if (!text || !std::strstr(text, "\\u")) return;
    const std::string in(text);
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in.compare(i, 2, "\\u") == 0 && i + 6 <= in.size()) {
            unsigned value = 0;
            bool whole = true;
            for (size_t k = 2; k < 6; ++k) {
                const int digit = hexValue(in[i + k]);
                if (digit < 0) whole = false;
                value = value * 16 + static_cast<unsigned>(digit < 0 ? 0 : digit);
            }
            if (whole) {
                appendUtf8(out, value);
                i += 5;
                continue;
            }
        }
        out += in[i];
    }
    // Six characters give at most three bytes: the result always fits.
    std::memcpy(text, out.c_str(), out.size() + 1);
}

extern "C" void convert8BitArgs_(int count, char** arguments) {
    const char* setting = std::getenv("QRT_CONVERT_8BIT_INPUT");
    if (!setting || (std::strcmp(setting, "y") != 0 && std::strcmp(setting, "Y") != 0) || !arguments) return;
    for (int a = 0; a < count; ++a) {
        char* text = arguments[a];
        if (!text || !std::strstr(text, "\\x")) continue;
        char* out = text;
        for (const char* p = text; *p;) {
            if (p[0] == '\\' && p[1] == 'x' && (p[2] == '2' || p[2] == '3') && octalDigit(p[3]) && octalDigit(p[4])) {
                *out++ = static_cast<char>((p[2] - '0') * 64 + (p[3] - '0') * 8 + (p[4] - '0'));
                p += 5;
            } else {
                *out++ = *p++;
            }
        }
        *out = '\0';
    }
}

extern "C" char* joinArgs_(int count, char** arguments) {
    static char joined[128];
    joined[0] = '\0';
    size_t length = 0;
    for (int a = 0; a < count && arguments && length < sizeof(joined) - 1; ++a) {
        if (!arguments[a]) continue;
        const std::string part = (a > 0 ? " " : "") + std::string(arguments[a]);
        const size_t kept = std::min(part.size(), sizeof(joined) - 1 - length);
        std::memcpy(joined + length, part.data(), kept);
        length += kept;
        joined[length] = '\0';
    }
    return joined;
}

extern "C" char* formatString_(const char* format, ...) {
    static char text[1028];
    text[0] = '\0';
    if (!format) return text;
    // Bounded: a long host name or path is cut at 1027 characters instead
    // of running past the buffer.
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}
