// Least form of the base logger: every call writes one line on standard
// error. Log files, the level mask and the event-log copy belong to its full
// form, which replaces this file's insides without changing callers.
#include "qrt_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
uint32_t logclass = 0;
}

namespace {

// Replaces the first "%M", else the first "%m", by its text ("%%" skipped).
std::string expandErrorToken(const char* format, int savedErrno) {
    std::string text(format);
    for (const char token : {'M', 'm'}) {
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != '%') continue;
            if (text[i + 1] == '%') {
                ++i;
                continue;
            }
            if (text[i + 1] != token) continue;
            std::string value = token == 'M' ? qrtSysMsg_() : std::strerror(savedErrno);
            std::string escaped;
            for (char c : value) {
                escaped += c;
                if (c == '%') escaped += '%';
            }
            text.replace(i, 2, escaped);
            return text;
        }
    }
    return text;
}

}  // namespace

extern "C" int logMessage_(int level, const char* format, ...) {
    const int savedErrno = errno;
    if (format) {
        std::string expanded = expandErrorToken(format, savedErrno);
        char line[16384];
        va_list args;
        va_start(args, format);
        errno = savedErrno;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        std::vsnprintf(line, sizeof(line), expanded.c_str(), args);
#pragma GCC diagnostic pop
        va_end(args);
        std::fprintf(stderr, "%d %s\n", level, line);
        std::fflush(stderr);
    }
    errno = savedErrno;
    return 0;
}
