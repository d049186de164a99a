#include "rud.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct rud_handle {
    // Filled when the client registry arrives; a handle is empty until then.
    void* registration = nullptr;
};

namespace {
// One error number for the whole process, as the orchestration API defines it.
int32_t rudErrno = 0;

// Allocated with malloc so that rud_free_string can release it.
char* copyText(const char* text) {
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}
}  // namespace

extern "C" {

char* rud_getconfparam(const char* name, int) {
    if (!name) return nullptr;
    // Every parameter of the single-host edition is an environment variable.
    if (const char* value = std::getenv(name)) return copyText(value);
    if (std::strcmp(name, "ANK_SEC_PLUGIN") == 0) return copyText("sec_kelo_default");
    return nullptr;
}

void rud_free_string(char** text) {
    if (!text || !*text) return;
    std::free(*text);
    *text = nullptr;
}

rud_handle* rud_open(int*) {
    rudErrno = 0;
    return new (std::nothrow) rud_handle();
}

rud_unameinfo* rud_uname(rud_handle*) { return nullptr; }

void rud_close(rud_handle* handle) { delete handle; }

int rud_verifyconsumerpath(rud_handle*, const char*, const char*) { return 0; }

}  // extern "C"
