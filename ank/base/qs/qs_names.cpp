// Names selected by bitmaps and masks, and owned copies of name lists.
#include "qs_cluster.h"
#include "qs_internal.h"

#include <cstdlib>
#include <cstring>

namespace {

int collect(char*** out, int bits, const moxName_t* names, int nNames, bool (*isSet)(const void*, int),
            const void* source) {
    *out = nullptr;
    // A peer's bit count may exceed the configured names; only those are
    // looked at, so neither the bitmap nor the names are read past them.
    const int limit = bits < nNames ? bits : nNames;
    if (limit <= 0) return 0;
    char** list = static_cast<char**>(std::malloc(static_cast<size_t>(limit) * sizeof(char*)));
    if (!list) return -1;
    int count = 0;
    for (int i = 0; i < limit; ++i)
        if (isSet(source, i)) list[count++] = const_cast<char*>(names[i]);
    if (count == 0) {
        std::free(list);
        return 0;
    }
    *out = list;
    return count;
}

bool bitmapBit(const void* source, int bit) {
    const uint32_t* bitmap = static_cast<const uint32_t*>(source);
    return (bitmap[bit / 32] >> (bit % 32)) & 1u;
}

bool maskBit(const void* source, int bit) { return (*static_cast<const uint32_t*>(source) >> bit) & 1u; }

}  // namespace

extern "C" int bitsToNames_(char*** out, int bitCount, const uint32_t* bitmap, const moxName_t* names, int nNames) {
    if (!bitmap) {
        *out = nullptr;
        return 0;
    }
    return collect(out, bitCount, names, nNames, bitmapBit, bitmap);
}

extern "C" int maskToNames_(char*** out, uint32_t mask, const moxName_t* names, int nNames) {
    return collect(out, 32, names, nNames, maskBit, &mask);
}

namespace qsimpl {

char** ownedNameList(char* const* names, int count, bool* failed) {
    if (count <= 0 || !names) return nullptr;
    size_t bytes = static_cast<size_t>(count) * sizeof(char*);
    for (int i = 0; i < count; ++i) bytes += std::strlen(names[i]) + 1;
    char** list = static_cast<char**>(std::malloc(bytes));
    if (!list) {
        *failed = true;
        return nullptr;
    }
    char* text = reinterpret_cast<char*>(list + count);
    for (int i = 0; i < count; ++i) {
        const size_t length = std::strlen(names[i]) + 1;
        std::memcpy(text, names[i], length);
        list[i] = text;
        text += length;
    }
    return list;
}

const char* nameOrUnknown(const moxName_t* names, int count, int index) {
    return index >= 0 && index < count ? names[index] : "unknown";
}

}  // namespace qsimpl
