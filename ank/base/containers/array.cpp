// Growable arrays of fixed-size elements.
#include "array.h"

#include <cstdlib>
#include <cstring>

namespace {

struct ArrayHeader {
    int32_t capacity;
    int32_t count;
    int32_t elementSize;
    int32_t unused;  // keeps the elements 16 bytes from the block's start
};
static_assert(sizeof(ArrayHeader) == 16, "16 bytes before the elements");

const int32_t kInitialCapacity = 10;

ArrayHeader* headerOf(const void* array) {
    return reinterpret_cast<ArrayHeader*>(const_cast<char*>(static_cast<const char*>(array)) - sizeof(ArrayHeader));
}

char* at(void* array, int index) {
    return static_cast<char*>(array) + static_cast<size_t>(index) * static_cast<size_t>(headerOf(array)->elementSize);
}

}  // namespace

extern "C" void* arrayNew_(int32_t elementSize) {
    if (elementSize <= 0) return nullptr;
    const size_t bytes = static_cast<size_t>(kInitialCapacity) * static_cast<size_t>(elementSize) + sizeof(ArrayHeader);
    ArrayHeader* header = static_cast<ArrayHeader*>(std::calloc(1, bytes));
    if (!header) return nullptr;
    header->capacity = kInitialCapacity;
    header->elementSize = elementSize;
    return header + 1;
}

extern "C" int arrayReserve_(void** array) {
    if (!array || !*array) return -1;
    ArrayHeader* header = headerOf(*array);
    if (header->count < header->capacity) return 0;
    if (header->capacity > INT32_MAX / 2) return -1;
    const int32_t capacity = header->capacity * 2;
    const size_t bytes = static_cast<size_t>(capacity) * static_cast<size_t>(header->elementSize) + sizeof(ArrayHeader);
    ArrayHeader* grown = static_cast<ArrayHeader*>(std::realloc(header, bytes));
    if (!grown) return -1;
    grown->capacity = capacity;
    *array = grown + 1;
    return 0;
}

extern "C" int arrayInsertAt_(void** array, const void* element, int index) {
    if (!array || !*array || !element) return -1;
    if (index < 0 || index > headerOf(*array)->count) return -1;
    if (arrayReserve_(array) < 0) return -1;
    ArrayHeader* header = headerOf(*array);
    const size_t size = static_cast<size_t>(header->elementSize);
    std::memmove(at(*array, index + 1), at(*array, index), static_cast<size_t>(header->count - index) * size);
    std::memcpy(at(*array, index), element, size);
    return ++header->count;
}

extern "C" int arrayAppendCopy_(void** array, const void* element) {
    if (!array || !*array) return -1;
    return arrayInsertAt_(array, element, headerOf(*array)->count);
}

extern "C" int arrayInsertValueAt_(void** array, int32_t word, int index) {
    if (!array || !*array || headerOf(*array)->elementSize != static_cast<int32_t>(sizeof(word))) return -1;
    return arrayInsertAt_(array, &word, index);
}

extern "C" int arrayAppend_(void** array, int32_t word) {
    if (!array || !*array) return -1;
    return arrayInsertValueAt_(array, word, headerOf(*array)->count);
}

extern "C" int arrayRemoveAt_(void* array, int index) {
    if (!array) return -1;
    ArrayHeader* header = headerOf(array);
    if (index < 0 || index >= header->count) return -1;
    const size_t size = static_cast<size_t>(header->elementSize);
    std::memmove(at(array, index), at(array, index + 1), static_cast<size_t>(header->count - index - 1) * size);
    return --header->count;
}

extern "C" int arrayCount_(const void* array) { return array ? headerOf(array)->count : 0; }

extern "C" int arrayCapacity_(const void* array) { return array ? headerOf(array)->capacity : 0; }

extern "C" int arrayFree_(void* array) {
    if (array) std::free(headerOf(array));
    return 0;
}
