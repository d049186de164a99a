// Size units: 0 none, 1 K, 2 M, 3 G, 4 T, 5 P, 6 E, 7 Z (powers of 1024).
#include "ank/base/util/baseutil.h"

#include "ank/base/support/qrt_log.h"

#include <cctype>
#include <cstring>

namespace {

int g_unit = -1;
bool g_unitSet = false;

const uint64_t kRoundBelow = 0x100000;

}  // namespace

extern "C" int setUnitForLimits_(const char* text) {
    if (g_unitSet) return 0;
    g_unitSet = true;
    g_unit = 0;
    if (!text || !*text) return 0;
    static const char kLetters[] = "KMGTPEZ";
    const char* at = std::strchr(kLetters, std::toupper(static_cast<unsigned char>(text[0])));
    size_t n = std::strlen(text);
    if (!at || n > 2 || (n == 2 && text[1] != 'B' && text[1] != 'b')) {
        qserrno = 25;
        return -1;
    }
    g_unit = static_cast<int>(at - kLetters) + 1;
    return 0;
}

extern "C" int unitForLimits_(void) { return g_unit; }

// Small values round to nearest.
extern "C" uint64_t scaleDown_(uint64_t value, int steps) {
    for (int i = 0; i < steps && value > 0; ++i) {
        if (value < kRoundBelow) value += 512;
        value /= 1024;
    }
    return value;
}

extern "C" uint64_t convertUnit_(uint64_t value, int from, int to) {
    if (value == 0 || from == to) return value;
    if (to < from) {
        for (int i = 0; i < from - to; ++i) value *= 1024;
        return value == 0 ? 0x7FFFFFFFFFFFFFFFull : value;
    }
    return scaleDown_(value, to - from);
}

extern "C" float convertUnitF_(float value, int from, int to) {
    if (value == 0 || from == to) return value;
    if (to < from) {
        for (int i = 0; i < from - to; ++i) value *= 1024;
        return value;
    }
    for (int i = 0; i < to - from; ++i) value /= 1024;
    return value > 0 ? value : 0;
}

extern "C" uint64_t convUnifiedUnit2Bytes(uint64_t value, int steps, uint64_t limit) {
    if (value == 0 || value == limit) return value;
    for (int i = 0; i < steps; ++i) {
        // The product is tested before it can wrap.
        if (value >= limit || value > UINT64_MAX / 1024 || value * 1024 >= limit) {
            if (logclass & LC_TRACE)
                logMessage_(LOG_DEBUG, "%s: actual value becomes too big, INFINITY will be used instead",
                            "convUnifiedUnit2Bytes");
            return limit;
        }
        value *= 1024;
    }
    return value;
}

extern "C" int normalizeUnit_(uint64_t value, int unit, uint64_t* valueOut, int* unitOut) {
    while (value > 1024 && unit < 7) {
        if (value <= 0xFFFFF) value += 512;
        value /= 1024;
        ++unit;
    }
    if (valueOut) *valueOut = value;
    if (unitOut) *unitOut = unit;
    return 0;
}

extern "C" int normalizeUnitF_(float value, int unit, float* valueOut, int* unitOut) {
    while (value > 1024 && unit < 7) {
        value /= 1024;
        ++unit;
    }
    if (valueOut) *valueOut = value;
    if (unitOut) *unitOut = unit;
    return 0;
}
