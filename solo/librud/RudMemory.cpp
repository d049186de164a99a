#include "solo/librud/RudMemory.h"

#include "solo/librud/rud.h"

#include <cstdlib>
#include <cstring>

namespace rud {

char* copyText(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

char* copyText(const std::string& text) { return copyText(text.c_str()); }

}  // namespace rud

extern "C" {

void* rud_malloc(size_t size) { return std::malloc(size); }

void rud_free_string(char** text) {
    if (!text || !*text) return;
    std::free(*text);
    *text = nullptr;
}

void rud_free_containerId(char* containerId) { std::free(containerId); }

void rud_free_uname(rud_unameinfo*) {}

}  // extern "C"
