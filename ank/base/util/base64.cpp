// Standard base64 (RFC 4648) with "=" padding.
#include "baseutil.h"

#include <cstring>

namespace {

// A character's position is its six-bit value.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool base64IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int valueOf(char c) {
    // strchr would find the terminator for a zero character and give 64, so zero is excluded
    // first.
    const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

}  // namespace

extern "C" int base64Encode_(const unsigned char* data, int length, char* out, int outSize) {
    // Empty input is valid, even with null data: it writes just the terminator and returns 1.
    if (!out || outSize < 1 || length < 0 || (length > 0 && !data)) return -1;
    int written = 0;
    for (int i = 0; i < length; i += 3) {
        // Asks for six free bytes although a group writes four, so three input bytes need outSize
        // 6 while the result is 5.
        if (outSize - written < 6) return -1;
        int left = length - i;
        // Missing bytes stay zero in the 24-bit group: "M" (0x4D) gives the values 19 and 16, then
        // padding, "TQ==".
        unsigned v = static_cast<unsigned>(data[i]) << 16;
        if (left > 1) v |= static_cast<unsigned>(data[i + 1]) << 8;
        if (left > 2) v |= data[i + 2];
        out[written++] = kAlphabet[(v >> 18) & 63];
        out[written++] = kAlphabet[(v >> 12) & 63];
        out[written++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out[written++] = left > 2 ? kAlphabet[v & 63] : '=';
    }
    out[written] = '\0';
    return written + 1;
}

extern "C" int base64Decode_(const char* text, unsigned char* out, int outSize) {
    if (!text) return -1;
    int produced = 0;
    int inGroup = 0;  // characters of the current group
    unsigned bits = 0;
    const char* p = text;
    // Room for the byte written and, for the second and third character of a
    // group, the byte after it.
    auto room = [&](int needed) { return !out || produced + needed <= outSize; };
    // Blanks are skipped anywhere, even inside a group.
    for (; *p; ++p) {
        if (base64IsSpace(*p)) continue;
        if (*p == '=') break;
        int v = valueOf(*p);
        if (v < 0) return -1;
        // Never reset between groups: older bits shift out at the top and the masks below pick the
        // current byte. For "TQ", 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, "M".
        bits = (bits << 6) | static_cast<unsigned>(v);
        switch (inGroup) {
        case 0:
            break;
        case 1:
            if (!room(2)) return -1;
            if (out) out[produced] = static_cast<unsigned char>((bits >> 4) & 0xFF);
            ++produced;
            break;
        case 2:
            if (!room(2)) return -1;
            if (out) out[produced] = static_cast<unsigned char>((bits >> 2) & 0xFF);
            ++produced;
            break;
        case 3:
            if (!room(1)) return -1;
            if (out) out[produced] = static_cast<unsigned char>(bits & 0xFF);
            ++produced;
            break;
        }
        inGroup = (inGroup + 1) % 4;
    }
    // Text without padding must end on a full group, so "TQ" alone is malformed while empty text
    // yields 0.
    if (*p != '=') return inGroup == 0 ? produced : -1;
    // Padding: after two characters two "=", after three one.
    if (inGroup < 2) return -1;
    ++p;
    if (inGroup == 2) {
        while (*p && base64IsSpace(*p)) ++p;
        if (*p != '=') return -1;
        ++p;
        if ((bits & 0xF) != 0) return -1;  // unused bits of the last byte
    } else if ((bits & 0x3) != 0) {
        // With three characters 18 bits hold two bytes, so the last two bits must be zero;
        // otherwise several texts would decode to the same bytes.
        return -1;
    }
    while (*p && base64IsSpace(*p)) ++p;
    return *p ? -1 : produced;
}
