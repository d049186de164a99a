// The DISPLAY entry of a child's environment, named by this host.
#include "ank/base/proc/display.h"

#include "ank/base/ns/nameservice.h"

#include <cstring>
#include <string>

extern "C" char* exportDisplay_(char* entry) {
    static std::string result;
    if (!entry) return entry;
    const char* value = std::strchr(entry, '=');
    if (!value || std::strncmp(entry, "DISPLAY", static_cast<size_t>(value - entry)) != 0) return entry;
    ++value;
    for (const char* local : {"unix", "localhost"}) {
        size_t n = std::strlen(local);
        if (std::strncmp(value, local, n) == 0 && value[n] == ':') {
            value += n;
            break;
        }
    }
    if (value[0] != ':') return entry;
    const char* host = qs_getmyhostname2();
    if (!host) return entry;
    result = std::string("DISPLAY=") + host + value;
    return &result[0];
}
