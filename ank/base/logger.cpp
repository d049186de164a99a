// Least form of the base logger: every call writes one line on standard
// error, or in the file openLog_ chose. The level mask, the host part of the
// file name and the event-log copy belong to its full form, which replaces
// this file's insides without changing callers.
#include "qrt_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
uint32_t logclass = 0;
}

namespace {

FILE* g_logFile = nullptr;  // none: standard error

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
        FILE* out = g_logFile ? g_logFile : stderr;
        std::fprintf(out, "%d %s\n", level, line);
        std::fflush(out);
    }
    errno = savedErrno;
    return 0;
}

extern "C" void openLog_(const char* identity, const char* directory, int toStderr, const char* maskName) {
    (void)maskName;  // every level is written until the full logger's mask
    const int savedErrno = errno;
    if (g_logFile) std::fclose(g_logFile);
    g_logFile = nullptr;
    if (!toStderr && directory && *directory && identity && *identity) {
        std::string path = std::string(directory) + "/" + identity + ".log";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            g_logFile = fdopen(fd, "a");
            if (!g_logFile) close(fd);
        }
    }
    errno = savedErrno;
}
