#include "base/TextUtil.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
template <class T>
ACE_CString render(const char* format, T value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return ACE_CString(buf);
}
}  // namespace

ACE_CString toString(int value) { return render("%d", value); }
ACE_CString toString(unsigned int value) { return render("%u", value); }
ACE_CString toString(long value) { return render("%ld", value); }
ACE_CString toString(unsigned long value) { return render("%lu", value); }
ACE_CString toString(long long value) { return render("%lld", value); }
ACE_CString toString(unsigned long long value) { return render("%llu", value); }
ACE_CString toString(float value) { return render("%f", static_cast<double>(value)); }

int32_t toLong(const char* text) {
    if (!text) return 0;
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t toUnsigned(const char* text) {
    if (!text) return 0;
    // A 32-bit signed conversion stops at 2147483647, so the text is read in
    // two halves: first * 10^len(second) + second, modulo 2^32.
    size_t n = std::strlen(text);
    size_t firstLen = n / 2;
    std::string first(text, firstLen);
    const char* second = text + firstLen;
    uint32_t scale = 1;
    for (size_t i = 0; i < n - firstLen; ++i) scale *= 10u;
    return static_cast<uint32_t>(toLong(first.c_str())) * scale + static_cast<uint32_t>(toLong(second));
}
