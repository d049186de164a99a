// The platform layer's view of the system: its root folder, descriptor
// duplication, Windows time counts, path separators and PATH.
// Linux has its own directory listing, time of day, fork, signal sets,
// sysconf and process ids: the library calls the system's, since defining
// them here would replace the C library's for the whole process.
#include "ank/base/sys/posixlayer.h"

#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Linux: the system root is SYSTEMROOT when set, else "/".
extern "C" const char* getSystemRoot_(void) {
    const char* root = std::getenv("SYSTEMROOT");
    return root && *root ? root : "/";
}

extern "C" int dupOsHandle_(int descriptor, int inheritable) {
    // From 1 up, so that 0 stays the failure answer.
    int copy = fcntl(descriptor, inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 1);
    return copy < 0 ? 0 : copy;
}

namespace {

uint64_t countOf(qrtTimeCount count) { return (static_cast<uint64_t>(count.high) << 32) | count.low; }

void replaceAll(char* text, char from, char to) {
    if (!text) return;
    for (; *text; ++text)
        if (*text == from) *text = to;
}

}  // namespace

extern "C" void fileTimeToSeconds_(double* seconds, qrtTimeCount count) {
    *seconds = static_cast<double>(countOf(count)) / 10000000.0;
}

extern "C" void largeIntToTimeval_(qrtTimeval32* out, qrtTimeCount count) {
    const uint64_t value = countOf(count);
    const uint64_t seconds = value / 10000000u;
    out->tv_sec = static_cast<int32_t>(seconds);
    out->tv_usec = static_cast<int32_t>(value / 10 - seconds * 1000000u);
}

extern "C" void toBackslashes_(char* text) { replaceAll(text, '/', '\\'); }
extern "C" void toForwardSlashes_(char* text) { replaceAll(text, '\\', '/'); }

extern "C" const char* nextPathComponent_(const char* cursor, const char** component, size_t* length) {
    const char* end = std::strchr(cursor, ':');
    size_t n = end ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
    *component = cursor;
    *length = n > 1 && cursor[n - 1] == '/' ? n - 1 : n;
    return end ? end + 1 : nullptr;
}

extern "C" const char* DoesPathComponentExist(const char* directory, size_t length, const char* pathValue) {
    if (logclass & LC_TRACE)
        logMessage_(LOG_DEBUG, "%s: Looking for %s in PATH", "DoesPathComponentExist", directory);
    const char* cursor = pathValue;
    while (cursor) {
        const char* component;
        size_t n;
        const char* next = nextPathComponent_(cursor, &component, &n);
        if (n == length && std::strncmp(component, directory, length) == 0) return component;
        cursor = next;
    }
    return nullptr;
}

extern "C" int PrependPathIfNotAlreadyExists(const char* directory) {
    static const char* const self = "PrependPathIfNotAlreadyExists";
    size_t length = std::strlen(directory);
    if (length > 1 && directory[length - 1] == '/') --length;
    const char* current = std::getenv("PATH");
    std::string value = current ? current : "";
    const char* found = DoesPathComponentExist(directory, length, value.c_str());
    if (found == value.c_str()) return 0;
    if (found) {
        size_t at = static_cast<size_t>(found - value.c_str());
        size_t end = value.find(':', at);
        if (end != std::string::npos)
            value.erase(at, end - at + 1);
        else
            value.erase(at - 1);  // the last component, with the ":" before it
    }
    // An empty PATH gets no ":": an empty component would search the
    // current folder.
    std::string updated = std::string(directory, length) + (value.empty() ? "" : ":") + value;
    if (setenv("PATH", updated.c_str(), 1) != 0) {
        logMessage_(LOG_ERR, "%s: SetEnvironmentVariable() failed (%d)", self, errno);
        return 0;
    }
    logMessage_(LOG_DEBUG, "%s: PATH was updated", self);
    logMessage_(LOG_DEBUG, "%s: PATH = %s", self, updated.c_str());
    return 1;
}
