// Strings and memory.
#include "baseutil.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

extern "C" char* copyString_(const char* text) { return strdup(text ? text : ""); }

extern "C" void toLower_(char* text) {
    for (char* p = text; p && *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

extern "C" char* strncpyTerm_(char* destination, const char* source, size_t n) {
    if (!destination || n == 0) return destination;
    std::strncpy(destination, source ? source : "", n);
    destination[n - 1] = '\0';
    return destination;
}

extern "C" int appendBounded_(char* destination, size_t size, const char* text) {
    if (!destination || !text || !*text) return -1;
    size_t used = std::strlen(destination);
    if (used >= size) return -1;
    size_t room = size - used - 1;
    size_t n = std::strlen(text);
    if (n <= room) {
        std::memcpy(destination + used, text, n + 1);
        return 0;
    }
    std::memcpy(destination + used, text, room);
    destination[size - 1] = '\0';
    return -1;
}

extern "C" char* dirName_(const char* path) {
    static char buffer[4096];
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    if (!cut || cut == path) return nullptr;
    size_t n = static_cast<size_t>(cut - path);
    if (n >= sizeof(buffer)) n = sizeof(buffer) - 1;
    std::memcpy(buffer, path, n);
    buffer[n] = '\0';
    return buffer;
}

extern "C" int notNo_(const char* text) { return text && strcasecmp(text, "NO") == 0 ? 0 : 1; }

extern "C" void* callocOrNone_(size_t count, size_t size) { return count == 0 ? nullptr : std::calloc(count, size); }

extern "C" void* reallocOrMalloc_(void* block, size_t size) {
    return block ? std::realloc(block, size) : std::malloc(size);
}
