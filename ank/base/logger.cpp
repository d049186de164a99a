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

bool hasToken(const std::string& format, char token) {
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (format[i + 1] == token) return true;
        ++i;  // "%%" and other conversions
    }
    return false;
}

// Only the first error token found ("%M", else "%m") is replaced by its
// text; every other one stays as written.
std::string expandErrorToken(const char* format, int savedErrno) {
    std::string in(format);
    char chosen = hasToken(in, 'M') ? 'M' : hasToken(in, 'm') ? 'm' : 0;
    std::string out;
    bool replaced = false;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        char next = in[i + 1];
        ++i;
        if (next == chosen && !replaced) {
            std::string value = chosen == 'M' ? qrtSysMsg_() : std::strerror(savedErrno);
            for (char c : value) out += c == '%' ? std::string("%%") : std::string(1, c);
            replaced = true;
        } else if (next == 'M' || next == 'm') {
            out += "%%";
            out += next;
        } else {
            out += '%';
            out += next;
        }
    }
    return out;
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
