// Number checks of texts.
#include "baseutil.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int isFloat_(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(text, &end);
    if (*end != '\0' || errno == ERANGE || std::isnan(value)) return 0;
    return std::fabs(value) <= 3.4028235e38 ? 1 : 0;
}

// Whole decimal 32-bit integers from -2147483646 up.
extern "C" int isInteger_(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno == ERANGE) return 0;
    return value >= -2147483646LL && value <= INT_MAX ? 1 : 0;
}

extern "C" int isDigits_(const char* text) {
    if (!text) return 0;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

extern "C" int isInt64_(const char* text) {
    if (!text || !*text || !isDigits_(text)) return 0;
    errno = 0;
    std::strtoll(text, nullptr, 10);
    return errno == ERANGE ? 0 : 1;
}

extern "C" int64_t toInt64_(const char* text) {
    if (!text || !*text) return 0;
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    return errno == ERANGE ? 0 : value;
}

extern "C" int boundedInt_(const char* text, int upper, int lower) {
    if (!isInteger_(text)) return INT_MAX;
    long value = std::strtol(text, nullptr, 10);
    return value > lower && value < upper ? static_cast<int>(value) : INT_MAX;
}

extern "C" void parseRange16_(const char* text, int16_t* low, int16_t* high) {
    if (!text || !low || !high || std::strlen(text) > 511) return;
    const char* dash = std::strchr(text, '-');
    if (!dash) return;
    char first[512];
    std::memcpy(first, text, static_cast<size_t>(dash - text));
    first[dash - text] = '\0';
    if (!isInteger_(first) || !isInteger_(dash + 1)) return;
    *low = static_cast<int16_t>(std::strtol(first, nullptr, 10));
    *high = static_cast<int16_t>(std::strtol(dash + 1, nullptr, 10));
}
