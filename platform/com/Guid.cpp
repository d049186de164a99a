#include "platform/com/ComTypes.h"

#include <cctype>
#include <cstdio>
#include <cstring>

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string GuidToString(const GUID& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

namespace {

bool hexValue(const std::string& text, size_t at, size_t digits, uint64_t& value) {
    value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        char c = text[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        value = value * 16 + static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                             : std::toupper(c) - 'A' + 10);
    }
    return true;
}

}  // namespace

bool GuidFromString(const std::string& text, GUID* guid) {
    // {8-4-4-4-12}: 38 characters, dashes at fixed places.
    if (!guid || text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    uint64_t d1, d2, d3, v;
    if (!hexValue(text, 1, 8, d1) || !hexValue(text, 10, 4, d2) || !hexValue(text, 15, 4, d3)) return false;
    GUID parsed;
    parsed.Data1 = static_cast<uint32_t>(d1);
    parsed.Data2 = static_cast<uint16_t>(d2);
    parsed.Data3 = static_cast<uint16_t>(d3);
    const size_t octets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!hexValue(text, octets[i], 2, v)) return false;
        parsed.Data4[i] = static_cast<uint8_t>(v);
    }
    *guid = parsed;
    return true;
}
