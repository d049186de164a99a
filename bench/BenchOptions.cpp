/*
 * Reads a benchmark's settings strictly for arguments, where an unknown one ends the process, and
 * leniently for the environment, where a bad value yields the fallback.
 */
#include "bench/BenchOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

bool quickRun(int argc, char** argv, const char* usage) {
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n%s", argv[0], argv[i], usage);
            std::exit(2);
        }
    }
    return quick;
}

int environmentNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // "250" is taken; "12x" stops at the x and "0" is not positive, so both give the fallback.
    return *end == '\0' && value > 0 && value <= 1000000000L ? static_cast<int>(value) : fallback;
}

}  // namespace bench
