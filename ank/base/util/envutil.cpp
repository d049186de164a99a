// Environment settings with bookkeeping, DISPLAY rewriting and the banner.
#include "ank/base/util/baseutil.h"

#include "common/wire/VorVersion.h"
#include "ank/base/ns/nameservice.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kKeptSlots = 1024;
char** g_kept = nullptr;

}  // namespace

extern "C" int putEnvKeep_(const char* name, const char* value) {
    if (!name || !value) return -1;
    if (!g_kept) {
        g_kept = static_cast<char**>(std::calloc(kKeptSlots, sizeof(char*)));
        if (!g_kept) return -1;
    }
    size_t length = std::strlen(name) + std::strlen(value) + 2;
    char* text = static_cast<char*>(std::malloc(length));
    if (!text) return -1;
    std::snprintf(text, length, "%s=%s", name, value);
    if (putenv(text) != 0) {
        int rc = errno ? errno : -1;
        std::free(text);
        return rc;
    }
    // The environment now holds text; the string it replaces is freed.
    size_t prefix = std::strlen(name) + 1;
    int freeSlot = -1;
    for (int i = 0; i < kKeptSlots; ++i) {
        if (!g_kept[i]) {
            if (freeSlot < 0) freeSlot = i;
            continue;
        }
        if (std::strncmp(g_kept[i], text, prefix) == 0) {
            std::free(g_kept[i]);
            g_kept[i] = text;
            return 0;
        }
    }
    if (freeSlot >= 0) g_kept[freeSlot] = text;
    return 0;
}

extern "C" int putEnvCopy_(const char* text) {
    if (!text) return -1;
    char* copy = strdup(text);
    if (!copy) return -1;
    return putenv(copy);
}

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

extern "C" void invokeCmdAndBanner_(int argc, char** argv) {
    if (argc < 1 || !argv || !argv[0]) return;
    const char* program = std::strrchr(argv[0], '/');
    putEnvKeep_("QRT_INVOKE_CMD", program ? program + 1 : argv[0]);
    if (argc < 2 || !argv[1] || std::strcmp(argv[1], "-V") != 0) return;
    std::fprintf(stderr, "%s\n", vor::versionLine().c_str());
    std::fprintf(stderr, "%s\n", vor::noticeLine());
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "  binary type: linux-x86_64\n");
    std::fflush(stderr);
    std::exit(0);
}
